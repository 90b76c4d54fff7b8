// Haptics on a game controller through SDL: the default vibration is a short rumble of
// the first attached controller that can rumble. Without one it does nothing and says
// so once in the log; a controller plugged in later is picked up on the next Vibrate.
#pragma once

#include <cstdint>

#include "platform/haptics/IHaptics.h"

class GameControllers;
struct _SDL_GameController;

class SdlControllerHaptics final : public IHaptics {
public:
    static constexpr std::uint32_t DEFAULT_DURATION_MS = 200;
    static constexpr float DEFAULT_STRENGTH = 0.75f;  // of the motors' full speed

    // The controllers are the window's; they must outlive this object.
    explicit SdlControllerHaptics(GameControllers& controllers);

    void Vibrate() override;
    bool available() override;

private:
    // The controller to rumble, looking again for one; null when none.
    _SDL_GameController* Controller();

    GameControllers& _controllers;
    _SDL_GameController* _controller = nullptr;  // the last one used, to log a change once
    bool _absenceLogged = false;
    bool _rumbleFailureLogged = false;
};
