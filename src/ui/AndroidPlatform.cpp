#include "ui/AndroidPlatform.h"

#if defined(__ANDROID__)

#include <utility>

#include "platform/UrlOpener.h"

// The store app takes the details page's address as well as the browser does.
void AndroidPlatform::ShowRateUsPopup(const std::string&, const std::string&) { UrlOpener::Open(m_appLink); }

void AndroidPlatform::OpenAppRatingPage() { UrlOpener::Open(m_appLink); }

void AndroidPlatform::SetNativeDelegateResponseCallback(NativeDelegateResponse callback) {
    if (callback) _callback = std::move(callback);
}

void AndroidPlatform::OnShowRateUsComplete(RateInfo state) {
    if (state == RateInfo::RATED) UrlOpener::Open(m_appLink);
    if (_callback) _callback(state);
}

#endif
