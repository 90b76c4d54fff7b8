/*
 * Checks how the head's live count changes, using a hand-built scene and no real track. Each test
 * adds what it needs to the half-built scene, then loads it, because components and collectibles
 * have to be there before the first frame. Two things then drive the count: a collectible moved
 * onto the head is found by the collision step, while a block hit is raised directly on the wave's
 * event. Results are read in three places: the number itself, the text on the display, which lags
 * behind it, and the journals that the fixture's subscriptions fill. The last suite covers number
 * displays that are not on the head.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/GameState.h"
#include "flow/ScoreSystem.h"
#include "platform/BoxCollider2D.h"
#include "platform/CircleCollider2D.h"
#include "platform/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TextMesh.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "progression/AbstractChallengeProgress.h"
#include "progression/GuideManager.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"
#include "track/ArmorComponent.h"
#include "track/AutoBreakerComponent.h"
#include "track/CollectibleBusrt.h"
#include "track/StringWave.h"
#include "ui/SecondChanceManager.h"
#include "ui/TextGroupUpdater.h"

namespace {

// Twenty units from the head at the origin, far beyond the reach of the colliders here: a
// collectible touches at 0.5 + 0.4 = 0.9, and the finish line reaches 3 to each side.
const Vector3 FAR_AWAY{20.0f, 0.0f, 0.0f};

// A game manager, and a head with its number display, collider and live count, as the
// game scene builds them.
class PlayerLiveCalculatorTest : public SceneFixture {
protected:
    // Builds the scene but does not load it, so a test can still add templates, power-ups or
    // colliders that have to be present at the start.
    void SetUp() override {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        wave = &gm.AddComponent<StringWave>();
        scores = &gm.AddComponent<ScoreSystem>();
        state->OnRequestGameOverEvent.Subscribe([this] { ++requests; });

        player = &scene.CreateGameObject("Player");
        player->tag = "Player";
        live = &player->AddComponent<PlayerLiveCalculator>();
        display = &player->AddComponent<TextGroupUpdater>();
        head = &player->AddComponent<ScoreComponent>();
        head->_textGroupUpdater = display;
        player->AddComponent<CircleCollider2D>().radius = 0.5f;
        display->mainTextMesh = &scene.CreateGameObject("Number", &player->transform()).AddComponent<TextMesh>();
        display->shadowTextMesh = &scene.CreateGameObject("Shadow", &player->transform()).AddComponent<TextMesh>();

        // The journals subscribe before the scene loads, so the count announced at the start is
        // recorded too.
        live->onPlayerLiveCountChanged.Subscribe([this](int n) { counts.push_back(n); });
        live->PlayerLiveUpdatedByBlockEvent.Subscribe([this](int n) { blockCounts.push_back(n); });
        live->PlayerNearToLoseLiveCountEvent.Subscribe([this] { ++nearToLose; });
        live->GameScoreChangedEvent.Subscribe([this](int n) { levelScores.push_back(n); });
        live->CollectibleCollectedEvent.Subscribe([this](Vector3, int c) { collected.push_back(c); });
        live->PlayerReachedFinishLineEvent.Subscribe([this] { ++finishLines; });
    }

    // The journals die before the base's scene; unload while they are still there.
    void TearDown() override { scene.Unload(); }

    // Loads, lets the start count settle on the display and forgets the start's events.
    void LoadAndSettle() {
        // 0.6 s outlasts the half-second count on the display, so it rests on 4 afterwards. Only
        // counts is emptied: the start announces itself there alone, and the other journals are
        // still empty.
        scene.Load();
        StepFor(0.6f);
        counts.clear();
    }

    GameObject& Numbered(const char* name, const char* tag, int number, const Vector3& at) {
        GameObject& o = scene.CreateGameObject(name);
        o.tag = tag;
        o.transform().localPosition = at;
        o.AddComponent<ScoreComponent>().SetScore(number);
        return o;
    }
    // Has to be created before loading in tests that eat it, and its default place keeps it from
    // touching the head while the start count settles.
    GameObject& Collectible(int number, const Vector3& at = FAR_AWAY) {
        GameObject& o = Numbered("Collectible", "Collectible", number, at);
        o.AddComponent<CircleCollider2D>().radius = 0.4f;
        return o;
    }
    // Starts far away and is moved onto the head, as the track moves it.
    void Eat(GameObject& collectible) {
        // The move alone does nothing; the contact is found in the step that follows, so the
        // results can be read as soon as this returns.
        collectible.transform().SetPosition(player->transform().position());
        Step();
    }
    // Goes around collision: the block has no collider and stands five units up, and only the
    // number it carries matters. The count has changed by the time this returns, with no step
    // needed.
    void HitBlock(int number) {
        GameObject& block = Numbered("Block", "Block", number, Vector3(0.0f, 5.0f, 0.0f));
        wave->onBlockDestroy.Invoke(block);
    }
    // The text on the display, which can differ from head->GetScore() for half a second after a
    // change.
    const std::string& Shown() const { return display->GetText(); }

    // The scene owns all of these objects. The pointers end with it, or earlier when a test
    // destroys the player.
    GameState* state = nullptr;
    StringWave* wave = nullptr;
    ScoreSystem* scores = nullptr;
    GameObject* player = nullptr;
    PlayerLiveCalculator* live = nullptr;
    TextGroupUpdater* display = nullptr;
    ScoreComponent* head = nullptr;

    // Filled in the order the events arrive, so comparing a whole vector checks the values, their
    // order and that nothing extra was raised.
    std::vector<int> counts, blockCounts, levelScores, collected;
    int requests = 0, nearToLose = 0, finishLines = 0;
};

// The count is right after one frame, but the text is read only after the display has had time to
// count up to it.
TEST_F(PlayerLiveCalculatorTest, StartSetsFourAndAnnouncesIt) {
    scene.Load();
    Step();
    EXPECT_EQ(head->GetScore(), 4);
    EXPECT_EQ(counts, (std::vector<int>{4}));
    StepFor(0.6f);
    EXPECT_EQ(Shown(), "4");
    EXPECT_EQ(display->shadowTextMesh->text, "4") << "the shadow shows the same number";
}

// expectedLevelScore starts from 10: the 5 eaten makes 15 while the target is open, and leaves 10
// once it has been reached.
struct CollectibleCase {
    const char* name;
    bool levelTargetReached;
    int expectedLevelScore;
};

class PlayerLiveCalculatorCollectibleTest : public PlayerLiveCalculatorTest,
                                            public ::testing::WithParamInterface<CollectibleCase> {};

TEST_P(PlayerLiveCalculatorCollectibleTest, ContactAddsTheNumberAndCountsTowardsTheLevelUntilItsTarget) {
    const CollectibleCase& c = GetParam();
    GameObject& ball = Collectible(5);
    LoadAndSettle();
    // Set after loading and to a value other than zero, so that 15 proves the number was added and
    // not just stored.
    scores->_currentLevelScore = 10;
    live->isLevelUpScoreAlreadyChecked = c.levelTargetReached;

    Eat(ball);
    EXPECT_EQ(head->GetScore(), 9) << "the snake grows either way";
    EXPECT_EQ(counts, (std::vector<int>{9}));
    EXPECT_EQ(scores->_currentLevelScore, c.expectedLevelScore);
    if (c.levelTargetReached) {
        EXPECT_TRUE(levelScores.empty());
        EXPECT_TRUE(collected.empty());
    } else {
        EXPECT_EQ(levelScores, (std::vector<int>{15}));
        EXPECT_EQ(collected, (std::vector<int>{5}));
        EXPECT_EQ(scene.settings().GetInt(ScoreSystem::bestCollectedHpInLevelKey, 0), 15);
    }
    // The collectible is still on the head for ten more frames. Counting each frame of contact
    // would give 14 after the first of them.
    Step(10);
    EXPECT_EQ(head->GetScore(), 9) << "a lasting contact counts once";
}

// The last argument names each case after its name field, which must therefore be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Level, PlayerLiveCalculatorCollectibleTest,
                         ::testing::Values(CollectibleCase{"TargetOpen", false, 15}, CollectibleCase{"TargetReached", true, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerLiveCalculatorTest, CollectibleBurstsIntoABallInTheSkinsLookAndSparksInItsColour) {
    auto templateMaterial = std::make_shared<Material>(Color::White());
    // The template holds its own share of the material, so the test can later compare both the
    // pointer and the texture with what the burst ball wears.
    live->collectibleBurstBallTemplate = [templateMaterial](GameObject& root) {
        root.name = "BurstBall";
        root.AddComponent<CollectibleBusrt>();
        root.AddComponent<MeshRenderer>(PrimitiveType::Sphere, templateMaterial);
    };
    live->collectibleBurstParticleTemplate = [](GameObject& root) {
        root.name = "BurstSparks";
        root.AddComponent<ParticleSystem>();
    };
    scene.CreateGameObject("Guides").AddComponent<GuideManager>();
    GameObject& ball = Collectible(2);
    GameObject& mesh = scene.CreateGameObject("Mesh", &ball.transform());
    // The angle sits on the child and not on the collectible, so finding 30 degrees on the burst
    // shows which transform was read.
    mesh.transform().SetLocalEulerAngles(Vector3(0.0f, 0.0f, 30.0f));
    LoadAndSettle();

    ChallengeItem skin;
    skin.material = std::make_shared<Material>(Color::White());
    skin.material->mainTexture = Texture::Solid(Color{1.0f, 0.0f, 0.0f, 1.0f});
    skin.collectibleTextColor = Color{0.2f, 0.4f, 0.6f, 1.0f};
    // Raised after loading, when the head is already listening, and before the contact, so the
    // burst has a skin to take its look from.
    AbstractChallengeProgress::OnSelectSkin.Invoke(skin);

    const Vector3 at = player->transform().position();
    Eat(ball);

    // Found by the name its template gave it, which also proves that the template ran.
    GameObject* burst = scene.Find("BurstBall");
    ASSERT_NE(burst, nullptr);
    const Vector3 p = burst->transform().position();
    EXPECT_NEAR(p.x, at.x, 1e-4f);
    // The ball appears half a unit below the head, while the sparks further down appear at the
    // head's own height.
    EXPECT_NEAR(p.y, at.y - 0.5f, 1e-4f);
    EXPECT_NEAR(burst->transform().eulerAngles().z, 30.0f, 1e-3f) << "turned like the collectible's first child";
    const MeshRenderer* r = burst->GetComponent<MeshRenderer>();
    EXPECT_NE(r->sharedMaterial, templateMaterial) << "the ball wears its own copy";
    EXPECT_EQ(r->sharedMaterial->mainTexture, skin.material->mainTexture);
    // Writing the skin's texture into the shared material would change every later ball made from
    // the template.
    EXPECT_EQ(templateMaterial->mainTexture, nullptr) << "the template's material is untouched";

    GameObject* sparks = scene.Find("BurstSparks");
    ASSERT_NE(sparks, nullptr);
    EXPECT_NEAR(sparks->transform().position().y, at.y, 1e-4f);
    const Color c = sparks->GetComponent<ParticleSystem>()->startColor;
    EXPECT_NEAR(c.r, 0.2f, 1e-6f);
    EXPECT_NEAR(c.g, 0.4f, 1e-6f);
    EXPECT_NEAR(c.b, 0.6f, 1e-6f);
}

// The expected results of one hit on a head at 4. A count of 1 raises the near-to-lose event,
// while 3 does not and neither does a death at 0.
struct BlockCase {
    const char* name;
    int block;
    int expectedCount;
    bool death;
    bool nearToLose;
};

class PlayerLiveCalculatorBlockTest : public PlayerLiveCalculatorTest, public ::testing::WithParamInterface<BlockCase> {};

// A block of 3 leaves 4 - 3 = 1. Blocks of 4 and 7 both leave 0, so the count stops at zero and
// does not go on to -3.
TEST_P(PlayerLiveCalculatorBlockTest, BlockAtFourSubtractsItsNumberAndKillsAtTheCount) {
    const BlockCase& c = GetParam();
    LoadAndSettle();
    // Static, so it outlives the scene; it is set here so that a death visibly clears it whatever
    // an earlier test left behind.
    SecondChanceManager::isPlayerOutsideCameraView = true;

    HitBlock(c.block);
    EXPECT_EQ(head->GetScore(), c.expectedCount);
    EXPECT_EQ(blockCounts, (std::vector<int>{c.expectedCount}));
    EXPECT_EQ(counts, (std::vector<int>{c.expectedCount}));
    EXPECT_EQ(nearToLose, c.nearToLose ? 1 : 0);
    EXPECT_EQ(requests, c.death ? 1 : 0);
    if (c.death) {
        EXPECT_FALSE(SecondChanceManager::isPlayerOutsideCameraView) << "a block kill is not a camera kill";
    }
    EXPECT_TRUE(state->IsGameIdle()) << "requesting does not change the state";
}

INSTANTIATE_TEST_SUITE_P(Blocks, PlayerLiveCalculatorBlockTest,
                         ::testing::Values(BlockCase{"One", 1, 3, false, false}, BlockCase{"Three", 3, 1, false, true},
                                           BlockCase{"EqualKills", 4, 0, true, false},
                                           BlockCase{"Larger", 7, 0, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerLiveCalculatorTest, ABlockAfterGameOverSetsZeroWithoutAnotherRequest) {
    LoadAndSettle();
    HitBlock(4);
    EXPECT_EQ(requests, 1);
    // Moved on by hand, since the request alone leaves the state as it was.
    state->currentState(GameState::State::GameOver);

    HitBlock(2);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(head->GetScore(), 0);
    // The second hit is still announced, with 0 again; only the request for game over is held
    // back.
    EXPECT_EQ(blockCounts, (std::vector<int>{0, 0}));
}

struct PowerUpCase {
    const char* name;
    bool armor;
};

class PlayerLiveCalculatorPowerUpTest : public PlayerLiveCalculatorTest,
                                        public ::testing::WithParamInterface<PowerUpCase> {};

// A block of 10 would kill a head at 4, so an unchanged count can only come from the power-up. The
// empty journals show that no event repeats the old number either.
TEST_P(PlayerLiveCalculatorPowerUpTest, BlocksCostNothingWhileItLasts) {
    if (GetParam().armor) {
        player->AddComponent<ArmorComponent>();
    } else {
        player->AddComponent<AutoBreakerComponent>();
    }
    LoadAndSettle();

    HitBlock(10);
    EXPECT_EQ(head->GetScore(), 4);
    EXPECT_TRUE(counts.empty());
    EXPECT_TRUE(blockCounts.empty());
    EXPECT_EQ(requests, 0);
}

INSTANTIATE_TEST_SUITE_P(PowerUps, PlayerLiveCalculatorPowerUpTest,
                         ::testing::Values(PowerUpCase{"Armor", true}, PowerUpCase{"AutoBreaker", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerLiveCalculatorTest, FinishLineReportsOnce) {
    GameObject& line = scene.CreateGameObject("FinishLine");
    line.tag = "FinishLine";
    line.transform().localPosition = FAR_AWAY;
    auto& lineCollider = line.AddComponent<BoxCollider2D>();
    lineCollider.size = Vector2(6.0f, 0.3f);
    LoadAndSettle();

    // The second pass crosses the head just like the first, but the collider was switched off by
    // then, so nothing is reported.
    for (int pass = 0; pass < 2; ++pass) {
        line.transform().SetPosition(player->transform().position());
        Step(3);
        line.transform().SetPosition(FAR_AWAY);
        Step(3);
    }
    EXPECT_EQ(finishLines, 1);
    EXPECT_FALSE(lineCollider.enabled());
    EXPECT_TRUE(counts.empty()) << "the line is not a collectible";
}

TEST_F(PlayerLiveCalculatorTest, HeadDisplayCountsToTheNewNumberOverHalfASecond) {
    GameObject& ball = Collectible(5);
    LoadAndSettle();
    ASSERT_EQ(Shown(), "4");

    Eat(ball);
    // Read before any further frames run, while the text is still on its way from 4.
    EXPECT_EQ(head->GetScore(), 9) << "the number itself changes at once";
    std::vector<int> seen;
    // 36 frames are 0.6 s, a little longer than the count, so the last sample is the resting
    // value.
    for (int frame = 0; frame < 36; ++frame) {
        Step();
        seen.push_back(std::stoi(Shown()));
    }
    EXPECT_EQ(seen.back(), 9);
    int intermediate = 0;
    for (int v : seen) {
        EXPECT_GE(v, 4);
        EXPECT_LE(v, 9);
        // Strictly between the ends, so a display that jumps from 4 straight to 9 scores zero
        // here.
        if (v > 4 && v < 9) ++intermediate;
    }
    EXPECT_GE(intermediate, 3) << "counted up, not jumped";
    // 0.5 s: within a frame or two of the 30th frame, not much sooner.
    int firstNine = -1;
    // Counts frames from one, to match the limits below. It stays at -1 if 9 never shows, and then
    // the lower limit fails.
    for (int i = 0; i < static_cast<int>(seen.size()); ++i) {
        if (seen[i] == 9) {
            firstNine = i + 1;
            break;
        }
    }
    EXPECT_GE(firstNine, 20);
    EXPECT_LE(firstNine, 32);
}

// The second change arrives while the first is still being shown. The final text must be the last
// number, with no leftover count writing over it.
TEST_F(PlayerLiveCalculatorTest, QuickChangesOnTheHeadDoNotFightAndEndOnTheLast) {
    LoadAndSettle();
    HitBlock(3);  // 4 -> 1
    Step(5);
    const int midway = std::stoi(Shown());
    EXPECT_LT(midway, 4);
    HitBlock(-5);  // 1 -> 6; a negative block stands in for any second change
    // Two live counts would write to the same text in turn, one heading for 1 and the other for 6.
    EXPECT_EQ(scene.tweens.activeTweenCount(), 1) << "the first count is stopped";
    Step();
    Step();
    EXPECT_LE(std::stoi(Shown()), 6);
    StepFor(0.6f);
    EXPECT_EQ(Shown(), "6");
}

TEST_F(PlayerLiveCalculatorTest, HeadDisplayWithoutANumberCountsFromTheLastWrittenValue) {
    LoadAndSettle();
    // There is no number in this text to start counting from. What is checked is that the count
    // still ends on 7, not which values it passes through.
    display->SetText("x");  // a display that shows anything else
    head->SetScore(7);
    StepFor(0.6f);
    EXPECT_EQ(Shown(), "7");
    EXPECT_EQ(head->GetScore(), 7);
}

TEST_F(PlayerLiveCalculatorTest, HeadGoneWhileCountingAndSkinEventAfterwardsAreHarmless) {
    LoadAndSettle();
    // Compared with itself and not with a fixed number, because the event belongs to the class and
    // may have other listeners.
    const std::size_t before = AbstractChallengeProgress::OnSelectSkin.ListenerCount();
    HitBlock(2);
    // Three frames into a half-second count, so the display is destroyed with its tween still
    // running.
    Step(3);
    scene.Destroy(*player);
    Step();
    // Runs past the time at which the count would have ended, so a tween that outlived the display
    // would show itself here.
    StepFor(0.6f);
    EXPECT_EQ(AbstractChallengeProgress::OnSelectSkin.ListenerCount(), before - 1) << "the class-wide event is left";
    EXPECT_FALSE(wave->onBlockDestroy.HasListeners());
    // A listener left on this event would be called on a destroyed component.
    AbstractChallengeProgress::OnSelectSkin.Invoke(ChallengeItem{});
}

TEST_F(PlayerLiveCalculatorTest, BlockHitsAndTheHeadsCountAllocateNothing) {
    // A block of -1 adds one per hit. It is made once and reused because HitBlock creates a new
    // object each time, which would itself allocate.
    GameObject& block = Numbered("Block", "Block", -1, Vector3(0.0f, 5.0f, 0.0f));  // grows the count
    LoadAndSettle();
    // Room for every entry in advance, so that the journals do not allocate while the counter is
    // watching.
    counts.reserve(64);
    blockCounts.reserve(64);
    wave->onBlockDestroy.Invoke(block);  // the tween pools are made on first use
    Step();

    AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        // A hit every three frames lands well inside the half-second count, so each one also
        // interrupts the count before it.
        wave->onBlockDestroy.Invoke(block);
        Step(3);
    }
    StepFor(0.6f);
    EXPECT_EQ(counter.count(), 0);
    // 4 at the start, one warm-up hit and ten counted ones: 4 + 1 + 10 = 15.
    EXPECT_EQ(Shown(), "15");
}

// Blocks and collectibles show their number at once.
struct PlainDisplayCase {
    const char* name;
    bool textGroup;
};

class ScoreComponentPlainTest : public SceneFixture, public ::testing::WithParamInterface<PlainDisplayCase> {};

TEST_P(ScoreComponentPlainTest, NonPlayerShowsTheNumberAtOnce) {
    GameObject& block = scene.CreateGameObject("Block");
    block.tag = "Block";
    auto& score = block.AddComponent<ScoreComponent>();
    GameObject& label = scene.CreateGameObject("Label", &block.transform());
    auto& text = label.AddComponent<TextMesh>();
    // With a group, the component is handed its display. Without one, the label is only a child of
    // the block, and the number must still reach it.
    if (GetParam().textGroup) {
        auto& group = block.AddComponent<TextGroupUpdater>();
        group.mainTextMesh = &text;
        score._textGroupUpdater = &group;
    }
    scene.Load();
    Step();

    score.SetScore(12);
    EXPECT_EQ(score.GetScore(), 12);
    // No frame runs between setting the number and reading the text, and the missing tween shows
    // that nothing is left to count, unlike on the head.
    EXPECT_EQ(text.text, "12");
    EXPECT_EQ(scene.tweens.activeTweenCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Displays, ScoreComponentPlainTest,
                         ::testing::Values(PlainDisplayCase{"TextGroup", true}, PlainDisplayCase{"ChildText", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
