// A small scene stepped by hand at a fixed 1/60 s, for tests that build only the
// objects they need.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Scene.h"

class SceneFixture : public ::testing::Test {
protected:
    static constexpr float STEP = 1.0f / 60.0f;

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(STEP);
    }
    // Steps until the scaled clock reaches t seconds (at least one frame).
    void StepFor(float seconds) { Step(static_cast<int>(seconds / STEP + 0.5f)); }
    // Steps frames until done() holds or the wall-clock limit passes (for answers that
    // come from another thread, such as a local server's); returns done().
    template <typename Done>
    bool StepUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    Scene scene;
};
