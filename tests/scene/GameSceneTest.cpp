// The game scene as assets/scene.json builds it: the names, tags and child orders the
// components find each other by, and where the block line puts new things.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <cmath>
#include <limits>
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
#include "player/PlayerSpeed.h"
#include "player/ScoreComponent.h"
#include "scene/GameScene.h"
#include "support/GameSceneRig.h"
#include "support/TempDir.h"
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
    constexpr int START_COUNT = PlayerLiveCalculator::START_LIVE_COUNT;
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
    // Pick-ups met on the way add to the count; no block takes from it.
    auto* live = player->GetComponent<PlayerLiveCalculator>();
    int charged = 0, lowest = START_COUNT;
    live->PlayerLiveUpdatedByBlockEvent.Subscribe([&](int) { ++charged; });
    live->onPlayerLiveCountChanged.Subscribe([&](int n) { lowest = std::min(lowest, n); });
    for (int i = 0; i < 5 * 60; ++i) {
        scene.Step(1.0f / 60.0f);
        if (controller->isLeft != wasLeft) ++swings;
        wasLeft = controller->isLeft;
    }
    EXPECT_GE(swings, 4) << "it switches lanes by itself at the marks";
    EXPECT_GE(hits, 2) << "and goes through blocks";
    EXPECT_TRUE(state->IsInGame());
    EXPECT_EQ(charged, 0) << "every hit is free";
    EXPECT_EQ(lowest, START_COUNT);
    EXPECT_GE(player->GetComponent<ScoreComponent>()->GetScore(), START_COUNT);
    EXPECT_FALSE(controller->isTouchOn) << "taps are the booster's";
}

// Swings through the shipped line, tapped as a player taps (the A key) while the head
// cruises in its lane. The window of starts that passes a gap is worked out from the
// shipped curve and line: the samples of the perfect-transition test that can reach a
// block (those within its half width and their radius of the line) must all clear the
// two blocks' squares.
class PerfectSwingTest : public GameSceneTest {
protected:
    static constexpr float SAMPLE_RADIUS = 0.2f;
    static constexpr float SAMPLES[4] = {0.3541929f, 0.5005737f, 0.4357821f, 0.5639842f};

    void SetUp() override {
        GameSceneTest::SetUp();
        player = scene.FindWithTag("Player");
        controller = player->GetComponent<PlayerController>();
        perfect = player->GetComponent<PerfectTransitionHandler>();
        speed = player->GetComponent<PlayerSpeed>();
        controller->OnFirstTouch();
        // The first change and its slow-down are over and the head cruises in its lane.
        for (int i = 0; i < 150; ++i) scene.Step(STEP);
        ASSERT_FALSE(controller->isTransitionStarted);
        std::vector<HermitianCurve*> curves;
        player->GetComponents(curves);
        ASSERT_EQ(curves.size(), 4u);
        curve = curves[controller->isLeft ? 1u : 0u];  // the next change, from this lane
        lo = 1e9f;
        hi = -1e9f;
        const float reach = tuning.blocks.colliderSize * 0.5f + SAMPLE_RADIUS;
        const float fromX = controller->isLeft ? controller->rightPosition : controller->leftPosition;
        for (float p : SAMPLES) {
            const Vector2 at = curve->GetPointOnCurve(p);
            if (std::fabs(fromX + at.x) >= reach) continue;  // passes beside the line
            lo = std::min(lo, at.y);
            hi = std::max(hi, at.y);
        }
        ASSERT_LT(lo, hi);
    }

    // The line's blocks, rearmost first.
    std::vector<GameObject*> Blocks() {
        std::vector<GameObject*> blocks;
        scene.FindGameObjectsWithTag("Block", blocks);
        std::sort(blocks.begin(), blocks.end(),
                  [](GameObject* a, GameObject* b) { return a->transform().position().y < b->transform().position().y; });
        return blocks;
    }
    // The first pair of neighbours whose gap a swing can still be aimed at.
    std::size_t GapAhead(const std::vector<GameObject*>& blocks) const {
        const float headY = player->transform().position().y;
        for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
            if (blocks[i]->transform().position().y + Half() - lo > headY + 3.0f) return i;
        }
        return blocks.size();
    }
    float Half() const { return tuning.blocks.colliderSize * 0.5f + SAMPLE_RADIUS; }

    // Taps in the frame whose step brings the head nearest to startY; the change starts
    // there. Returns where it started.
    float SwingFrom(float startY) {
        for (int i = 0; i < 1200; ++i) {
            const float y = player->transform().position().y;
            const float step = speed->GetSpeed() * STEP;
            if (y + step >= startY - step * 0.5f) {
                scene.input.PushKeyDown(KeyCode::A);
                scene.Step(STEP);
                scene.Step(STEP);  // the test runs in the change's first step
                return controller->curveStartPositon.y;
            }
            scene.Step(STEP);
        }
        ADD_FAILURE() << "the head never reached " << startY;
        return 0.0f;
    }

    static constexpr float STEP = 1.0f / 60.0f;
    GameObject* player = nullptr;
    PlayerController* controller = nullptr;
    PerfectTransitionHandler* perfect = nullptr;
    PlayerSpeed* speed = nullptr;
    HermitianCurve* curve = nullptr;
    float lo = 0.0f, hi = 0.0f;  // span along y of the samples that meet the line
};

// The window is a good share of a block period, many frames of cruising: a perfect
// transition is something to aim at, not luck.
TEST_F(PerfectSwingTest, TheWindowThroughAGapIsManyFramesWide) {
    const float window = tuning.blocks.spacing - 2.0f * Half() - (hi - lo);
    const float perFrame = speed->GetSpeed() * STEP;
    EXPECT_GT(window, 0.2f * tuning.blocks.spacing) << "of the block period";
    EXPECT_GE(window / perFrame, 10.0f) << "frames at the cruising speed of " << speed->GetSpeed();
}

struct GapOffset {
    float share;  // where in the window the swing starts, 0 its first start, 1 its last
};

class PerfectSwingOffsetTest : public PerfectSwingTest, public ::testing::WithParamInterface<GapOffset> {};

TEST_P(PerfectSwingOffsetTest, ASwingTappedAnywhereInTheWindowIsPerfect) {
    const std::vector<GameObject*> blocks = Blocks();
    const std::size_t k = GapAhead(blocks);
    ASSERT_LT(k + 1, blocks.size());
    const float first = blocks[k]->transform().position().y + Half() - lo;
    const float last = blocks[k + 1]->transform().position().y - Half() - hi;
    ASSERT_LT(first, last);
    const float target = first + GetParam().share * (last - first);
    const float start = SwingFrom(target);
    ASSERT_TRUE(controller->isTransitionStarted);
    ASSERT_GE(start, first);
    ASSERT_LE(start, last);
    EXPECT_TRUE(perfect->isPerfectTransition()) << "a swing from " << start << " through the gap " << first << ".." << last;
    EXPECT_EQ(perfect->GetBlockHitCurveParam(), std::numeric_limits<float>::infinity()) << "no block armed";
}

INSTANTIATE_TEST_SUITE_P(AcrossTheWindow, PerfectSwingOffsetTest,
                         ::testing::Values(GapOffset{0.1f}, GapOffset{0.3f}, GapOffset{0.5f}, GapOffset{0.7f}, GapOffset{0.9f}));

// A destroyed block leaves a hole two gaps wide: a swing aimed through where it stood is
// perfect, and the same swing with the block standing hits it.
TEST_F(PerfectSwingTest, ASwingThroughTheHoleOfADestroyedBlockIsPerfect) {
    const std::vector<GameObject*> blocks = Blocks();
    const std::size_t k = GapAhead(blocks) + 1;
    ASSERT_LT(k + 1, blocks.size());
    GameObject& gone = *blocks[k];
    const float middle = gone.transform().position().y - 0.5f * (lo + hi);  // crossing centred on it
    Collider2D* collider = gone.GetComponent<Collider2D>();
    ASSERT_NE(collider, nullptr);
    collider->SetEnabled(false);  // as a destroyed block is hidden
    SwingFrom(middle);
    EXPECT_TRUE(perfect->isPerfectTransition());

    // The next hole-sized span with its block in place: the swing is judged against it.
    for (int i = 0; i < 120 && controller->isTransitionStarted; ++i) scene.Step(STEP);
    for (int i = 0; i < 120; ++i) scene.Step(STEP);  // back to cruising speed
    ASSERT_FALSE(controller->isTransitionStarted);
    const std::vector<GameObject*> now = Blocks();
    const std::size_t j = GapAhead(now) + 1;
    ASSERT_LT(j, now.size());
    curve = [&] {
        std::vector<HermitianCurve*> curves;
        player->GetComponents(curves);
        return curves[controller->isLeft ? 1u : 0u];
    }();
    SwingFrom(now[j]->transform().position().y - 0.5f * (lo + hi));
    EXPECT_FALSE(perfect->isPerfectTransition()) << "a standing block in the way is hit";
}

// The square the swings are judged against lies within the cube that is drawn.
TEST(GameSceneTuningBlocks, AColliderLargerThanTheCubeIsRefused) {
    const std::string source = DataFile::AssetPath("");
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    nlohmann::json scene = nlohmann::json::parse(read(DataFile::AssetPath("scene.json")));
    TempDir dir;
    dir.Write("levels.json", read(DataFile::AssetPath("levels.json")));
    dir.Write("skins.json", read(DataFile::AssetPath("skins.json")));
    GameSceneTuning tuning;
    std::string error;
    scene["blocks"]["colliderSize"] = scene["blocks"]["size"].get<double>() + 0.1;
    ASSERT_FALSE(GameSceneTuning::Load(dir.Write("scene.json", scene.dump()), tuning, error));
    EXPECT_NE(error.find("colliderSize"), std::string::npos) << error;
    scene["blocks"]["colliderSize"] = 0.0;
    error.clear();
    ASSERT_FALSE(GameSceneTuning::Load(dir.Write("scene.json", scene.dump()), tuning, error));
    EXPECT_NE(error.find("colliderSize"), std::string::npos) << error;
    scene["blocks"]["colliderSize"] = scene["blocks"]["size"];
    error.clear();
    EXPECT_TRUE(GameSceneTuning::Load(dir.Write("scene.json", scene.dump()), tuning, error)) << error;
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
