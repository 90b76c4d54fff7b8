#include "platform/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::mutex g_mutex;
bool g_enabled = true;
std::function<void(const std::string&)> g_sink;

void Write(bool force, const char* prefix, const char* fmt, va_list args) {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!force && !g_enabled) return;
    std::string line = std::string(prefix) + buffer;
    if (g_sink) {
        g_sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}
}  // namespace

namespace Log {

void Info(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    Write(false, "", fmt, args);
    va_end(args);
}

void Error(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    Write(true, "error: ", fmt, args);
    va_end(args);
}

void SetEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_enabled = enabled;
}
bool IsEnabled() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_enabled;
}
void SetSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = std::move(sink);
}

}  // namespace Log
