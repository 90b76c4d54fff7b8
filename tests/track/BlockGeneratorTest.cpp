// The block line in a small scene: a game manager with the generator and the wave, a
// head with its number and live count, and a camera holder whose y drives recycling.
// Blocks stand 3 units apart, so block i starts at y = 3 (i + 1).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "flow/GameState.h"
#include "platform/CircleCollider2D.h"
#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "scene/TrackTemplates.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"
#include "track/BlockGenerator.h"
#include "track/ColorChanger.h"
#include "track/Destroyer.h"
#include "track/FloatingWaveBlock.h"
#include "track/StringWave.h"
#include "track/TurnOverBlock.h"

namespace {

constexpr float DISTANCE = 3.0f;
constexpr float TOLERANCE = 1e-4f;

enum class Band { Green, Yellow, Red, Other };

class BlockGeneratorTest : public SceneFixture {
protected:
    struct Created {
        Vector3 position;
        int hp;
    };

    void Build(int count = 6) {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        wave = &gm.AddComponent<StringWave>();
        generator = &gm.AddComponent<BlockGenerator>();

        player = &scene.CreateGameObject("Player");
        player->tag = "Player";
        head = &player->AddComponent<ScoreComponent>();
        live = &player->AddComponent<PlayerLiveCalculator>();

        holder = &scene.CreateGameObject("CameraHolder");
        GameObject& cam = scene.CreateGameObject("Main Camera", &holder->transform());
        cam.tag = "MainCamera";
        cam.AddComponent<Camera>();

        generator->player = player;
        generator->gameState = state;
        generator->block = MakeBlockTemplate(BlockLook{});
        generator->initialBlockCount = count;
        generator->_neighbourBlockDistance = DISTANCE;
        generator->_blockColorGreen = Color(0, 1, 0, 1);
        generator->_blockColorYellow = Color(1, 1, 0, 1);
        generator->_blockColorRed = Color(1, 0, 0, 1);
        generator->_blockMaterialGreen = green;
        generator->_blockMaterialYellow = yellow;
        generator->_blockMaterialRed = red;
        generator->BlockCreatedEvent.Subscribe([this](Vector3 p, int hp) { created.push_back({p, hp}); });
        live->onPlayerLiveCountChanged.Subscribe([this](int) { ++liveChanges; });

        scene.Load();
        Step(2);  // the Starts, then the repaint the head's first count asked for
        generator->GetBlocks(blocks);  // creation order until the first recycle
    }

    // Only the values named; everything else off, so draws are predictable.
    void Tune(int range, float difficulty, float easy = 0.0f, float easyRatio = 0.0f) {
        generator->BlockHpRelativeRange(range);
        generator->BlockHpDifficulty(difficulty);
        generator->EasyBlockProbability(easy);
        generator->EasyBlockAndPlayerLiveCountRatio(easyRatio);
        generator->NoiseProbability(0.0f);
    }

    void SetHolderY(float y) { holder->transform().SetPosition(Vector3(0.0f, y, 0.0f)); }

    int Number(int i) const { return blocks[static_cast<std::size_t>(i)]->GetComponent<ScoreComponent>()->GetScore(); }
    ColorChanger& Changer(int i) const { return *blocks[static_cast<std::size_t>(i)]->GetComponent<ColorChanger>(); }
    FloatingWaveBlock& Sway(int i) const {
        return *blocks[static_cast<std::size_t>(i)]->transform().GetChild(0)->gameObject().GetComponent<FloatingWaveBlock>();
    }
    MeshRenderer& View(int i) const {
        return *blocks[static_cast<std::size_t>(i)]->transform().GetChild(0)->Find("View")->gameObject().GetComponent<MeshRenderer>();
    }
    Band BandOf(int i) const {
        const std::shared_ptr<Material>& m = View(i).sharedMaterial;
        if (m == green) return Band::Green;
        if (m == yellow) return Band::Yellow;
        if (m == red) return Band::Red;
        return Band::Other;
    }
    // Every renderer of the block and its children, then its collider.
    static std::vector<Component*> Parts(GameObject& block) {
        std::vector<Component*> parts;
        Collect<MeshRenderer>(block, parts);
        Collect<TextMesh>(block, parts);
        Collect<SpriteRenderer>(block, parts);
        parts.push_back(block.GetComponentInChildren<Collider2D>(true));
        return parts;
    }
    template <typename T>
    static void Collect(GameObject& object, std::vector<Component*>& out) {
        std::vector<T*> found;
        object.GetComponentsInChildren<T>(found, true);
        out.insert(out.end(), found.begin(), found.end());
    }
    static bool AllShown(GameObject& block) {
        for (Component* c : Parts(block)) {
            if (!c || !c->enabled()) return false;
        }
        return true;
    }
    static void Hide(GameObject& block) {
        for (Component* c : Parts(block)) c->SetEnabled(false);
    }

    std::shared_ptr<Material> green = std::make_shared<Material>(Color(0, 1, 0, 1));
    std::shared_ptr<Material> yellow = std::make_shared<Material>(Color(1, 1, 0, 1));
    std::shared_ptr<Material> red = std::make_shared<Material>(Color(1, 0, 0, 1));

    GameState* state = nullptr;
    StringWave* wave = nullptr;
    BlockGenerator* generator = nullptr;
    GameObject* player = nullptr;
    ScoreComponent* head = nullptr;
    PlayerLiveCalculator* live = nullptr;
    GameObject* holder = nullptr;
    std::vector<GameObject*> blocks;  // creation order
    std::vector<Created> created;
    int liveChanges = 0;
};

// ---- start-up ----

TEST_F(BlockGeneratorTest, StartUpLaysTheLineAndAnnouncesEveryBlock) {
    Build(6);
    // The generator starts before the head has its first count: numbers for a count of 0.
    EXPECT_EQ(Number(0), 1);
    EXPECT_EQ(scene.time.targetFrameRate, 60);
    ASSERT_EQ(blocks.size(), 6u);
    ASSERT_EQ(created.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const GameObject& b = *blocks[static_cast<std::size_t>(i)];
        EXPECT_EQ(b.name, "block_" + std::to_string(i));
        const Vector3 p = b.transform().position();
        EXPECT_NEAR(p.x, 0.0f, TOLERANCE);
        EXPECT_NEAR(p.y, DISTANCE * static_cast<float>(i + 1), TOLERANCE);
        EXPECT_NEAR(p.z, 0.0f, TOLERANCE);
        EXPECT_NEAR(created[static_cast<std::size_t>(i)].position.y, p.y, TOLERANCE);
        EXPECT_EQ(created[static_cast<std::size_t>(i)].hp, Number(i));
        EXPECT_EQ(Sway(i).blockIndex, i);
        if (i > 0) {
            EXPECT_NE(Number(i), Number(i - 1));
            // Every block steps its sway by the same amount each frame, so the chain holds.
            EXPECT_NEAR(Sway(i).alpha(), Sway(i - 1).alpha() - Sway(i - 1).waveAngle, TOLERANCE);
        }
    }
}

TEST_F(BlockGeneratorTest, AnEmptyPoolIsLoggedNotACrash) {
    Build(0);
    EXPECT_TRUE(blocks.empty());
    SetHolderY(1000.0f);
    Step(3);
    EXPECT_TRUE(created.empty());
    state->currentState(GameState::State::GameOver);
    Step(3);
}

// ---- numbers ----

TEST_F(BlockGeneratorTest, AnEmptyRangeAlternatesTwoNumbers) {
    Build();
    Tune(0, 0.0f);
    struct Case {
        int live, a, b;
    };
    // A random fraction of exactly 0 would still make an easy block; never seen here.
    for (const Case c : {Case{5, 5, 4}, Case{2, 2, 1}, Case{1, 1, 2}, Case{0, 1, 2}}) {
        SCOPED_TRACE(c.live);
        head->SetScore(c.live);
        int previous = generator->CalculateBlockHp();
        for (int k = 0; k < 8; ++k) {
            const int hp = generator->CalculateBlockHp();
            EXPECT_TRUE(hp == c.a || hp == c.b) << hp;
            EXPECT_NE(hp, previous);
            previous = hp;
        }
    }
}

TEST_F(BlockGeneratorTest, NormalDrawsLieBelowTheTopOfTheRange) {
    Build();
    Tune(6, 50.0f);  // live 10: maxHp 13, minHp 7
    head->SetScore(10);
    std::set<int> seen;
    int previous = generator->CalculateBlockHp();
    for (int k = 0; k < 600; ++k) {
        const int hp = generator->CalculateBlockHp();
        // 6 only as the stand-in for a repeated 7.
        EXPECT_TRUE((hp >= 7 && hp <= 12) || (hp == 6 && previous == 7)) << hp << " after " << previous;
        seen.insert(hp);
        previous = hp;
    }
    EXPECT_TRUE(seen.count(7));
    EXPECT_TRUE(seen.count(12));
    EXPECT_FALSE(seen.count(13));
}

TEST_F(BlockGeneratorTest, EasyBlocksAreAShareOfTheLiveCount) {
    Build();
    struct Case {
        float ratio;
        int live, expected;
    };
    for (const Case c : {Case{0.3f, 3, 1}, Case{0.5f, 10, 5}, Case{0.99f, 10, 9}, Case{0.0f, 8, 1}}) {
        generator->EasyBlockAndPlayerLiveCountRatio(c.ratio);
        EXPECT_EQ(generator->GenerateEasyBlocks(c.live), c.expected) << c.ratio << " x " << c.live;
    }
    // Always easy: half of 20 is 10, and a repeat steps down to 9.
    Tune(6, 50.0f, 100.0f, 0.5f);
    head->SetScore(20);
    for (int k = 0; k < 6; ++k) {
        const int hp = generator->CalculateBlockHp();
        EXPECT_TRUE(hp == 10 || hp == 9) << hp;
    }
}

TEST_F(BlockGeneratorTest, NoiseLeavesTheNormalRange) {
    Build();
    // R = 3 at 50 %: the offset range is [0, 1), so noise is exactly minHp or maxHp.
    generator->BlockHpRelativeRange(3);
    generator->NoiseRangePercent(50.0f);
    for (int k = 0; k < 50; ++k) {
        generator->NoiseLowerBoundProbability(100.0f);
        EXPECT_EQ(generator->GenerateNoise(7, 10), 7);
        generator->NoiseLowerBoundProbability(0.0f);
        EXPECT_EQ(generator->GenerateNoise(7, 10), 10);
    }
    // R = 10 at 100 %: offsets 0 to 9, never below 1.
    generator->BlockHpRelativeRange(10);
    generator->NoiseRangePercent(100.0f);
    std::set<int> above, below;
    for (int k = 0; k < 800; ++k) {
        generator->NoiseLowerBoundProbability(0.0f);
        above.insert(generator->GenerateNoise(3, 20));
        generator->NoiseLowerBoundProbability(100.0f);
        below.insert(generator->GenerateNoise(3, 20));
    }
    EXPECT_EQ(*above.begin(), 20);
    EXPECT_EQ(*above.rbegin(), 29);
    EXPECT_EQ(*below.begin(), 1);
    EXPECT_EQ(*below.rbegin(), 3);

    // Through the whole draw: maxHp 10 only ever comes from noise.
    Tune(3, 0.0f);
    generator->NoiseProbability(100.0f);
    generator->NoiseRangePercent(50.0f);
    generator->NoiseLowerBoundProbability(0.0f);
    head->SetScore(10);
    for (int k = 0; k < 6; ++k) {
        const int hp = generator->CalculateBlockHp();
        EXPECT_TRUE(hp == 10 || hp == 9) << hp;
    }
}

TEST_F(BlockGeneratorTest, AfterAHitNumbersFollowTheAverageUntilGameOver) {
    Build();
    Tune(0, 0.0f);
    head->SetScore(20);
    GameObject& hit = *blocks[2];
    hit.GetComponent<ScoreComponent>()->SetScore(12);
    wave->onBlockDestroy.Invoke(hit);  // charges the head: 20 -> 8
    ASSERT_EQ(head->GetScore(), 8);
    EXPECT_EQ(generator->GetPlayerLiveCount(), 14);
    for (int k = 0; k < 4; ++k) {
        const int hp = generator->CalculateBlockHp();
        EXPECT_TRUE(hp == 14 || hp == 13) << hp;
    }

    const int changes = liveChanges;
    const std::size_t announced = created.size();
    state->currentState(GameState::State::GameOver);
    EXPECT_EQ(head->GetScore(), 0);
    EXPECT_EQ(generator->GetPlayerLiveCount(), 0);
    EXPECT_EQ(liveChanges, changes);  // the head is set quietly
    EXPECT_EQ(created.size(), announced);  // the re-roll places nothing
}

// ---- colours ----

TEST_F(BlockGeneratorTest, DangerBands) {
    Build();
    ScoreComponent& number = *blocks[0]->GetComponent<ScoreComponent>();
    struct Case {
        int live, hp;
        Band band;
    };
    const Case cases[] = {
        {1, 1, Band::Red},     {1, 7, Band::Red},      // a count of 1 dies to anything
        {0, 1, Band::Green},   {0, 9, Band::Green},    // right after game over t clamps to 0
        {10, 1, Band::Green},  {10, 5, Band::Green},   // t = 4/9
        {10, 6, Band::Yellow}, {10, 9, Band::Yellow},  // t = 5/9, 8/9
        {10, 10, Band::Red},   {2, 1, Band::Green},
    };
    for (const Case& c : cases) {
        number.SetScore(c.hp);
        generator->ChangeBlockColor(Changer(0), c.live);
        EXPECT_EQ(BandOf(0), c.band) << c.hp << " at " << c.live;
        EXPECT_EQ(Changer(0).Material(), View(0).sharedMaterial);
    }
    // Red exactly when the block would kill.
    for (int l = 1; l <= 12; ++l) {
        for (int hp = 1; hp <= 15; ++hp) {
            number.SetScore(hp);
            generator->ChangeBlockColor(Changer(0), l);
            EXPECT_EQ(BandOf(0) == Band::Red, hp >= l) << hp << " at " << l;
        }
    }
}

TEST_F(BlockGeneratorTest, RepaintsOnTheFrameAfterTheCountChanges) {
    Build();
    // The line was drawn before the head had a count (1s and 2s) and painted for 4.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(BandOf(i), Band::Green) << i;

    head->SetScore(1);
    live->onPlayerLiveCountChanged.Invoke(1);
    live->onPlayerLiveCountChanged.Invoke(1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(BandOf(i), Band::Green) << i;
    Step();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(BandOf(i), Band::Red) << i;
}

TEST_F(BlockGeneratorTest, AssignsAMaterialOnlyWhenTheBandChanges) {
    Build();
    blocks[0]->GetComponent<ScoreComponent>()->SetScore(1);
    generator->ChangeBlockColor(Changer(0), 4);
    ASSERT_EQ(BandOf(0), Band::Green);
    const auto stranger = std::make_shared<Material>(Color(0, 0, 1, 1));
    View(0).sharedMaterial = stranger;
    generator->ChangeBlockColor(Changer(0), 4);  // green already, as far as the changer knows
    EXPECT_EQ(View(0).sharedMaterial, stranger);
    generator->ChangeBlockColor(Changer(0), 1);
    EXPECT_EQ(BandOf(0), Band::Red);

    generator->PaintAllBlocksByColor(generator->_blockColorYellow);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(BandOf(i), Band::Yellow) << i;
    generator->PaintAllBlocksByColor(Color(0.2f, 0.2f, 0.2f, 1));  // no band's colour: red
    for (int i = 0; i < 6; ++i) EXPECT_EQ(BandOf(i), Band::Red) << i;
    EXPECT_EQ(generator->GetBlockColor(0.49f), generator->_blockColorGreen);
    EXPECT_EQ(generator->GetBlockColor(0.5f), generator->_blockColorYellow);
    EXPECT_EQ(generator->GetBlockColor(0.99f), generator->_blockColorYellow);
    EXPECT_EQ(generator->GetBlockColor(1.0f), generator->_blockColorRed);
}

TEST_F(BlockGeneratorTest, ChangeColorTweensTheMaterialsColour) {
    Build();
    ColorChanger& changer = Changer(0);
    const auto own = std::make_shared<Material>(Color(0, 0, 0, 1));
    changer.Material(own);
    ASSERT_EQ(View(0).sharedMaterial, own);
    changer._animationDuration = 0.5f;
    changer.ChangeColor(Color(1, 0, 0, 1));
    EXPECT_EQ(changer.CurrentColor(), Color(1, 0, 0, 1));
    StepFor(0.25f);
    EXPECT_GT(own->color.r, 0.1f);
    EXPECT_LT(own->color.r, 0.99f);
    StepFor(0.4f);
    EXPECT_NEAR(own->color.r, 1.0f, TOLERANCE);
}

// ---- recycling ----

TEST_F(BlockGeneratorTest, RecyclesTheRearmostBlockToTheFront) {
    Build(6);
    GameObject& rear = *blocks[0];
    rear.transform().SetPosition(Vector3(1.5f, DISTANCE, 0.0f));  // left by a wave
    Hide(rear);
    ASSERT_FALSE(AllShown(rear));
    const std::size_t announced = created.size();

    SetHolderY(DISTANCE + 15.5f);  // only block 0 is more than 15 behind
    Step();
    const Vector3 p = rear.transform().position();
    EXPECT_NEAR(p.x, 0.0f, TOLERANCE);
    EXPECT_NEAR(p.y, DISTANCE * 7.0f, TOLERANCE);
    EXPECT_NEAR(p.z, 0.0f, TOLERANCE);
    EXPECT_TRUE(AllShown(rear));
    ASSERT_EQ(created.size(), announced + 1);
    EXPECT_NEAR(created.back().position.y, DISTANCE * 7.0f, TOLERANCE);
    EXPECT_EQ(created.back().hp, Number(0));
    EXPECT_NE(Number(0), Number(5));  // its new neighbour
    EXPECT_NEAR(Sway(0).alpha(), Sway(5).alpha() - Sway(5).waveAngle, TOLERANCE);

    std::vector<GameObject*> line;
    generator->GetBlocks(line);
    const std::vector<GameObject*> expected{blocks[1], blocks[2], blocks[3], blocks[4], blocks[5], blocks[0]};
    EXPECT_EQ(line, expected);

    Step(3);
    EXPECT_EQ(created.size(), announced + 1);
}

TEST_F(BlockGeneratorTest, AtMostOneBlockAFrameInLineOrder) {
    Build(6);
    created.clear();
    SetHolderY(1000.0f);  // the whole line is behind, twice over
    for (int j = 0; j < 12; ++j) {
        SCOPED_TRACE(j);
        Step();
        ASSERT_EQ(created.size(), static_cast<std::size_t>(j + 1));
        const int k = j % 6;
        const float y = DISTANCE * static_cast<float>(7 + j);
        EXPECT_NEAR(blocks[static_cast<std::size_t>(k)]->transform().position().y, y, TOLERANCE);
        EXPECT_NEAR(created.back().position.y, y, TOLERANCE);
        EXPECT_EQ(created.back().hp, Number(k));
        // The wave of phases runs along the line as blocks move to the front.
        const int behind = (k + 5) % 6;
        EXPECT_NEAR(Sway(k).alpha(), Sway(behind).alpha() - Sway(behind).waveAngle, TOLERANCE);
    }
}

TEST_F(BlockGeneratorTest, ARecycledBlockWithTheSameNumberKeepsItsMaterial) {
    Build(6);
    // Easy blocks of 0 x live: every draw is 1 or 2, whatever the count, and an even
    // pool gives block 0 the number it already shows.
    Tune(0, 0.0f, 100.0f, 0.0f);
    ASSERT_EQ(Number(0), 1);
    Changer(0).Material(yellow);  // wrong for a 1 at a count of 4
    SetHolderY(DISTANCE + 15.5f);
    Step();
    ASSERT_NEAR(blocks[0]->transform().position().y, DISTANCE * 7.0f, TOLERANCE);
    ASSERT_EQ(Number(0), 1);
    EXPECT_EQ(BandOf(0), Band::Yellow);

    // A changed number is repainted at once: 4 at a count of 4 is red.
    Tune(0, 0.0f);
    Changer(1).Material(green);
    SetHolderY(2.0f * DISTANCE + 15.5f);
    Step();
    ASSERT_EQ(Number(1), 4);
    EXPECT_EQ(BandOf(1), Band::Red);

    // The next full repaint corrects the stale one.
    live->onPlayerLiveCountChanged.Invoke(4);
    Step();
    EXPECT_EQ(BandOf(0), Band::Green);
}

// ---- re-roll at game over ----

TEST_F(BlockGeneratorTest, GameOverRerollsTheLineTheRearmostFourTwice) {
    Build(30);
    // Live 0 after game over: maxHp 10, minHp 9, so the numbers run 9, 8, 9, ...
    Tune(1, 1000.0f);
    GameObject& moved = *blocks[5];
    moved.transform().SetPosition(Vector3(-1.0f, DISTANCE * 6.0f, 0.0f));
    Hide(moved);
    for (int i = 0; i < 30; ++i) ASSERT_LT(Number(i), 8);

    // One 0.02 s wait per frame, so frame j finishes block j.
    constexpr float WAIT_STEP = 0.02f;
    const double start = scene.time.time;
    state->currentState(GameState::State::GameOver);
    for (int j = 0; j < 30; ++j) {
        SCOPED_TRACE(j);
        EXPECT_TRUE(Number(j) == 9 || Number(j) == 8) << Number(j);
        if (j > 0) {
            EXPECT_NE(Number(j), Number(j - 1));
        }
        if (j + 1 < 30) {
            EXPECT_LT(Number(j + 1), 8);
        }
        if (j == 5) {
            EXPECT_TRUE(AllShown(moved));
            EXPECT_NEAR(moved.transform().position().x, 0.0f, TOLERANCE);
        }
        if (j + 1 < 30) scene.Step(WAIT_STEP);
    }
    // The second pass draws for a count of 20 (set quietly): 29, 28, ...
    head->SetScore(20);
    for (int j = 0; j < 4; ++j) scene.Step(WAIT_STEP);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Number(i) == 29 || Number(i) == 28) << i << ": " << Number(i);
        EXPECT_EQ(BandOf(i), Band::Green) << i;  // not repainted yet
    }
    EXPECT_TRUE(Number(4) == 9 || Number(4) == 8);
    scene.Step(WAIT_STEP);  // the 34th wait ends: the repaint
    EXPECT_NEAR(scene.time.time - start, 34 * 0.02, 1e-5);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(BandOf(i), i < 4 ? Band::Red : Band::Green) << i;

    // Turned twice is back where it started; once is half a turn away.
    StepFor(1.0f);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(blocks[static_cast<std::size_t>(i)]->GetComponent<TurnOverBlock>()->_isRotated, i >= 4) << i;
    }
    // The line stays where it was.
    for (int i = 0; i < 30; ++i) {
        EXPECT_NEAR(blocks[static_cast<std::size_t>(i)]->transform().position().y, DISTANCE * static_cast<float>(i + 1),
                    TOLERANCE);
    }
}

// ---- steady state ----

TEST_F(BlockGeneratorTest, SteadyFramesAllocateNothing) {
    Build(30);
    Tune(6, 50.0f);
    generator->NoiseProbability(20.0f);
    generator->NoiseRangePercent(50.0f);
    std::vector<GameObject*> line;
    line.reserve(30);
    auto frame = [&](int j) {
        SetHolderY(DISTANCE * static_cast<float>(j));
        if (j % 7 == 0) live->onPlayerLiveCountChanged.Invoke(head->GetScore());
        Step();
        generator->GetBlocks(line);
    };
    for (int j = 0; j < 60; ++j) frame(j);
    state->currentState(GameState::State::GameOver);  // warms the re-roll up
    StepFor(1.5f);

    created.reserve(created.size() + 200);  // the test's own record must not grow in the count
    const std::size_t before = created.size();
    {
        AllocationCounter counter;
        for (int j = 60; j < 180; ++j) frame(j);
        state->currentState(GameState::State::GameOver);
        StepFor(1.5f);
        EXPECT_EQ(counter.count(), 0);
    }
    EXPECT_GT(created.size(), before + 60);  // it did recycle
}

// ---- Destroyer ----

class DestroyerTest : public SceneFixture {
protected:
    void SetUp() override {
        pickup = &scene.CreateGameObject("Pickup");
        pickup->AddComponent<CircleCollider2D>().radius = 0.5f;
        destroyer = &pickup->AddComponent<Destroyer>();
        destroyer->tags = {"Player", "Shield"};
        mesh = &pickup->AddComponent<MeshRenderer>();
        GameObject& label = scene.CreateGameObject("Label", &pickup->transform());
        text = &label.AddComponent<TextMesh>();
        sprite = &label.AddComponent<SpriteRenderer>();

        other = &scene.CreateGameObject("Other");
        other->tag = "Obstacle";
        other->transform().localPosition = Vector3(10.0f, 0.0f, 0.0f);
        other->AddComponent<CircleCollider2D>().radius = 0.5f;
        scene.Load();
        Step();
    }
    bool Shown(bool shown) const {
        return mesh->enabled() == shown && text->enabled() == shown && sprite->enabled() == shown &&
               pickup->GetComponent<Collider2D>()->enabled() == shown;
    }
    void Touch(const char* tag) {
        other->tag = tag;
        other->transform().SetPosition(Vector3(0.0f, 0.0f, 0.0f));
        Step();
        other->transform().SetPosition(Vector3(10.0f, 0.0f, 0.0f));
        Step();
    }

    GameObject* pickup = nullptr;
    GameObject* other = nullptr;
    Destroyer* destroyer = nullptr;
    MeshRenderer* mesh = nullptr;
    TextMesh* text = nullptr;
    SpriteRenderer* sprite = nullptr;
};

TEST_F(DestroyerTest, HidesOnlyForItsTagsAndResetShowsAgain) {
    Touch("Obstacle");
    EXPECT_TRUE(Shown(true));
    Touch("Shield");
    EXPECT_TRUE(Shown(false));
    destroyer->Reset();
    EXPECT_TRUE(Shown(true));
    Touch("Player");
    EXPECT_TRUE(Shown(false));
}

TEST_F(DestroyerTest, NoTagsNeverHides) {
    destroyer->tags.clear();
    Touch("Player");
    EXPECT_TRUE(Shown(true));
}

}  // namespace
