// Developer aid: draws every HermitianCurve on its own object as red debug lines, with a
// marker object at each sample. Curve points are drawn as world positions, without the
// lane-change offset the head controller adds.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Scene.h"

class HermitianCurve;

class DrawDebugHermitianCurves : public Component {
public:
    static constexpr float MIN_STEP = 0.001f;  // finer than this is refused (logged)
    float step = 0.05f;       // parameter step between samples, at least MIN_STEP
    Template ball;            // marker template; empty: lines only
    std::vector<GameObject*> balls;  // made once, when first active; owned by the scene

    void Start() override;
    void Update() override;

private:
    void DrawCurve(const HermitianCurve& curve, std::size_t& ballIndex);
    void HideBalls(std::size_t& ballIndex);
};
