// Haptics with nothing to vibrate: counts the calls, so the game's tests can see that
// a vibration was asked for. The built-in back end of Haptics.
#pragma once

#include "platform/haptics/IHaptics.h"

class NullHaptics final : public IHaptics {
public:
    void Vibrate() override { ++_vibrations; }
    bool available() override { return false; }

    int vibrations() const { return _vibrations; }

private:
    int _vibrations = 0;
};
