// Queue of actions that other threads hand to the main thread. (stub)
#pragma once

class MainThreadDispatcher {
public:
    // Called by the scene at the very start of every frame.
    void Drain() {}
};
