/*
 * Fills and ages a fixed pool of lines. DrawLine adds to the scene's pool, and EndFrame, run after
 * the frame is drawn, packs the survivors to the front.
 */
#include "platform/render/DebugLines.h"

#include "platform/Log.h"
#include "platform/Scene.h"

void DebugLines::Add(const Vector3& start, const Vector3& end, const Color& color, float duration) {
    if (_count >= CAPACITY) {
        // _warned is not reset, not even by Clear, so each pool logs this once.
        if (!_warned) Log::Error("Debug lines: more than %d at once; the rest are dropped", CAPACITY);
        _warned = true;
        return;
    }
    _lines[static_cast<std::size_t>(_count++)] = Line{start, end, color, duration > 0.0f ? duration : 0.0f};
}

void DebugLines::EndFrame(float unscaledDeltaTime) {
    int kept = 0;
    for (int i = 0; i < _count; ++i) {
        Line& l = _lines[static_cast<std::size_t>(i)];
        // A line with duration 0 fails the test below on its first EndFrame, even when the delta
        // is 0.
        l.remaining -= unscaledDeltaTime;
        if (l.remaining > 0.0f) _lines[static_cast<std::size_t>(kept++)] = l;
    }
    _count = kept;
}

namespace Debug {

void DrawLine(const Vector3& start, const Vector3& end, const Color& color, float duration) {
    if (Scene* scene = Scene::Current()) DrawLine(*scene, start, end, color, duration);
}

void DrawLine(Scene& scene, const Vector3& start, const Vector3& end, const Color& color, float duration) {
    scene.render.lines.Add(start, end, color, duration);
}

}  // namespace Debug
