// What the scene calls to draw a frame. The window loop and the offscreen screenshot
// path install the GL renderer, headless runs the null one; most tests have none.
#pragma once

class Scene;

class IFrameRenderer {
public:
    virtual ~IFrameRenderer() = default;
    virtual void Render(Scene& scene) = 0;
};
