// The OpenGL 3.3 core frame renderer: draws the scene's RenderWorld through
// Camera::main into the current context's default framebuffer. Opaque meshes (by shape
// and texture, front to back within each), then debug lines, then everything
// transparent (blended meshes, sprites, text, particles) back to front, then the UI
// canvases in their draw order. Made by the window (or a test) after its GL context is
// current, and must be destroyed while that context is still current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/FrameRenderer.h"
#include "platform/MathTypes.h"

class GlRenderer : public IFrameRenderer {
public:
    struct Stats {
        int meshes = 0;
        int texts = 0;
        int glyphs = 0;
        int sprites = 0;
        int particles = 0;
        int lines = 0;
        int drawCalls = 0;
        int uiImages = 0;  // the UI pass, over everything else
        int uiLabels = 0;
    };

    GlRenderer();
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // False when the context lacks GL 3.3 or a shader failed; error() says why, and
    // Render then only clears.
    bool ok() const { return _ok; }
    const std::string& error() const { return _error; }

    void Render(Scene& scene) override;

    // Spheres are ray cast on a quad that holds their outline when the framebuffer
    // has no multisampling (a software rasteriser pays per triangle), and drawn as the
    // tessellated mesh with it (its edges are what the samples smooth). Tests compare both.
    bool castsSpheres() const;
    void SetCastSpheres(bool on);
    const Stats& lastStats() const { return _stats; }
    FrameCounts lastFrameCounts() const override;

    // The frame just drawn (call before the buffer swap), RGBA, row 0 at the top.
    // False when the size is not positive.
    bool ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    Stats _stats;
    std::string _error;
    bool _ok = false;
};
