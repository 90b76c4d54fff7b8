/*
 * Rumbles a game controller, looking it up afresh on each call. Vibrate and available both go
 * through Controller, which refreshes the list, remembers the controller found and logs changes,
 * so even asking available can write to the log.
 */
#include "platform/haptics/SdlControllerHaptics.h"

#include <SDL.h>

#include "platform/GameControllers.h"
#include "platform/Log.h"

SdlControllerHaptics::SdlControllerHaptics(GameControllers& controllers) : _controllers(controllers) {
    if (!_controllers.supported()) Log::Info("Haptics: no game controller support; vibration does nothing");
    // The line above has already told of the absence, so Controller does not log it again.
    _absenceLogged = !_controllers.supported();
}

SDL_GameController* SdlControllerHaptics::Controller() {
    // Vibrations are rare, so looking again each time costs nothing worth caching.
    _controllers.Refresh();
    SDL_GameController* controller = _controllers.FirstWithRumble();
    if (controller && controller != _controller) {
        const char* name = SDL_GameControllerName(controller);
        Log::Info("Haptics: vibrating \"%s\"", name ? name : "game controller");
        // A different controller gets a fresh chance to log a refused rumble, and its later loss
        // is logged again.
        _rumbleFailureLogged = false;
        _absenceLogged = false;
    }
    if (!controller && !_absenceLogged) {
        Log::Info("Haptics: no game controller that can rumble; vibration does nothing");
        _absenceLogged = true;
    }
    _controller = controller;
    return controller;
}

void SdlControllerHaptics::Vibrate() {
    SDL_GameController* controller = Controller();
    if (!controller) return;
    // 0.75 * 65535 = 49151.25, cut to 49151, for both motors.
    const auto speed = static_cast<Uint16>(DEFAULT_STRENGTH * 0xFFFF);
    if (SDL_GameControllerRumble(controller, speed, speed, DEFAULT_DURATION_MS) != 0 && !_rumbleFailureLogged) {
        Log::Info("Haptics: rumble refused (%s)", SDL_GetError());
        _rumbleFailureLogged = true;
    }
}

bool SdlControllerHaptics::available() { return Controller() != nullptr; }
