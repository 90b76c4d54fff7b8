// The store's side of the rate-us prompt: shows the store's rating prompt (or just its
// page), opens the game's store page, and answers how the player responded. Made by
// RateUsComponent; DesktopPlatform is ours, AndroidPlatform the phone build's.
#pragma once

#include <functional>
#include <string>

enum class RateInfo { RATED = 0, REMIND = 1, DECLINED = 2 };

using NativeDelegateResponse = std::function<void(RateInfo state)>;

class IPlatformInterface {
public:
    virtual ~IPlatformInterface() = default;
    virtual void ShowRateUsPopup(const std::string& title, const std::string& message) = 0;
    virtual void OpenAppRatingPage() = 0;
    // A given callback replaces the one held; none leaves it.
    virtual void SetNativeDelegateResponseCallback(NativeDelegateResponse callback) = 0;
};
