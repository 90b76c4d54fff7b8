// The rate-us bridge of the phone build: the same contract as DesktopPlatform, opening
// the store page through the phone's own address opener (an intent behind UrlOpener's
// Android back end). Compiled for Android only; desktops use DesktopPlatform.
#pragma once

#if defined(__ANDROID__)

#include <string>

#include "ui/IPlatformInterface.h"

class AndroidPlatform : public IPlatformInterface {
public:
    explicit AndroidPlatform(std::string appLink) : m_appLink(std::move(appLink)) {}

    void ShowRateUsPopup(const std::string& title, const std::string& message) override;
    void OpenAppRatingPage() override;
    void SetNativeDelegateResponseCallback(NativeDelegateResponse callback) override;
    void OnShowRateUsComplete(RateInfo state);

private:
    std::string m_appLink;
    NativeDelegateResponse _callback;
};

#endif
