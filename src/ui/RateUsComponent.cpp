/*
 * Wraps one platform bridge, chosen at compile time and created by Platform() on first use. The
 * prompt, page and callback calls all go through that accessor, so none depends on Start having
 * run. The link is built when the bridge is made, so a later change to GoogleAppId does not reach
 * it.
 */
#include "ui/RateUsComponent.h"

#include "online/BuildSettings.h"
#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/UrlEscape.h"
#include "ui/AndroidPlatform.h"
#include "ui/DesktopPlatform.h"

std::string RateUsComponent::AppLink() const {
    // Escaping keeps a character such as & in the id from starting another query parameter.
    return BuildSettings::Current().storePageUrl + "?id=" + UrlEscape(GoogleAppId);
}

void RateUsComponent::Start() { Platform(); }

IPlatformInterface& RateUsComponent::Platform() {
    // A press before the first frame still finds a bridge.
    if (!m_currentPlatform) {
#if defined(__ANDROID__)
        m_currentPlatform = std::make_unique<AndroidPlatform>(AppLink());
#else
        m_currentPlatform = std::make_unique<DesktopPlatform>(AppLink());
#endif
    }
    return *m_currentPlatform;
}

void RateUsComponent::ShowRateUs() {
    StatisticsManager::Instance().Send(MainFuncEnv::TYPE, MainFuncEnv::ACTION_CLICK_RATEUS);
    Platform().ShowRateUsPopup(title, message);
}

void RateUsComponent::OpenAppRatingPage() { Platform().OpenAppRatingPage(); }

void RateUsComponent::SetNativeDelegateResponseCallback(NativeDelegateResponse callback) {
    Platform().SetNativeDelegateResponseCallback(std::move(callback));
}
