// TEMPORARY base for parallel work: replaced by the desktop back end.
#include "platform/UrlOpener.h"

#include "platform/Log.h"

namespace {
IUrlOpener* g_backend = nullptr;
}

bool UrlOpener::IsOpenable(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }
bool UrlOpener::Open(const std::string& url) {
    if (!IsOpenable(url)) return false;
    if (g_backend) return g_backend->Open(url);
    LoggingUrlOpener logging;
    return logging.Open(url);
}
void UrlOpener::SetBackend(IUrlOpener* backend) { g_backend = backend; }
bool LoggingUrlOpener::Open(const std::string& url) {
    Log::Info("UrlOpener: would open %s", url.c_str());
    return true;
}
