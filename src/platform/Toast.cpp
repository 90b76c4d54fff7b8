#include "platform/Toast.h"

#include "platform/Log.h"

namespace {
std::string g_current;
}

void Toast::Show(const std::string& text) {
    g_current = text;
    Log::Info("Toast: %s", text.c_str());
}

std::string Toast::Current() { return g_current; }
