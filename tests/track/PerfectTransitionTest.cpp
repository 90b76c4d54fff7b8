// The perfect-transition check on a straight lane change from x = 2 to x = -2 that
// climbs 3 units, so the curve parameter is linear and the change crosses the block
// line (x = 0) at p = 0.5. Small hand-placed colliders stand at chosen sample points;
// the wave tests run against a real block line (blocks every 3 units from y = 3).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "flow/GameState.h"
#include "platform/CircleCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "player/HermitianCurve.h"
#include "player/PlayerController.h"
#include "player/ScoreComponent.h"
#include "scene/TrackTemplates.h"
#include "track/BlockGenerator.h"
#include "track/HitBlock.h"
#include "track/PerfectTransitionHandler.h"
#include "track/PerfectWave.h"
#include "track/TurnOverBlock.h"

namespace {

constexpr float STEP = 1.0f / 60.0f;
constexpr float PERIOD = 0.3f;
constexpr std::array<float, 4> SAMPLES{0.3541929f, 0.5005737f, 0.4357821f, 0.5639842f};
const Vector2 CHORD{-4.0f, 3.0f};
const Vector3 CAMERA_LOCAL{0.0f, -1.0f, 0.5f};
const Vector3 CAMERA_EULER{10.0f, 0.0f, 0.0f};
constexpr float HOLDER_Z = -20.0f;
constexpr float PARTICLE_Z = -1.5f;
constexpr float BLOCK_SPACING = 3.0f;  // the line's default
// Starts whose four samples and middle point fall into the gap above the block at y.
Vector3 StartAbove(float blockY) { return {2.0f, blockY + 0.1f, 0.0f}; }

Vector3 PointAt(const Vector3& start, float p) { return start + Vector3(CHORD * p, 0.0f); }

float Angle(const Quaternion& a, const Quaternion& b) {
    const float d = std::min(1.0f, std::fabs(glm::dot(a, b)));
    return 2.0f * std::acos(d) * math::RAD2DEG;
}
const Quaternion HALF_TURN = math::AngleAxis(180.0f, Vector3(0, 1, 0));
const Quaternion NO_TURN{1, 0, 0, 0};

// Calls the handler as the head controller does: in Update, on every frame of the
// change while the elapsed scaled time is at most the period.
class SwitchDriver : public Component {
public:
    PerfectTransitionHandler* handler = nullptr;
    HermitianCurve* curve = nullptr;
    Vector3 start{0.0f};
    float elapsed = -1.0f;  // no change running

    void Begin(const Vector3& from) {
        handler->ResetPerfectTransition();
        start = from;
        elapsed = 0.0f;
    }
    bool running() const { return elapsed >= 0.0f; }
    void Update() override {
        if (elapsed < 0.0f) return;
        elapsed += scene().time.deltaTime;
        if (elapsed <= PERIOD) {
            handler->HandlePerfectTransition(*curve, start, elapsed / PERIOD, PERIOD);
        } else {
            elapsed = -1.0f;
        }
    }
};

// A game manager with the perfect wave (and, on request, the block line), a head with
// the handler and one straight curve, and a camera holder with its main camera.
struct Rig {
    explicit Rig(bool withLine) {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        gm.AddComponent<GameState>();
        player = &scene.CreateGameObject("Player");
        player->tag = "Player";
        player->transform().localPosition = StartAbove(6.0f);
        // Left alone by a broken scene (no speed model): only its isLeft is read here.
        controller = &player->AddComponent<PlayerController>();
        player->AddComponent<ScoreComponent>();
        handler = &player->AddComponent<PerfectTransitionHandler>();
        curve = &player->AddComponent<HermitianCurve>();
        curve->point2 = CHORD;
        curve->direction1 = curve->direction2 = CHORD;
        driver = &player->AddComponent<SwitchDriver>();
        driver->handler = handler;
        driver->curve = curve;

        if (withLine) {
            generator = &gm.AddComponent<BlockGenerator>();
            generator->player = player;
            generator->initialBlockCount = 8;
            generator->block = MakeBlockTemplate(BlockLook{});
        }
        wave = &gm.AddComponent<PerfectWave>();
        wave->playerController = controller;
        wave->perfectWaveParticleCount = 3;
        wave->score = 5;
        wave->blockFrictionParticle = [this](GameObject& root) {
            root.name = "Friction";
            root.transform().localPosition = Vector3(0.0f, 0.0f, PARTICLE_Z);
            root.AddComponent<ParticleSystem>().burstCount = 4;
            particles.push_back(&root);
        };
        wave->onPerfectWave.Subscribe([this](Vector3 point, int score) {
            waves.push_back(point);
            scores.push_back(score);
            timeScaleAtWave = scene.time.timeScale;
            timeAtWave = scene.time.time;
            unscaledTimeAtWave = scene.time.unscaledTime;
        });

        GameObject& holder = scene.CreateGameObject("CameraHolder");
        holder.transform().localPosition = {0.0f, 0.0f, HOLDER_Z};
        camera = &scene.CreateGameObject("Main Camera", &holder.transform());
        camera->tag = "MainCamera";
        camera->AddComponent<Camera>();
        camera->transform().localPosition = CAMERA_LOCAL;
        camera->transform().SetLocalEulerAngles(CAMERA_EULER);

        scene.Load();
        // Starts, the line's first paint, and the Starts of the blocks it made.
        scene.Step(STEP);
        scene.Step(STEP);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            scene.Step(STEP);
            minTimeScale = std::min(minTimeScale, scene.time.timeScale);
        }
    }
    // Steps until the slow motion and the camera's return are over (bounded).
    void Settle() {
        for (int i = 0; i < 600 && (driver->running() || scene.tweens.activeTweenCount() > 0); ++i) Step();
    }

    GameObject& Marker(const Vector3& at, const char* tag) {
        GameObject& o = scene.CreateGameObject("Marker");
        o.tag = tag;
        o.transform().SetPosition(at);
        o.AddComponent<CircleCollider2D>().radius = 0.05f;
        o.AddComponent<HitBlock>().onBlockHit.Subscribe([this](float, GameObject& b, bool) { fired.push_back(&b); });
        return o;
    }

    void Blocks(std::vector<GameObject*>& out) const { generator->GetBlocks(out); }
    // The line's block standing at y.
    GameObject* BlockAt(float y) const {
        std::vector<GameObject*> blocks;
        Blocks(blocks);
        for (GameObject* b : blocks) {
            if (std::fabs(b->transform().position().y - y) < 1e-3f) return b;
        }
        return nullptr;
    }
    static MeshRenderer& View(GameObject& block) {
        return *block.transform().GetChild(0)->GetChild(1)->gameObject().GetComponent<MeshRenderer>();
    }

    Scene scene;
    GameObject* player = nullptr;
    GameObject* camera = nullptr;
    PlayerController* controller = nullptr;
    PerfectTransitionHandler* handler = nullptr;
    HermitianCurve* curve = nullptr;
    SwitchDriver* driver = nullptr;
    BlockGenerator* generator = nullptr;
    PerfectWave* wave = nullptr;
    std::vector<GameObject*> particles;
    std::vector<GameObject*> fired;
    std::vector<Vector3> waves;
    std::vector<int> scores;
    float timeScaleAtWave = -1.0f;
    double timeAtWave = 0.0, unscaledTimeAtWave = 0.0;
    float minTimeScale = 1.0f;
};

void ExpectCameraAtRest(const Rig& rig) {
    const Transform& cam = rig.camera->transform();
    EXPECT_NEAR(glm::length(cam.localPosition - CAMERA_LOCAL), 0.0f, 1e-4f);
    EXPECT_NEAR(Angle(cam.localRotation, math::Euler(CAMERA_EULER)), 0.0f, 0.05f);
}

// --------------------------------------------------------------------- the fast test

struct SampleCase {
    const char* name;
    std::vector<int> blocks;  // sample indices with a collider tagged "Block"
    std::vector<int> others;  // sample indices with a collider tagged otherwise
    int armed;                // sample expected to arm; -1 for a perfect transition
};

TEST(PerfectTransitionTest, TheFirstTouchingSampleInTableOrderArmsItsBlock) {
    const std::vector<SampleCase> cases = {
        {"nothing in the way", {}, {}, -1},
        {"first sample", {0}, {}, 0},
        {"second entry before the third", {1, 2}, {}, 1},
        {"third when the second is free", {2, 3}, {}, 2},
        {"last sample", {3}, {}, 3},
        {"other tags neither hit nor spoil", {3}, {0, 1}, 3},
        {"only other tags", {}, {1}, -1},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const SampleCase& k = cases[c];
        SCOPED_TRACE(k.name);
        auto rig = std::make_unique<Rig>(false);
        const Vector3 start = StartAbove(100.0f);
        std::array<GameObject*, 4> at{};
        for (int i : k.blocks) at[static_cast<std::size_t>(i)] = &rig->Marker(PointAt(start, SAMPLES[i]), "Block");
        for (int i : k.others) at[static_cast<std::size_t>(i)] = &rig->Marker(PointAt(start, SAMPLES[i]), "Collectible");
        // The markers are triggers: the test must see them whatever the switch was.
        rig->scene.physics.queriesHitTriggers = c % 2 == 0;

        rig->handler->HandlePerfectTransition(*rig->curve, start, 0.0f, PERIOD);
        EXPECT_FALSE(rig->scene.physics.queriesHitTriggers) << "left off after the test";
        EXPECT_EQ(rig->handler->isPerfectTransition(), k.armed < 0);
        if (k.armed < 0) {
            EXPECT_EQ(rig->handler->GetBlockHitCurveParam(), std::numeric_limits<float>::infinity());
        } else {
            EXPECT_FLOAT_EQ(rig->handler->GetBlockHitCurveParam(), SAMPLES[static_cast<std::size_t>(k.armed)]);
        }
        rig->handler->HandlePerfectTransition(*rig->curve, start, 1.0f, PERIOD);
        if (k.armed < 0) {
            EXPECT_TRUE(rig->fired.empty());
        } else {
            ASSERT_EQ(rig->fired.size(), 1u) << "only the armed block is hit";
            EXPECT_EQ(rig->fired[0], at[static_cast<std::size_t>(k.armed)]);
        }
    }
}

TEST(PerfectTransitionTest, FiresAtTheHitParameterOnceAndKeepsAnUnreachedHitForTheNextChange) {
    Rig rig(false);
    const Vector3 start = StartAbove(100.0f);
    GameObject& block = rig.Marker(PointAt(start, SAMPLES[3]), "Block");
    const float hitAt = SAMPLES[3];

    rig.handler->HandlePerfectTransition(*rig.curve, start, 0.1f, PERIOD);
    rig.handler->HandlePerfectTransition(*rig.curve, start, std::nextafter(hitAt, 0.0f), PERIOD);
    EXPECT_TRUE(rig.fired.empty());
    rig.handler->HandlePerfectTransition(*rig.curve, start, hitAt, PERIOD);
    ASSERT_EQ(rig.fired.size(), 1u);
    EXPECT_EQ(rig.handler->GetBlockHitCurveParam(), std::numeric_limits<float>::infinity());
    rig.handler->HandlePerfectTransition(*rig.curve, start, 0.9f, PERIOD);
    rig.handler->HandlePerfectTransition(*rig.curve, start, 1.0f, PERIOD);
    EXPECT_EQ(rig.fired.size(), 1u) << "one hit per arming";

    // A change that ends before its hit point leaves the block armed; the next change
    // (a perfect one here: the block has gone) fires it at the same parameter.
    rig.handler->ResetPerfectTransition();
    rig.handler->HandlePerfectTransition(*rig.curve, start, 0.2f, PERIOD);
    rig.handler->HandlePerfectTransition(*rig.curve, start, 0.5f, PERIOD);
    block.transform().SetPosition(Vector3(50.0f, 0.0f, 0.0f));
    rig.handler->ResetPerfectTransition();
    rig.handler->HandlePerfectTransition(*rig.curve, start, 0.5f, PERIOD);
    EXPECT_TRUE(rig.handler->isPerfectTransition());
    EXPECT_EQ(rig.fired.size(), 1u);
    rig.handler->HandlePerfectTransition(*rig.curve, start, 0.6f, PERIOD);
    EXPECT_EQ(rig.fired.size(), 2u);
}

TEST(PerfectTransitionTest, SimulationTestsEveryStepUpToTheEndInclusive) {
    Rig rig(false);
    const Vector3 start = StartAbove(100.0f);
    rig.Marker(PointAt(start, 0.6f), "Block");
    rig.handler->SimulatePerfectTransition(0.3f, 0.6f, 0.1f, *rig.curve, start);
    EXPECT_FALSE(rig.handler->isPerfectTransition());
    EXPECT_NEAR(rig.handler->GetBlockHitCurveParam(), 0.6f, 1e-5f);
    EXPECT_FALSE(rig.scene.physics.queriesHitTriggers);
    // A step that cannot advance tests the start alone instead of hanging.
    Rig other(false);
    other.handler->SimulatePerfectTransition(0.3f, 0.6f, 0.0f, *other.curve, start);
    EXPECT_TRUE(other.handler->isPerfectTransition());
}

// ------------------------------------------------------------- slow motion and camera

TEST(PerfectTransitionTest, APerfectChangeSlowsTimeMovesTheCameraInAndRestoresBoth) {
    Rig rig(true);
    const Vector3 start = StartAbove(6.0f);
    // The head stands at the start: d = head - camera, taken when the change begins.
    const Vector3 d = rig.player->transform().position() - rig.camera->transform().position();
    rig.driver->Begin(start);
    const double begun = rig.scene.time.time, begunUnscaled = rig.scene.time.unscaledTime;
    Vector3 deepest{0.0f};
    Quaternion deepestRotation{1, 0, 0, 0};
    for (int i = 0; i < 600 && rig.waves.empty(); ++i) rig.Step();
    ASSERT_EQ(rig.waves.size(), 1u);
    EXPECT_TRUE(rig.handler->isPerfectTransition());
    EXPECT_NEAR(rig.timeScaleAtWave, 0.18f, 1e-6f) << "the wave comes at the deepest point";
    EXPECT_NEAR(glm::length(rig.waves[0] - PointAt(start, 0.4f)), 0.0f, 1e-4f);
    EXPECT_EQ(rig.scores[0], 5);
    // The slow-down runs on scaled time: a nominal 0.38 x 0.3 s (plus the frame before
    // a tween moves), which the slow motion stretches in real time.
    EXPECT_NEAR(rig.timeAtWave - begun, 0.114, 0.02);
    EXPECT_GT(rig.unscaledTimeAtWave - begunUnscaled, 2.0 * (rig.timeAtWave - begun));
    // The camera's move ends in the same frame as the slow-down.
    deepest = rig.camera->transform().localPosition;
    deepestRotation = rig.camera->transform().localRotation;
    EXPECT_NEAR(glm::length(deepest - (CAMERA_LOCAL + Vector3(0.0f, d.y * 0.5f, d.z * 0.05f))), 0.0f, 1e-4f);
    EXPECT_NEAR(Angle(deepestRotation, math::Euler(-15.0f, 0.0f, 0.0f)), 0.0f, 0.05f);

    rig.Settle();
    EXPECT_NEAR(rig.minTimeScale, 0.18f, 1e-6f);
    EXPECT_FLOAT_EQ(rig.scene.time.timeScale, 1.0f);
    ExpectCameraAtRest(rig);
    EXPECT_EQ(rig.waves.size(), 1u);
    EXPECT_TRUE(rig.fired.empty());
}

TEST(PerfectTransitionTest, ACameraMoveBegunOnTheWayBackStillReturnsToTheRestPose) {
    Rig rig(true);
    rig.driver->Begin(StartAbove(6.0f));
    for (int i = 0; i < 600 && rig.waves.empty(); ++i) rig.Step();
    rig.Step(3);  // the camera is now on its way back
    ASSERT_GT(glm::length(rig.camera->transform().localPosition - CAMERA_LOCAL), 0.5f);
    rig.driver->Begin(StartAbove(9.0f));
    rig.Settle();
    EXPECT_EQ(rig.waves.size(), 2u);
    EXPECT_FLOAT_EQ(rig.scene.time.timeScale, 1.0f);
    ExpectCameraAtRest(rig);
}

// ----------------------------------------------------------------------- the wave

TEST(PerfectTransitionTest, GapSearchTakesTheFirstPairHoldingThePointElseBesideTheNearest) {
    Scene scene;
    std::vector<GameObject*> blocks;
    for (float y : {3.0f, 6.0f, 9.0f, 12.0f}) {
        GameObject& b = scene.CreateGameObject("b");
        b.transform().localPosition = {0.0f, y, 0.0f};
        blocks.push_back(&b);
    }
    struct Case {
        float y;
        int index;
    };
    const Case cases[] = {
        {7.5f, 1}, {6.0f, 0},   // exactly on a block: the pair behind it comes first
        {3.0f, 0}, {12.0f, 2},  // the ends of the line
        {1.0f, 3},              // behind the line: nearest is 0, so the wrapping pair (3, 0)
        {20.0f, 2},             // beyond it: nearest is 3, so the pair (2, 3)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PerfectWave::GetNeighbourBlocksStartIndex(blocks, Vector3(0.4f, c.y, 0.0f)), c.index) << "y " << c.y;
    }
}

TEST(PerfectTransitionTest, TwoPerfectChangesTurnFourDoorsAndShareAParticle) {
    Rig rig(true);
    const float ys[] = {6.0f, 9.0f, 12.0f, 15.0f};
    const Color colors[] = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}, Color{1, 1, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(rig.BlockAt(ys[i]), nullptr) << "the block line is not built yet";
        Rig::View(*rig.BlockAt(ys[i])).sharedMaterial = std::make_shared<Material>(colors[i]);
    }
    ASSERT_EQ(rig.particles.size(), 3u);
    for (GameObject* p : rig.particles) EXPECT_FALSE(p->activeSelf());

    rig.controller->isLeft = true;
    rig.driver->Begin(StartAbove(6.0f));
    rig.Settle();
    ASSERT_EQ(rig.waves.size(), 1u);
    EXPECT_TRUE(rig.particles[0]->activeSelf());
    EXPECT_TRUE(rig.particles[1]->activeSelf());
    EXPECT_FALSE(rig.particles[2]->activeSelf());
    for (int i = 0; i < 2; ++i) {
        const Transform& t = rig.particles[static_cast<std::size_t>(i)]->transform();
        EXPECT_NEAR(glm::length(t.position() - Vector3(0.0f, 6.0f, PARTICLE_Z)), 0.0f, 1e-4f);
        EXPECT_NEAR(Angle(t.rotation(), math::AngleAxis(180.0f, Vector3(0, 0, 1))), 0.0f, 0.05f);
    }
    EXPECT_EQ(rig.particles[0]->GetComponent<ParticleSystem>()->startColor, colors[0]);
    EXPECT_EQ(rig.particles[1]->GetComponent<ParticleSystem>()->startColor, colors[1]);

    rig.controller->isLeft = false;
    rig.driver->Begin(StartAbove(12.0f));
    rig.Settle();
    ASSERT_EQ(rig.waves.size(), 2u);
    // The second wave starts with the first one's second particle.
    const Transform& shared = rig.particles[1]->transform();
    EXPECT_NEAR(glm::length(shared.position() - Vector3(0.0f, 12.0f, PARTICLE_Z)), 0.0f, 1e-4f);
    EXPECT_NEAR(Angle(shared.rotation(), NO_TURN), 0.0f, 0.05f);
    EXPECT_TRUE(rig.particles[2]->activeSelf());
    EXPECT_EQ(rig.particles[1]->GetComponent<ParticleSystem>()->startColor, colors[2]);
    EXPECT_EQ(rig.particles[2]->GetComponent<ParticleSystem>()->startColor, colors[3]);
    EXPECT_GT(rig.particles[1]->GetComponent<ParticleSystem>()->particleCount(), 0);

    // Each of the four doors made half a turn (either way) and shows its number in front.
    for (float y : ys) {
        GameObject& b = *rig.BlockAt(y);
        EXPECT_NEAR(Angle(b.transform().rotation(), HALF_TURN), 0.0f, 0.05f) << "block at " << y;
        const Transform& number = *b.transform().GetChild(0)->GetChild(0);
        EXPECT_LT(number.position().z, b.transform().position().z) << "block at " << y;
    }
    for (float y : {3.0f, 18.0f}) EXPECT_NEAR(Angle(rig.BlockAt(y)->transform().rotation(), NO_TURN), 0.0f, 0.05f);
}

TEST(PerfectTransitionTest, ADoorTurnedAgainMidTurnEndsAFullTurnWithItsNumberInFront) {
    Rig rig(true);
    rig.wave->StartWaveMotion(Vector3(0.0f, 7.5f, 0.0f));  // blocks at 6 and 9
    rig.Step(6);                                           // the first turn is under way
    rig.wave->StartWaveMotion(Vector3(0.0f, 10.5f, 0.0f));  // blocks at 9 and 12
    rig.Settle();
    struct Door {
        float y;
        Quaternion rest;
    };
    for (const Door& d : {Door{6.0f, HALF_TURN}, Door{9.0f, NO_TURN}, Door{12.0f, HALF_TURN}}) {
        GameObject& b = *rig.BlockAt(d.y);
        EXPECT_NEAR(Angle(b.transform().rotation(), d.rest), 0.0f, 0.05f) << "block at " << d.y;
        const Transform& number = *b.transform().GetChild(0)->GetChild(0);
        EXPECT_LT(number.position().z, b.transform().position().z) << "block at " << d.y;
    }
    EXPECT_FALSE(rig.BlockAt(9.0f)->GetComponent<TurnOverBlock>()->_isRotated);
}

}  // namespace
