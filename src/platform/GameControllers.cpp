/*
 * Keeps a list of open SDL controllers in step with what is plugged in. Refresh alone adds to it,
 * and FirstWithRumble sees whatever the last Refresh left. Without the subsystem the list stays
 * empty.
 */
#include "platform/GameControllers.h"

#include <SDL.h>

#include <algorithm>

#include "platform/Log.h"

GameControllers::GameControllers() {
    _subsystemUp = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!_subsystemUp) Log::Info("Controllers: no game controller support (%s)", SDL_GetError());
}

GameControllers::~GameControllers() {
    // Handles are closed before the subsystem that they belong to is stopped.
    for (SDL_GameController* c : _open) SDL_GameControllerClose(c);
    _open.clear();
    if (_subsystemUp) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void GameControllers::Refresh() {
    if (!_subsystemUp) return;
    _open.erase(std::remove_if(_open.begin(), _open.end(),
                               [](SDL_GameController* c) {
                                   if (SDL_GameControllerGetAttached(c)) return false;
                                   SDL_GameControllerClose(c);
                                   return true;
                               }),
                _open.end());
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        // The index i shifts as devices come and go, so open controllers are recognised by
        // instance ID. Opening one twice would raise SDL's reference count and need a second
        // close.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        const bool known = std::any_of(_open.begin(), _open.end(), [id](SDL_GameController* c) {
            return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id;
        });
        if (known) continue;
        // A controller that fails to open is not recorded, so the next Refresh tries it again.
        if (SDL_GameController* c = SDL_GameControllerOpen(i)) {
            const char* name = SDL_GameControllerName(c);
            Log::Info("Controllers: \"%s\" attached", name ? name : "game controller");
            _open.push_back(c);
        }
    }
}

SDL_GameController* GameControllers::FirstWithRumble() {
    for (SDL_GameController* c : _open) {
        if (SDL_GameControllerHasRumble(c)) return c;
    }
    return nullptr;
}
