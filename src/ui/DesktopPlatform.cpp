/*
 * Sends both rating requests to the same store page and passes a prompt's answer on.
 */
#include "ui/DesktopPlatform.h"

#include <utility>

#include "platform/UrlOpener.h"

void DesktopPlatform::ShowRateUsPopup(const std::string&, const std::string&) { UrlOpener::Open(m_appLink); }

void DesktopPlatform::OpenAppRatingPage() { UrlOpener::Open(m_appLink); }

void DesktopPlatform::SetNativeDelegateResponseCallback(NativeDelegateResponse callback) {
    // An empty callback is ignored, so one set earlier stays in place.
    if (callback) _callback = std::move(callback);
}

void DesktopPlatform::OnShowRateUsComplete(RateInfo state) {
    if (state == RateInfo::RATED) UrlOpener::Open(m_appLink);
    if (_callback) _callback(state);
}
