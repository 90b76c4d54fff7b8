// A small scene stepped by hand at a fixed 1/60 s, for tests that build only the
// objects they need.
#pragma once

#include <gtest/gtest.h>

#include "platform/Scene.h"

class SceneFixture : public ::testing::Test {
protected:
    static constexpr float STEP = 1.0f / 60.0f;

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(STEP);
    }
    // Steps until the scaled clock reaches t seconds (at least one frame).
    void StepFor(float seconds) { Step(static_cast<int>(seconds / STEP + 0.5f)); }

    Scene scene;
};
