// What the scene calls to draw a frame. The window loop and the offscreen screenshot
// path install the GL renderer, headless runs the null one; most tests have none.
#pragma once

#include <cstdint>
#include <vector>

class Scene;

class IFrameRenderer {
public:
    // What the last Render drew, for the development overlays. Zero from a renderer that
    // draws nothing.
    struct FrameCounts {
        int drawCalls = 0;
        int objectsDrawn = 0;  // meshes, sprites, texts, particle systems and UI elements
    };

    virtual ~IFrameRenderer() = default;
    virtual void Render(Scene& scene) = 0;
    virtual FrameCounts lastFrameCounts() const { return {}; }
    // The frame just drawn (call before the buffer swap, e.g. at the end of the frame),
    // RGBA, row 0 at the top. False when the size is not positive or there are no pixels.
    virtual bool ReadPixels(int /*width*/, int /*height*/, std::vector<std::uint8_t>& /*rgba*/) const { return false; }
};
