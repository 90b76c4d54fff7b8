// The shipped game scene for tests that play it: built from assets/, with the three
// in-play hints already seen (they would freeze the run at its first block, pick-up and
// camera edge) unless a test asks for a fresh installation.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "flow/GameState.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "platform/ui/RectTransform.h"
#include "platform/Transform.h"
#include "progression/GuideManager.h"
#include "scene/GameScene.h"
#include "ui/SecondChanceManager.h"

inline void MarkInPlayHintsSeen(Scene& scene) {
    for (const char* key : {GuideManager::KEY_HIT_BLOCK_GUIDE, GuideManager::KEY_EAT_BALL_GUIDE,
                            GuideManager::KEY_CAMERA_OUT_VIEW_GUIDE}) {
        scene.settings().SetInt(key, 1);
    }
}

// False with the data files' problems in error.
inline bool BuildShippedScene(Scene& scene, std::string& error, bool hintsSeen = true) {
    if (hintsSeen) MarkInPlayHintsSeen(scene);
    scene.input.SetScreenSize(540, 960);
    return BuildGameScene(scene, error);
}

// The object of that name anywhere under root (inactive ones too), or null.
inline GameObject* Under(GameObject& root, const std::string& name) {
    Transform* found = root.transform().FindInDescendants(name);
    return found ? &found->gameObject() : nullptr;
}

// Requests game over from inside a frame's Update, where the game's own deaths come from
// (the camera check; blocks and obstacles come from the physics step of the same frame):
// a block or obstacle death once armed, or with outsideView a snake that fell out of view.
class DeathInUpdate : public Component {
public:
    GameState* state = nullptr;
    bool armed = false;
    bool outsideView = false;
    void Update() override {
        if (!armed || !state) return;
        armed = false;
        SecondChanceManager::isPlayerOutsideCameraView = outsideView;
        state->RequestGameOver();
    }
};

// Plays a scene the way a player does, at the fixed step: frames until something holds
// (with a wall-clock limit, for answers that come over the network), and taps on what
// is shown. The scene is only referred to, so a test may pass one it has not made yet.
class SceneDriver {
public:
    static constexpr float STEP = 1.0f / 60.0f;

    explicit SceneDriver(Scene& scene) : _scene(scene) {}

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) _scene.Step(STEP);
    }
    template <typename Done>
    bool StepUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // The element of that name under root (the scene's first one without a root), when
    // it is shown; else null.
    GameObject* Shown(const std::string& name, GameObject* root = nullptr) {
        GameObject* element = root ? Under(*root, name) : _scene.Find(name);
        return element && element->activeInHierarchy() ? element : nullptr;
    }
    void TapAt(float x, float y) {
        _scene.input.PushPointerDown(x, y);
        Step();
        _scene.input.PushPointerUp(x, y);
        Step();
    }
    // Waits up to 3 s for the element to show, then taps its middle.
    void TapOn(const std::string& name, GameObject* root = nullptr) {
        ASSERT_TRUE(StepUntil([&] { return Shown(name, root) != nullptr; }, std::chrono::seconds(3))) << name;
        const UiRect r = Shown(name, root)->GetComponent<RectTransform>()->screenRect();
        TapAt(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    }

private:
    Scene& _scene;
};
