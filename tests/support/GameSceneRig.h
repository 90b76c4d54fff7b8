// The shipped game scene for tests that play it: built from assets/, with the three
// in-play hints already seen (they would freeze the run at its first block, pick-up and
// camera edge) unless a test asks for a fresh installation.
#pragma once

#include <string>

#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "progression/GuideManager.h"
#include "scene/GameScene.h"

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
