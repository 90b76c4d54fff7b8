// The shipped game scene for tests that play it: built from assets/, with the three
// in-play hints already seen (they would freeze the run at its first block, pick-up and
// camera edge) unless a test asks for a fresh installation.
#pragma once

#include <string>

#include "flow/GameState.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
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
// a block or obstacle death once armed.
class DeathInUpdate : public Component {
public:
    GameState* state = nullptr;
    bool armed = false;
    void Update() override {
        if (!armed || !state) return;
        armed = false;
        SecondChanceManager::isPlayerOutsideCameraView = false;
        state->RequestGameOver();
    }
};
