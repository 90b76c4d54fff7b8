#include "platform/Log.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>

namespace {
std::mutex g_mutex;

// One line of readable text whatever went in: texts from servers and files reach the
// log, and raw control bytes would drive the terminal. Control characters (C0, DEL and
// the C1 range) and bytes that are not UTF-8 are written as escapes; other UTF-8 stays.
// Out is a std::string or a FixedLine: the line is made without the heap when no sink
// wants it as a string.
template <typename Out>
void AppendPrintable(Out& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c == '\n' || c == '\r' || c == '\t') {
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
            ++i;
            continue;
        }
        const std::size_t n = c >= 0x80 ? Utf8::SequenceLength(text, i) : 0;
        // U+0080..U+009F, encoded C2 80..C2 9F, are controls as well (0x9B starts an escape).
        if (n > 0 && !(n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        if (n == 2) {
            out += "\\u00";
            const unsigned char v = static_cast<unsigned char>(text[i + 1]);
            out += HEX[v >> 4];
            out += HEX[v & 0xF];
            i += 2;
            continue;
        }
        out += "\\x";
        out += HEX[c >> 4];
        out += HEX[c & 0xF];
        ++i;
    }
}

// Room for the formatted 1023 bytes with every one escaped, and a prefix.
struct FixedLine {
    char text[1024 * 4 + 64];
    std::size_t size = 0;
    void operator+=(char c) { text[size++] = c; }
    void operator+=(const char* s) {
        while (*s) text[size++] = *s++;
    }
    void append(std::string_view s) {
        for (char c : s) text[size++] = c;
    }
};

bool g_enabled = true;
std::function<void(const std::string&)> g_sink;

void Write(bool force, const char* prefix, const char* fmt, va_list args) {
    char buffer[1024];
    const int written = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    const std::size_t length = written < 0 ? 0 : std::min(static_cast<std::size_t>(written), sizeof buffer - 1);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!force && !g_enabled) return;
    if (g_sink) {
        std::string line = prefix;
        AppendPrintable(line, std::string_view(buffer, length));
        g_sink(line);
    } else {
        static FixedLine line;  // under g_mutex
        line.size = 0;
        line += prefix;
        AppendPrintable(line, std::string_view(buffer, length));
        line += '\n';
        std::fwrite(line.text, 1, line.size, stderr);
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
