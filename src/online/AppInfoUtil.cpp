#include "online/AppInfoUtil.h"

#include <cctype>

#include "platform/Log.h"

#define PELMORA_STRINGIFY_(x) #x
#define PELMORA_STRINGIFY(x) PELMORA_STRINGIFY_(x)

std::string AppInfoUtil::mAppVersionCode;

namespace {

std::string BuildNumberText() {
#ifdef PELMORA_BUILD_NUMBER
    // A packager may pass a quoted text or a bare number; the server wants digits only.
    std::string text = PELMORA_STRINGIFY(PELMORA_BUILD_NUMBER);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (text.empty()) return {};
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            // The empty cache is refilled on every event; say it once.
            static bool logged = false;
            if (!logged) Log::Error("AppInfoUtil: build number '%s' is not a whole number; sending none", text.c_str());
            logged = true;
            return {};
        }
    }
    return text;
#else
    return {};
#endif
}

}  // namespace

const std::string& AppInfoUtil::GetAppVersionCode() {
    if (mAppVersionCode.empty()) mAppVersionCode = BuildNumberText();
    return mAppVersionCode;
}

void AppInfoUtil::ClearCache() { mAppVersionCode.clear(); }
