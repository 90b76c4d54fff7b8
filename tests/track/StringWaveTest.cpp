// The destruction wave on a real block line of 30 blocks (the line's generator on the
// game manager, next to the wave), and the hit trigger of a block on a head rig. The
// wave profile is the straight line a(t) = 2 + t, so every item's curve position can be
// read off its swing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "flow/GameState.h"
#include "platform/CircleCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "player/CameraMovement.h"
#include "player/CameraSpeed.h"
#include "player/HermitianCurve.h"
#include "player/PlayerController.h"
#include "player/PlayerSpeed.h"
#include "player/ScoreComponent.h"
#include "scene/TrackTemplates.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"
#include "track/BlockGenerator.h"
#include "track/HitBlock.h"
#include "track/PerfectTransitionHandler.h"
#include "track/StringWave.h"

namespace {

constexpr int N = 6;
constexpr int LINE = 30;
constexpr float PERIOD = 0.1f;
constexpr float SPEED = 7.0f;
constexpr float LOSE = 0.2f;
constexpr float TOL = 1e-3f;

float Profile(int i) { return 2.0f + static_cast<float>(i) / N; }
// Where item i (-N..N-1) swings out to, and back to.
float Out(int i, float side) { return SPEED * Profile(i) * side * PERIOD; }
float Back(int i, float side) { return -(SPEED * Profile(i) * LOSE * side * PERIOD); }

class StringWaveTest : public SceneFixture {
protected:
    void SetUp() override {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        auto& state = gm.AddComponent<GameState>();
        generator = &gm.AddComponent<BlockGenerator>();
        wave = &gm.AddComponent<StringWave>();
        wave->WaveCurve = FloatCurve::Linear(-1.0f, 1.0f, 1.0f, 3.0f);

        GameObject& head = scene.CreateGameObject("Player");
        head.tag = "Player";
        head.AddComponent<ScoreComponent>();
        GameObject& holder = scene.CreateGameObject("CameraHolder");
        holder.transform().localPosition = {0.0f, 0.0f, -20.0f};
        GameObject& cam = scene.CreateGameObject("Main Camera", &holder.transform());
        cam.tag = "MainCamera";
        cam.AddComponent<Camera>();

        generator->player = &head;
        generator->gameState = &state;
        generator->initialBlockCount = LINE;
        generator->_blockMaterialGreen = std::make_shared<Material>(Color::Green());
        generator->_blockMaterialYellow = std::make_shared<Material>(Color{1, 1, 0, 1});
        generator->_blockMaterialRed = std::make_shared<Material>(Color::Red());
        generator->block = MakeBlockTemplate(BlockLook{});

        wave->onBlockDestroy.Subscribe([this](GameObject& b) { destroyed.push_back(&b); });
        scene.Load();
        Step();
        generator->GetBlocks(line);
        ASSERT_EQ(static_cast<int>(line.size()), LINE) << "the block line is not built";
        lo.assign(line.size(), 0.0f);
        hi.assign(line.size(), 0.0f);
    }

    void Hit(GameObject& block, bool isLeft = false) { wave->OnBlockHit(12.0f, block, isLeft); }
    float X(int index) const { return line[static_cast<std::size_t>(index)]->transform().position().x; }
    // Steps, keeping the lowest and highest x every block of the line reached.
    void Watch(int frames) {
        for (int f = 0; f < frames; ++f) {
            Step();
            for (int k = 0; k < LINE; ++k) {
                lo[static_cast<std::size_t>(k)] = std::min(lo[static_cast<std::size_t>(k)], X(k));
                hi[static_cast<std::size_t>(k)] = std::max(hi[static_cast<std::size_t>(k)], X(k));
            }
        }
    }
    float Lo(int k) const { return lo[static_cast<std::size_t>(k)]; }
    float Hi(int k) const { return hi[static_cast<std::size_t>(k)]; }
    void ResetWatch() {
        std::fill(lo.begin(), lo.end(), 0.0f);
        std::fill(hi.begin(), hi.end(), 0.0f);
    }
    int Count(const GameObject* b) const { return static_cast<int>(std::count(destroyed.begin(), destroyed.end(), b)); }

    BlockGenerator* generator = nullptr;
    StringWave* wave = nullptr;
    std::vector<GameObject*> line;
    std::vector<GameObject*> destroyed;
    std::vector<float> lo, hi;
};

struct SideCase {
    bool isLeft;
    float side;
};

class StringWaveSideTest : public StringWaveTest, public ::testing::WithParamInterface<SideCase> {};

// A hit on index 2 moves the N blocks behind it, wrapping to the front of the line (26
// to 29), itself and the N - 1 ahead (3 to 7); item i swings out at curve position i / N,
// to the side away from the head's isLeft, then back past rest by waveLoseEnergy.
TEST_P(StringWaveSideTest, TwoNBlocksSwingOutBackAndSettleAroundTheHit) {
    const float side = GetParam().side;
    Hit(*line[2], GetParam().isLeft);
    Watch(6);  // the first swing: one period
    for (int i = -N; i < N; ++i) {
        const int k = (LINE + 2 + i) % LINE;
        EXPECT_NEAR(X(k), Out(i, side), TOL) << "item " << i << " (block " << k << ") after the first swing";
    }
    Watch(18);  // 0.3 s after the hit: the 0.25 s wave is over
    for (int k = 0; k < LINE; ++k) {
        const int i = (k - 2 + LINE + N) % LINE - N;  // item of block k, or outside [-N, N)
        if (i >= N) {
            EXPECT_EQ(Lo(k), 0.0f) << "block " << k << " is outside the wave";
            EXPECT_EQ(Hi(k), 0.0f) << "block " << k << " is outside the wave";
            continue;
        }
        const float out = Out(i, side), back = Back(i, side);
        if (i == 0) {
            // The hit block of a fresh list is being destroyed: it stays out.
            EXPECT_NEAR(X(k), out, TOL);
            continue;
        }
        EXPECT_NEAR(std::max(std::abs(Lo(k)), std::abs(Hi(k))), std::abs(out), TOL) << "item " << i;
        EXPECT_NEAR(side > 0 ? Lo(k) : Hi(k), back, TOL) << "item " << i << " back-swing";
        EXPECT_NEAR(X(k), 0.0f, 1e-5f) << "item " << i << " settles at rest";
    }
    EXPECT_EQ(destroyed, std::vector<GameObject*>{line[2]});
}

INSTANTIATE_TEST_SUITE_P(Sides, StringWaveSideTest,
                         ::testing::Values(SideCase{false, 1.0f}, SideCase{true, -1.0f}),
                         [](const auto& info) { return info.param.isLeft ? "HeadIsLeft" : "HeadIsRight"; });

TEST_F(StringWaveTest, HitBlockIsDestroyedOnePeriodAfterTheHit) {
    Hit(*line[15]);
    Step(5);
    EXPECT_TRUE(destroyed.empty()) << "too early";
    Step(2);
    EXPECT_EQ(destroyed, std::vector<GameObject*>{line[15]});
    Step(30);
    EXPECT_EQ(destroyed.size(), 1u) << "once";
}

// Recycled to the front of the line within the period: not charged, only put back on
// the line's x, also when its own first swing would still be running.
TEST_F(StringWaveTest, BlockRecycledWithinThePeriodIsOnlyPutBack) {
    GameObject& block = *line[2];
    Hit(block);
    Step(2);
    Vector3 p = block.transform().position();
    const float frontY = p.y + LINE * 3.0f;
    block.transform().SetPosition({0.0f, frontY, p.z});
    Step(5);
    EXPECT_TRUE(destroyed.empty());
    Step(20);
    EXPECT_TRUE(destroyed.empty()) << "a recycled block is never charged";
    p = block.transform().position();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, frontY);
}

// The second hit lands while the first wave still runs: its items follow in the list, its
// hit block (item 3N) swings back and settles like any other, each hit block is
// destroyed once, and once all have settled the list starts afresh.
TEST_F(StringWaveTest, OverlappingWavesShareOneListThatClearsWhenAllHaveSettled) {
    Hit(*line[10]);
    Watch(3);
    Hit(*line[20]);
    Watch(30);
    EXPECT_EQ(destroyed, (std::vector<GameObject*>{line[10], line[20]}));
    EXPECT_NEAR(X(10), Out(0, 1.0f), TOL) << "the first hit block stays out";
    EXPECT_EQ(Lo(10), 0.0f);
    EXPECT_NEAR(Lo(20), Back(0, 1.0f), TOL) << "the second hit block swings back";
    EXPECT_NEAR(X(20), 0.0f, 1e-5f) << "and settles";
    for (int k : {4, 9, 11, 15, 14, 19, 21, 25}) EXPECT_NEAR(X(k), 0.0f, 1e-5f) << "block " << k;

    ResetWatch();
    Hit(*line[27]);
    Watch(30);
    EXPECT_EQ(Lo(27), 0.0f) << "a fresh list again: this hit block is item N and stays out";
    EXPECT_NEAR(X(27), Out(0, 1.0f), TOL);
    EXPECT_NEAR(Lo(26), Back(-1, 1.0f), TOL);
    EXPECT_NEAR(X(26), 0.0f, 1e-5f);
}

// A hit less than one period after another destroys both blocks, each once.
TEST_F(StringWaveTest, HitsWithinOnePeriodDestroyEachBlockOnce) {
    Hit(*line[5]);
    Step(2);
    Hit(*line[6]);
    Step(12);
    EXPECT_EQ(destroyed, (std::vector<GameObject*>{line[5], line[6]}));
}

// A block that is not on the line moves nothing, but its hit still counts.
TEST_F(StringWaveTest, BlockOffTheLineIsDestroyedWithoutAWave) {
    GameObject& stray = scene.Instantiate(MakeBlockTemplate(BlockLook{}), Vector3(0.0f, 7.0f, 0.0f), Quaternion(1, 0, 0, 0));
    Hit(stray);
    Watch(20);
    for (int k = 0; k < LINE; ++k) {
        EXPECT_EQ(Lo(k), 0.0f) << k;
        EXPECT_EQ(Hi(k), 0.0f) << k;
    }
    EXPECT_EQ(stray.transform().position().x, 0.0f);
    EXPECT_EQ(destroyed, std::vector<GameObject*>{&stray});
}

// A wave of no neighbours (bad scene data) moves nothing, but the hit still costs the block.
TEST_F(StringWaveTest, AWaveOfNoBlocksStillDestroysTheHitBlock) {
    wave->distantNeighborAffectedByWave = 0;
    Hit(*line[5]);
    Watch(20);
    for (int k = 0; k < LINE; ++k) EXPECT_EQ(Hi(k), 0.0f) << k;
    EXPECT_EQ(destroyed, std::vector<GameObject*>{line[5]});
}

// The scratch lists are sized once: a hit and its wave allocate nothing, also when a
// second wave overlaps the first.
TEST_F(StringWaveTest, WaveAllocatesNothingOnceWarm) {
    destroyed.reserve(8);
    Hit(*line[12]);
    Step(30);
    AllocationCounter counter;
    Hit(*line[3]);
    Step(4);
    Hit(*line[9], true);
    Step(30);
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(destroyed.size(), 3u);
}

// The head rig: a player with a controller on straight curves (combo length 5 over 0.3 s)
// and the perfect-transition handler, and one block.
class HitBlockTest : public SceneFixture {
protected:
    void SetUp() override {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        gm.AddComponent<GameState>();
        GameObject& player = scene.CreateGameObject("Player");
        player.tag = "Player";
        controller = &player.AddComponent<PlayerController>();
        controller->leftPosition = 2.0f;
        controller->rightPosition = -2.0f;
        player.AddComponent<PlayerSpeed>();
        for (float x : {-4.0f, 4.0f, -4.0f, 4.0f}) {
            auto& c = player.AddComponent<HermitianCurve>();
            c.point2 = {x, 3.0f};
            c.direction1 = c.direction2 = {x, 3.0f};
        }
        handler = &player.AddComponent<PerfectTransitionHandler>();
        player.AddComponent<CircleCollider2D>();
        GameObject& holder = scene.CreateGameObject("CameraHolder");
        holder.transform().localPosition = {0.0f, 0.0f, -20.0f};
        holder.AddComponent<CameraMovement>();
        holder.AddComponent<CameraSpeed>().player = &player;
        GameObject& cam = scene.CreateGameObject("Main Camera", &holder.transform());
        cam.tag = "MainCamera";
        cam.AddComponent<Camera>();

        block = &scene.Instantiate(MakeBlockTemplate(BlockLook{}));
        hit = block->GetComponent<HitBlock>();
        hit->onBlockHit.Subscribe([this](float speed, GameObject& b, bool isLeft) {
            speeds.push_back(speed);
            blocks.push_back(&b);
            sides.push_back(isLeft);
        });
        scene.Load();
        Step();
    }

    PlayerController* controller = nullptr;
    PerfectTransitionHandler* handler = nullptr;
    GameObject* block = nullptr;
    HitBlock* hit = nullptr;
    std::vector<float> speeds;
    std::vector<GameObject*> blocks;
    std::vector<bool> sides;
};

TEST_F(HitBlockTest, FiresOncePerSetupWithTheHeadsSpeedAndSide) {
    ASSERT_GT(controller->GetPlayerSpeedAlongCurve(), 0.0f);
    hit->SetupBlockHit();
    hit->SetupBlockHit();  // armed twice: still one subscription
    EXPECT_EQ(handler->OnPlayerHitBlock.ListenerCount(), 1u);
    EXPECT_FALSE(controller->isBlockHit());

    handler->OnPlayerHitBlock.Invoke();
    ASSERT_EQ(speeds.size(), 1u);
    EXPECT_FLOAT_EQ(speeds[0], controller->GetPlayerSpeedAlongCurve());
    EXPECT_EQ(blocks[0], block);
    EXPECT_EQ(sides[0], controller->isLeft);
    EXPECT_TRUE(controller->isBlockHit()) << "the lane change is marked as one that hit a block";

    handler->OnPlayerHitBlock.Invoke();
    EXPECT_EQ(speeds.size(), 1u) << "disarmed by its own hit";

    controller->isLeft = !controller->isLeft;
    hit->SetupBlockHit();
    handler->OnPlayerHitBlock.Invoke();
    ASSERT_EQ(speeds.size(), 2u);
    EXPECT_EQ(sides[1], controller->isLeft);
}

TEST_F(HitBlockTest, DestroyedArmedBlockLeavesTheHandler) {
    hit->SetupBlockHit();
    scene.Destroy(*block);
    Step();
    EXPECT_EQ(handler->OnPlayerHitBlock.ListenerCount(), 0u);
    handler->OnPlayerHitBlock.Invoke();
    EXPECT_TRUE(speeds.empty());
}

}  // namespace
