#include "platform/haptics/SdlControllerHaptics.h"

#include <SDL.h>

#include "platform/Log.h"

SdlControllerHaptics::SdlControllerHaptics() {
    _subsystemUp = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!_subsystemUp) Log::Info("Haptics: no game controller support (%s); vibration does nothing", SDL_GetError());
}

SdlControllerHaptics::~SdlControllerHaptics() {
    if (_controller) SDL_GameControllerClose(_controller);
    if (_subsystemUp) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

SDL_GameController* SdlControllerHaptics::Controller() {
    if (!_subsystemUp) return nullptr;
    if (_controller && SDL_GameControllerGetAttached(_controller)) return _controller;
    if (_controller) {
        SDL_GameControllerClose(_controller);
        _controller = nullptr;
        _absenceLogged = false;
    }
    // Vibrations are rare, so looking again each time costs nothing worth caching.
    for (int i = 0; i < SDL_NumJoysticks() && !_controller; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* candidate = SDL_GameControllerOpen(i);
        if (!candidate) continue;
        if (SDL_GameControllerHasRumble(candidate)) {
            _controller = candidate;
            const char* name = SDL_GameControllerName(candidate);
            Log::Info("Haptics: vibrating \"%s\"", name ? name : "game controller");
            _rumbleFailureLogged = false;
        } else {
            SDL_GameControllerClose(candidate);
        }
    }
    if (!_controller && !_absenceLogged) {
        Log::Info("Haptics: no game controller that can rumble; vibration does nothing");
        _absenceLogged = true;
    }
    return _controller;
}

void SdlControllerHaptics::Vibrate() {
    SDL_GameController* controller = Controller();
    if (!controller) return;
    const auto speed = static_cast<Uint16>(DEFAULT_STRENGTH * 0xFFFF);
    if (SDL_GameControllerRumble(controller, speed, speed, DEFAULT_DURATION_MS) != 0 && !_rumbleFailureLogged) {
        Log::Info("Haptics: rumble refused (%s)", SDL_GetError());
        _rumbleFailureLogged = true;
    }
}

bool SdlControllerHaptics::available() { return Controller() != nullptr; }
