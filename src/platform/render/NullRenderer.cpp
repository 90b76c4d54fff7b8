/*
 * Ages debug lines by unscaled time, whatever the game's time scale.
 */
#include "platform/render/NullRenderer.h"

#include "platform/Scene.h"

void NullRenderer::Render(Scene& scene) {
    ++_frames;
    scene.render.lines.EndFrame(scene.time.unscaledDeltaTime);
}
