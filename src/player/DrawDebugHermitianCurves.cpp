#include "player/DrawDebugHermitianCurves.h"

#include <limits>

#include "platform/Log.h"
#include "platform/render/DebugLines.h"
#include "player/HermitianCurve.h"

namespace {
// The sampling loop runs while t <= 1 plus the smallest positive float.
const float T_END = 1.0f + std::numeric_limits<float>::denorm_min();
}  // namespace

void DrawDebugHermitianCurves::Start() {
    if (!(step >= MIN_STEP)) {
        // A zero, negative or vanishing step would never finish a curve (t stops growing).
        Log::Error("DrawDebugHermitianCurves: step %g must be at least %g; nothing is drawn", static_cast<double>(step),
                   static_cast<double>(MIN_STEP));
        return;
    }
    if (!ball) return;
    // Enough for five curves.
    const int count = static_cast<int>((1.0f / step + 1.0f) * 5.0f);
    balls.reserve(balls.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        GameObject& marker = scene().Instantiate(ball);
        marker.SetActive(false);
        balls.push_back(&marker);
    }
}

void DrawDebugHermitianCurves::Update() {
    if (!(step >= MIN_STEP)) return;
    // Walked by index rather than collected into a list, so a frame allocates nothing.
    std::size_t ballIndex = 0;
    const GameObject& self = gameObject();
    for (int i = 0; i < self.componentCount(); ++i) {
        const auto* curve = dynamic_cast<const HermitianCurve*>(&self.GetComponentAt(i));
        if (!curve) continue;
        if (curve->debugEnabled) {
            DrawCurve(*curve, ballIndex);
        } else {
            HideBalls(ballIndex);
        }
    }
}

void DrawDebugHermitianCurves::DrawCurve(const HermitianCurve& curve, std::size_t& ballIndex) {
    for (float t = 0.0f; t <= T_END; t += step) {
        const Vector2 from = curve.GetPointOnCurve(t == 0.0f ? t : t - step);
        const Vector2 to = curve.GetPointOnCurve(t);
        Debug::DrawLine(scene(), Vector3(from, 0.0f), Vector3(to, 0.0f), Color::Red());
        // More curves than the markers were made for: lines only for the rest.
        if (ballIndex < balls.size()) {
            GameObject* marker = balls[ballIndex++];
            marker->transform().SetPosition(Vector3(to, 0.0f));
            marker->SetActive(true);
        }
    }
}

void DrawDebugHermitianCurves::HideBalls(std::size_t& ballIndex) {
    for (float t = 0.0f; t <= T_END; t += step) {
        if (ballIndex < balls.size()) balls[ballIndex++]->SetActive(false);
    }
}
