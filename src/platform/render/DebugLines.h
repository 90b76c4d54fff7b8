// Lines drawn for developers over the world (paths, bounds, rays): a fixed pool owned
// by the scene's RenderWorld, filled by Debug::DrawLine and drawn by the frame renderer
// after the opaque pass. Lines past the pool's capacity are dropped (logged once).
#pragma once

#include <vector>

#include "platform/MathTypes.h"

class Scene;

class DebugLines {
public:
    static constexpr int CAPACITY = 4096;

    DebugLines() { _lines.resize(CAPACITY); }  // on the heap: a scene may live on the stack

    struct Line {
        Vector3 start;
        Vector3 end;
        Color color;
        float remaining;  // unscaled seconds left; 0: this frame only
    };

    // World coordinates; duration in unscaled seconds (0: the next rendered frame only).
    void Add(const Vector3& start, const Vector3& end, const Color& color, float duration);
    int count() const { return _count; }
    const Line& operator[](int i) const { return _lines[static_cast<std::size_t>(i)]; }
    // After a rendered frame: ages the lines by dt and drops the expired ones.
    void EndFrame(float unscaledDeltaTime);
    void Clear() { _count = 0; }

private:
    std::vector<Line> _lines;
    int _count = 0;
    bool _warned = false;
};

namespace Debug {
// Into the current scene's lines (Scene::Current()); nothing without a scene.
void DrawLine(const Vector3& start, const Vector3& end, const Color& color = Color::White(), float duration = 0.0f);
void DrawLine(Scene& scene, const Vector3& start, const Vector3& end, const Color& color = Color::White(),
              float duration = 0.0f);
}  // namespace Debug
