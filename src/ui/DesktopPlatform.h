// The rate-us bridge on desktops: there is no native rating prompt, so the prompt and the
// rating page both open the store page in the system browser (through UrlOpener, which
// opens http(s) addresses only). OnShowRateUsComplete is where a prompt's answer arrives.
#pragma once

#include <string>

#include "ui/IPlatformInterface.h"

class DesktopPlatform : public IPlatformInterface {
public:
    // m_appLink: the store page address with the application's id.
    explicit DesktopPlatform(std::string appLink) : m_appLink(std::move(appLink)) {}

    // The texts are for a native prompt; the desktop has none and opens the page.
    void ShowRateUsPopup(const std::string& title, const std::string& message) override;
    void OpenAppRatingPage() override;
    void SetNativeDelegateResponseCallback(NativeDelegateResponse callback) override;
    // A rated answer opens the page; the answer then goes to the callback, if any.
    void OnShowRateUsComplete(RateInfo state);

    const std::string& appLink() const { return m_appLink; }

private:
    std::string m_appLink;
    NativeDelegateResponse _callback;
};
