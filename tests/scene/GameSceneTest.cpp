// The game scene as assets/scene.json builds it: the names, tags and child orders the
// components find each other by, and where the block line puts new things.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/LevelProgress.h"
#include "platform/Collider2D.h"
#include "platform/DataFile.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "player/FollowableComponent.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "scene/GameScene.h"
#include "support/GameSceneRig.h"
#include "track/BackgroundColor.h"
#include "track/BlockGenerator.h"
#include "track/CollectibleBaseAnimator.h"
#include "track/FloatingWaveBlock.h"
#include "track/AutoBreakerComponent.h"
#include "track/HitBlock.h"
#include "track/PerfectTransitionHandler.h"
#include "player/HermitianCurve.h"
#include "track/StringWave.h"

namespace {

class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarkInPlayHintsSeen(scene);
        std::string error;
        ASSERT_TRUE(GameSceneTuning::Load(DataFile::AssetPath("scene.json"), tuning, error)) << error;
        BuildGameScene(scene, tuning);
        scene.Load();
        scene.Step(1.0f / 60.0f);
    }
    GameObject& Found(const char* name) {
        GameObject* go = scene.Find(name, true);
        EXPECT_NE(go, nullptr) << name;
        return *go;
    }

    GameSceneTuning tuning;
    Scene scene;
};

TEST_F(GameSceneTest, PartnersAreWhereTheyAreLookedFor) {
    GameObject* gm = scene.FindWithTag("GameManager");
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->name, "GameManager");
    EXPECT_NE(gm->GetComponent<GameState>(), nullptr);
    EXPECT_NE(Found("LevelManager").GetComponent<LevelManager>(), nullptr);
    ASSERT_NE(scene.FindWithTag("LevelProgress"), nullptr);
    EXPECT_NE(scene.FindWithTag("LevelProgress")->GetComponent<LevelProgress>(), nullptr);
    Camera* camera = Camera::main(scene);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->transform().parent(), nullptr);
    EXPECT_EQ(camera->transform().parent()->gameObject().name, "CameraHolder");

    GameObject* player = scene.FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->GetComponent<PlayerController>(), nullptr);
    // The booster badge is the head's child 2; the chain head is a child too.
    ASSERT_GT(player->transform().childCount(), 2);
    auto* badge = player->transform().GetChild(2)->gameObject().GetComponent<SpriteRenderer>();
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->enabled());
    GameObject* chainHead = scene.FindWithTag("PlayerChainHead");
    ASSERT_NE(chainHead, nullptr);
    EXPECT_EQ(chainHead->transform().parent(), &player->transform());
    EXPECT_NE(chainHead->GetComponent<FollowableComponent>(), nullptr);
}

TEST_F(GameSceneTest, BlocksAndPickUpsHaveTheChildrenTheirComponentsRead) {
    for (int i = 0; i < tuning.blocks.count; ++i) {
        SCOPED_TRACE(i);
        GameObject& block = Found(("block_" + std::to_string(i)).c_str());
        EXPECT_EQ(block.tag, "Block");
        EXPECT_NE(block.GetComponent<HitBlock>(), nullptr);
        ASSERT_GE(block.transform().childCount(), 3);
        GameObject& content = block.transform().GetChild(0)->gameObject();
        EXPECT_EQ(content.name, "Content");
        EXPECT_NE(content.GetComponent<FloatingWaveBlock>(), nullptr);
        ASSERT_GE(content.transform().childCount(), 2);
        EXPECT_NE(content.transform().GetChild(0)->gameObject().GetComponent<TextMesh>(), nullptr);
        GameObject& view = content.transform().GetChild(1)->gameObject();
        EXPECT_EQ(view.name, "View");
        EXPECT_NE(view.GetComponent<MeshRenderer>(), nullptr);
        // The block's own collider comes first: hiding a destroyed block switches that one off.
        EXPECT_EQ(block.GetComponentInChildren<Collider2D>(true), block.GetComponent<Collider2D>());
        EXPECT_EQ(block.transform().GetChild(1)->gameObject().tag, "PlayerTap");
        EXPECT_EQ(block.transform().GetChild(2)->gameObject().tag, "PlayerNear");
    }
    for (int i = 0; i < tuning.pickups.collectibleCount; ++i) {
        SCOPED_TRACE(i);
        GameObject& c = Found(("collectible_" + std::to_string(i)).c_str());
        EXPECT_EQ(c.tag, "Collectible");
        ASSERT_EQ(c.transform().childCount(), 3);
        EXPECT_NE(c.transform().GetChild(0)->gameObject().GetComponent<MeshRenderer>(), nullptr);
        EXPECT_NE(c.transform().GetChild(1)->gameObject().GetComponent<MeshRenderer>(), nullptr);
        EXPECT_NE(c.transform().GetChild(1)->gameObject().GetComponent<CollectibleBaseAnimator>(), nullptr);
        EXPECT_NE(c.transform().GetChild(2)->gameObject().GetComponent<TextMesh>(), nullptr);
    }
}

// What is placed level with a new block must reach the snake soon: a recycled block lands
// a little above the top of the view, not far beyond it.
TEST_F(GameSceneTest, NewBlocksLandJustAboveTheView) {
    auto* blocks = scene.FindWithTag("GameManager")->GetComponent<BlockGenerator>();
    Transform& holder = Found("CameraHolder").transform();
    float lead = -1.0f;
    blocks->BlockCreatedEvent.Subscribe([&](Vector3 at, int) { lead = at.y - holder.position().y; });
    for (int i = 0; i < 60 * 30 && lead < 0.0f; ++i) scene.Step(1.0f / 60.0f);
    ASSERT_GE(lead, 0.0f) << "no block was recycled in 30 s";
    const float viewTop = tuning.HalfHeight();
    EXPECT_GT(lead, viewTop) << "placed inside the view";
    EXPECT_LT(lead, viewTop + 10.0f) << "placed too far ahead to reach the snake in time";
}

// Under the auto-breaker the marks on the blocks steer the snake: it swings by itself,
// breaks blocks for free and lives through the whole booster.
TEST_F(GameSceneTest, TheAutoBreakerSteersTheSnakeThroughTheBlockLine) {
    GameObject* player = scene.FindWithTag("Player");
    auto* controller = player->GetComponent<PlayerController>();
    auto* state = scene.FindWithTag("GameManager")->GetComponent<GameState>();
    auto* wave = scene.FindWithTag("GameManager")->GetComponent<StringWave>();
    controller->OnFirstTouch();
    scene.Step(1.0f / 60.0f);
    auto& booster = player->AddComponent<AutoBreakerComponent>();
    booster.duration = 6.0f;
    int swings = 0, hits = 0;
    bool wasLeft = controller->isLeft;
    wave->onBlockDestroy.Subscribe([&](GameObject&) { ++hits; });
    for (int i = 0; i < 5 * 60; ++i) {
        scene.Step(1.0f / 60.0f);
        if (controller->isLeft != wasLeft) ++swings;
        wasLeft = controller->isLeft;
    }
    EXPECT_GE(swings, 4) << "it switches lanes by itself at the marks";
    EXPECT_GE(hits, 2) << "and goes through blocks";
    EXPECT_TRUE(state->IsInGame());
    EXPECT_EQ(player->GetComponent<ScoreComponent>()->GetScore(), PlayerLiveCalculator::START_LIVE_COUNT)
        << "every hit is free";
    EXPECT_FALSE(controller->isTouchOn) << "taps are the booster's";
}

// The line's gaps are wide enough for the head: a swing started so that the middle of
// its crossing meets the middle of a gap between two whole blocks is a perfect transition.
TEST_F(GameSceneTest, ASwingTimedThroughTheMiddleOfAGapIsPerfect) {
    GameObject* player = scene.FindWithTag("Player");
    auto* controller = player->GetComponent<PlayerController>();
    auto* perfect = player->GetComponent<PerfectTransitionHandler>();
    controller->OnFirstTouch();
    scene.Step(1.0f / 60.0f);

    // Where the crossing's samples lie along y, relative to the swing's start.
    const HermitianCurve& curve = *player->GetComponent<HermitianCurve>();
    const float crossing = 0.5f * (curve.GetPointOnCurve(0.4357821f).y + curve.GetPointOnCurve(0.5639842f).y);
    std::vector<GameObject*> blocks;
    scene.FindGameObjectsWithTag("Block", blocks);
    std::sort(blocks.begin(), blocks.end(), [](GameObject* a, GameObject* b) { return a->transform().position().y < b->transform().position().y; });
    const float headY = player->transform().position().y;
    float gap = 0.0f;  // the middle of the first gap far enough ahead to swing at
    for (std::size_t i = 0; i + 1 < blocks.size() && gap == 0.0f; ++i) {
        const float middle = 0.5f * (blocks[i]->transform().position().y + blocks[i + 1]->transform().position().y);
        if (middle - crossing > headY + 1.0f) gap = middle;
    }
    ASSERT_NE(gap, 0.0f);

    // The head moves a few hundredths of a unit per frame: tap in the frame closest to
    // the start that centres the crossing on the gap.
    float previous = player->transform().position().y;
    for (int i = 0; i < 600 && player->transform().position().y < gap - crossing; ++i) {
        previous = player->transform().position().y;
        scene.Step(1.0f / 60.0f);
    }
    ASSERT_GE(player->transform().position().y, gap - crossing) << "the head never got there";
    ASSERT_LT(player->transform().position().y - previous, 0.2f);
    controller->SimulateTap();
    scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(controller->isTransitionStarted);
    EXPECT_TRUE(perfect->isPerfectTransition()) << "a swing through the middle of a gap touches no block";
}

// The floor is the background that changes at each level-up: its colours are the
// scene's palette, so levels look different from one another.
TEST_F(GameSceneTest, TheFloorTakesAColourOfThePaletteAtEachLevelUp) {
    GameObject& floor = Found("Floor");
    auto* sprite = floor.GetComponent<SpriteRenderer>();
    auto* background = floor.GetComponent<BackgroundColor>();
    ASSERT_TRUE(sprite && background);
    ASSERT_EQ(background->spriteRenderer.Get(), sprite);
    ASSERT_GE(tuning.floorColors.size(), 2u) << "one colour would never change";
    auto inPalette = [&](const Color& c) {
        return std::find(tuning.floorColors.begin(), tuning.floorColors.end(), c) != tuning.floorColors.end();
    };
    std::vector<Color> seen;
    for (int levelUp = 0; levelUp < 12; ++levelUp) {
        background->ChangeBackgroundColor();
        for (int i = 0; i < 60; ++i) scene.Step(1.0f / 60.0f);  // the fade's half second
        EXPECT_TRUE(inPalette(sprite->color));
        if (std::find(seen.begin(), seen.end(), sprite->color) == seen.end()) seen.push_back(sprite->color);
    }
    EXPECT_GE(seen.size(), 2u);
}

}  // namespace
