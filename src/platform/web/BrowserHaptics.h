// Haptics in a browser: the default vibration is a short navigator.vibrate, where the
// browser has one (not every phone browser does; then nothing happens, said once in the
// log). The web run mode installs it in place of the controller rumble.
#pragma once

#include <cstdint>

#include "platform/haptics/IHaptics.h"

class BrowserHaptics final : public IHaptics {
public:
    static constexpr std::uint32_t DEFAULT_DURATION_MS = 200;  // as a controller's rumble

    BrowserHaptics();

    void Vibrate() override;
    bool available() override { return _available; }

private:
    bool _available = false;  // a browser does not gain or lose the call while a page runs
};
