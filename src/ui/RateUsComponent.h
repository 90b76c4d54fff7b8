// The menu's rate-us button: sends "click_rateus" and asks the platform bridge for the
// store's rating prompt (on desktops, the store page). RateUsManager reads the store's
// answer through it. The bridge is made on the first frame.
#pragma once

#include <memory>
#include <string>

#include "platform/Component.h"
#include "ui/IPlatformInterface.h"

class RateUsComponent : public Component {
public:
    std::string GoogleAppId = "com.farrowlight.pelmora";
    std::string title = "Enjoying the game?";
    std::string message = "Tell other players what you think in the store.";

    std::unique_ptr<IPlatformInterface> m_currentPlatform;

    // The store page of the application: the build's store address with "id" set.
    std::string AppLink() const;

    void ShowRateUs();
    void OpenAppRatingPage();
    void SetNativeDelegateResponseCallback(NativeDelegateResponse callback);

    void Start() override;

private:
    IPlatformInterface& Platform();
};
