// Haptics on a game controller through SDL: the default vibration is a short rumble of
// the first attached controller that can rumble. Without one it does nothing and says
// so once in the log; a controller plugged in later is picked up on the next Vibrate.
#pragma once

#include <cstdint>

#include "platform/haptics/IHaptics.h"

struct _SDL_GameController;

class SdlControllerHaptics final : public IHaptics {
public:
    static constexpr std::uint32_t DEFAULT_DURATION_MS = 200;
    static constexpr float DEFAULT_STRENGTH = 0.75f;  // of the motors' full speed

    // Starts SDL's game-controller subsystem (and stops it again when destroyed).
    SdlControllerHaptics();
    ~SdlControllerHaptics() override;

    void Vibrate() override;
    bool available() override;

private:
    // The attached controller, opening the first one that is there; null when none.
    _SDL_GameController* Controller();

    _SDL_GameController* _controller = nullptr;
    bool _subsystemUp = false;
    bool _absenceLogged = false;
    bool _rumbleFailureLogged = false;
};
