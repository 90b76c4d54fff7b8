// Shows a "+N" text flying from where points were won to a fixed spot in the camera's
// view: for destroyed blocks and perfect transitions (white, to the score) and for taken
// collectibles (in the skin's text colour, to the level bar). Fliers are made per use
// from collectibleFlierTemplate as children of the main camera. On the game manager.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/Scene.h"
#include "progression/ChallengeItem.h"

class GameObject;
class ObjectFlier;
class PerfectWave;
class PlayerLiveCalculator;
class StringWave;

class RewardFlierGenerator : public Component {
public:
    // Targets in the camera's local space.
    static constexpr Vector3 SCORE_TARGET{2.95f, 5.13f, 12.57f};
    static constexpr Vector3 COLLECTIBLE_TARGET{-3.37f, 6.95f, 12.57f};
    static constexpr float SCORE_SCALE_MULTIPLIER = 1.5f;
    static constexpr float COLLECTIBLE_SCALE_MULTIPLIER = 2.0f;

    Template collectibleFlierTemplate;  // scene: ObjectFlier and a TextGroupUpdater
    Ref<PlayerLiveCalculator> playerLiveCalculator;  // scene
    Ref<StringWave> blockStringWave;                 // scene
    Ref<PerfectWave> blockPerfectWave;               // scene

    void Awake() override;
    void Start() override;

    void OnBlockDestroy(GameObject& block);
    void OnSpawnFlier(Vector3 position, int score);
    void CollectibleCollectedEvent(Vector3 position, int value);
    void OnSelectSkin(const ChallengeItem& item);
    // Null without a template or a main camera.
    ObjectFlier* CreateColectibleFlier(const Vector3& position, int value, const Color& color);

private:
    ChallengeItem _challengeItem;
};
