// The game controllers attached to the machine, opened through SDL's game-controller API:
// the one place that opens and closes them. The window back end refreshes it when a
// controller comes or goes and maps their buttons; haptics asks it for one that rumbles.
#pragma once

#include <vector>

struct _SDL_GameController;

class GameControllers {
public:
    // Starts SDL's game-controller subsystem (and stops it again when destroyed).
    GameControllers();
    ~GameControllers();
    GameControllers(const GameControllers&) = delete;
    GameControllers& operator=(const GameControllers&) = delete;

    bool supported() const { return _subsystemUp; }
    // Opens every attached controller not yet open and closes those unplugged. Cheap
    // enough for every device event and every vibration, not for every frame.
    void Refresh();
    // The first open controller that can rumble, after a Refresh; null when none.
    _SDL_GameController* FirstWithRumble();
    int openCount() const { return static_cast<int>(_open.size()); }

private:
    std::vector<_SDL_GameController*> _open;
    bool _subsystemUp = false;
};
