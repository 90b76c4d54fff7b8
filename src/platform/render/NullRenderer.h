// The frame renderer of headless runs and of tests that do not look at pixels: draws
// nothing, but ages the debug lines as a real renderer would, and counts frames.
#pragma once

#include "platform/FrameRenderer.h"

class NullRenderer : public IFrameRenderer {
public:
    void Render(Scene& scene) override;
    int framesRendered() const { return _frames; }

private:
    int _frames = 0;
};
