// Per-frame input of one scene. (stub: the full version adds sources and scripting)
#pragma once

#include "platform/MathTypes.h"

enum class KeyCode { A, Escape, Z };

class Input {
public:
    // Called by the scene at the start of every frame, before any Start or Update.
    void BeginFrame(int frameCount, double unscaledTime) {
        (void)frameCount;
        (void)unscaledTime;
    }
};
