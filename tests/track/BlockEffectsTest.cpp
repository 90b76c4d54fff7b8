// Block explosions and combos, the glow behind an explosion, and the background's
// colour. Destructions are raised through the wave's onBlockDestroy at chosen scaled
// times, on blocks made from the game's block template.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "flow/ScoreSystem.h"
#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "scene/TrackTemplates.h"
#include "support/SceneFixture.h"
#include "support/TakenRecorder.h"
#include "track/BackgroundColor.h"
#include "track/BlockParticleManager.h"
#include "track/ParticleBgAnimator.h"
#include "track/StringWave.h"

namespace {

// Offsets on two axes: the explosion is expected at this plus the block's position, so a manager
// that overwrote the template's own offset would fail the position check.
const Vector3 TEMPLATE_POSITION{0.0f, 0.5f, -1.0f};
// All three parts are non-zero, so a half turn about z shows in the result: it becomes (-0.7,
// -0.2, 0.1).
const Vector3 BG_LOCAL{0.7f, 0.2f, 0.1f};
constexpr float BG_ALPHA = 0.6f;
constexpr float FADE = 0.3f;
constexpr float SPARK_LIFETIME = 0.5f;
const Color BLOCK_COLOR{0.2f, 0.4f, 0.8f, 1.0f};

// Degrees between two rotations. q and -q are the same rotation, hence the absolute value; the cap
// at 1 keeps rounding from handing acos a value outside its range, which would give NaN.
float Angle(const Quaternion& a, const Quaternion& b) {
    const float d = std::min(1.0f, std::fabs(glm::dot(a, b)));
    return 2.0f * std::acos(d) * math::RAD2DEG;
}

// An explosion as the scene's templates make one: sparks at the root, a glow child "Bg".
Template Explosion(std::vector<ObjectPool::Lease>& made) {
    // Holds the list by reference, so the list must outlive every hand-out of the pool made from
    // this template.
    return [&made](GameObject& root) {
        root.name = "Explosion";
        root.transform().localPosition = TEMPLATE_POSITION;
        auto& sparks = root.AddComponent<ParticleSystem>();
        sparks.burstCount = 8;
        sparks.startLifetime = SPARK_LIFETIME;
        sparks.playOnAwake = true;
        GameObject& bg = root.scene().CreateGameObject("Bg", &root.transform());
        bg.transform().localPosition = BG_LOCAL;
        bg.AddComponent<SpriteRenderer>().color = Color{1.0f, 1.0f, 1.0f, BG_ALPHA};
        bg.AddComponent<ParticleBgAnimator>().fadeDuration = FADE;
        root.AddComponent<TakenRecorder>().taken = &made;
    };
}

class BlockParticleManagerTest : public SceneFixture {
protected:
    void SetUp() override {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        wave = &gm.AddComponent<StringWave>();
        scores = &gm.AddComponent<ScoreSystem>();
        manager = &gm.AddComponent<BlockParticleManager>();
        // The two templates record into separate lists, so the list that grew tells which kind of
        // explosion was chosen.
        manager->destroyParticleTemplate = Explosion(explosions);
        manager->comboBlockParticleTemplate = Explosion(combos);
        manager->comboTrasholdInSeconds = 0.5f;
        GameObject& player = scene.CreateGameObject("Player");
        player.tag = "Player";
        player.AddComponent<ScoreComponent>();
        manager->playerLiveCalculator = &player.AddComponent<PlayerLiveCalculator>();
        scene.Load();
        Step();
    }

    GameObject& Block(float x) {
        BlockLook look;
        look.material = std::make_shared<Material>(BLOCK_COLOR);
        GameObject& b = scene.Instantiate(MakeBlockTemplate(look));
        b.transform().SetPosition(Vector3(x, 30.0f, 0.0f));
        return b;
    }
    // A destruction at scaled game time t.
    void DestroyAt(double t, GameObject& block) {
        // Sets the clock directly instead of stepping to t, so gaps between destructions are exact
        // and no frame runs in between. Callers check results straight after Invoke, so the
        // listeners must do their work within the call.
        scene.time.time = t;
        wave->onBlockDestroy.Invoke(block);
    }

    StringWave* wave = nullptr;
    ScoreSystem* scores = nullptr;
    BlockParticleManager* manager = nullptr;
    std::vector<ObjectPool::Lease> explosions, combos;  // every one handed out, oldest first
};

// Each combo earns its own count: 0.4 s after the first block the count is 1 (1 point), 0.3 s
// later it is 2 (1 + 2 = 3 points). A gap over 0.5 s resets the count but keeps the points. 12.0,
// 12.5 and 0.5 are exact in binary, so the last row really tests equality.
TEST_F(BlockParticleManagerTest, DestructionsWithinTheThresholdCountAsCombosAndEarnPoints) {
    struct Row {
        double t;
        int combo;
        int points;  // level points so far
        bool comboExplosion;
    };
    const Row rows[] = {
        {10.0, 0, 0, false},
        {10.4, 1, 1, true},
        {10.7, 2, 3, true},
        {11.3, 0, 3, false},  // 0.6 s later: the count starts again, no points
        {12.0, 0, 3, false},
        {12.5, 1, 4, true},   // exactly the threshold still counts
    };
    std::size_t combosSoFar = 0, explosionsSoFar = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.t);
        DestroyAt(r.t, Block(1.0f));
        EXPECT_EQ(manager->ComboCount(), r.combo);
        EXPECT_EQ(scores->GetScore(), r.points);
        (r.comboExplosion ? combosSoFar : explosionsSoFar) += 1;
        // Both totals are checked on every row, so a combo that also set off a plain explosion
        // would fail.
        EXPECT_EQ(combos.size(), combosSoFar);
        EXPECT_EQ(explosions.size(), explosionsSoFar);
    }
}

TEST_F(BlockParticleManagerTest, TheExplosionLeansTheWayTheBlockWasPushedAndTheBlockIsHidden) {
    struct Side {
        float x;
        bool rotated;
        float glowAngle;
    };
    double t = 10.0;
    for (const Side& side : {Side{-1.2f, false, 10.0f}, Side{0.0f, true, -10.0f}, Side{1.2f, true, -10.0f}}) {
        SCOPED_TRACE(side.x);
        GameObject& block = Block(side.x);
        // Well past the 0.5 s combo threshold, so each side gets a plain explosion and the combo
        // list stays out of it.
        t += 5.0;
        DestroyAt(t, block);
        ASSERT_FALSE(explosions.empty());
        // A copy of the lease, which turns false when this use ends; the checks after the fade
        // rely on that.
        ObjectPool::Lease explosion = explosions.back();
        GameObject& root = *explosion.Get();
        const Vector3 p = block.transform().position();
        EXPECT_NEAR(glm::length(root.transform().position() - (TEMPLATE_POSITION + p)), 0.0f, 1e-5f);
        // A block at x = 0 counts with the right-hand side. Quaternion takes w first, so (1, 0, 0,
        // 0) is no turn.
        const Quaternion turn = side.rotated ? math::AngleAxis(-180.0f, Vector3(0, 0, 1)) : Quaternion(1, 0, 0, 0);
        EXPECT_NEAR(Angle(root.transform().rotation(), turn), 0.0f, 0.01f);
        EXPECT_EQ(root.GetComponent<ParticleSystem>()->startColor, BLOCK_COLOR);

        Transform& bg = *root.transform().Find("Bg");
        const Vector3 bgWorld = root.transform().position() + turn * BG_LOCAL;
        // The glow sits at x = 0 wherever the block was. Left as a plain child it would be at 1.2
        // - 0.7 = 0.5 for the right-hand block; only its y and z follow the turned offset.
        EXPECT_NEAR(bg.position().x, 0.0f, 1e-5f);
        EXPECT_NEAR(bg.position().y, bgWorld.y, 1e-5f);
        EXPECT_NEAR(bg.position().z, bgWorld.z, 1e-5f);
        // Copied before any frame runs, as the fade will change alpha. The glow takes the block's
        // red, green and blue but keeps its own alpha of 0.6.
        const Color tint = bg.gameObject().GetComponent<SpriteRenderer>()->color;
        EXPECT_EQ(tint, (Color{BLOCK_COLOR.r, BLOCK_COLOR.g, BLOCK_COLOR.b, BG_ALPHA}));
        EXPECT_FLOAT_EQ(bg.gameObject().GetComponent<ParticleBgAnimator>()->rotateZAngle, side.glowAngle);

        // Hidden, not destroyed: the line brings it back when it recycles it.
        std::vector<MeshRenderer*> meshes;
        std::vector<TextMesh*> texts;
        block.GetComponentsInChildren(meshes);
        block.GetComponentsInChildren(texts);
        // Without this the loop below would pass on a block with no meshes. Texts may be absent,
        // so they have no such check.
        ASSERT_FALSE(meshes.empty());
        for (auto* m : meshes) EXPECT_FALSE(m->enabled());
        for (auto* text : texts) EXPECT_FALSE(text->enabled());
        EXPECT_FALSE(block.GetComponent<Collider2D>()->enabled());
        EXPECT_TRUE(block.activeSelf());

        // The glow fades, grows and turns over its fade; the explosion goes once its
        // last spark can have died.
        StepFor(FADE + 0.05f);
        EXPECT_NEAR(bg.gameObject().GetComponent<SpriteRenderer>()->color.a, 0.0f, 1e-5f);
        EXPECT_NEAR(bg.localScale.x, 1.2f, 1e-5f);
        // Compared in local space, because the root's half turn would be part of the world
        // rotation.
        EXPECT_NEAR(Angle(bg.localRotation, math::Euler(0.0f, 0.0f, side.glowAngle)), 0.0f, 0.01f);
        EXPECT_TRUE(explosion) << "sparks still flying";
        // 21 frames have run and 15 more follow, 0.6 s in all against a spark lifetime of 0.5 s.
        StepFor(SPARK_LIFETIME - FADE + 0.05f);
        EXPECT_FALSE(explosion);
    }
}

TEST_F(BlockParticleManagerTest, StopsListeningWhenDestroyed) {
    scene.Destroy(*manager);
    // Gives the scene a frame to complete the removal before the event is raised. The wave stays
    // on the same object, so the event itself still works.
    Step();
    DestroyAt(20.0, Block(1.0f));
    // This is the first destruction in the scene, so a manager still listening would add a plain
    // explosion here.
    EXPECT_TRUE(explosions.empty());
}

// ------------------------------------------------------------------------ background

class BackgroundColorTest : public SceneFixture {
protected:
    // Leaves scene.Load() to the caller, so a test can seed the random generator before the first
    // change. Black is in neither test's list, so an untouched sprite can be told from a changed
    // one.
    BackgroundColor& Make(std::vector<Color> colors) {
        GameObject& o = scene.CreateGameObject("Background");
        sprite = &o.AddComponent<SpriteRenderer>();
        sprite->color = Color::Black();
        auto& bg = o.AddComponent<BackgroundColor>();
        bg.spriteRenderer = sprite;
        bg.colors = std::move(colors);
        return bg;
    }
    SpriteRenderer* sprite = nullptr;
};

TEST_F(BackgroundColorTest, EachChangeTweensToARandomColourOfTheList) {
    const std::vector<Color> colors = {Color::Red(), Color::Green(), Color{0, 0, 1, 1}, Color::White()};
    BackgroundColor& bg = Make(colors);
    scene.random.Seed(7);
    // A twin of the scene's generator: with the same seed and the same Range calls it predicts
    // each pick. This holds only while nothing else in the scene draws from scene.random.
    Random same(7);
    scene.Load();
    Step();  // the first change, when first active
    const Color first = colors[static_cast<std::size_t>(same.Range(0, 4))];
    StepFor(0.55f);
    EXPECT_EQ(sprite->color, first);
    bg.ChangeBackgroundColor();
    const Color second = colors[static_cast<std::size_t>(same.Range(0, 4))];
    Step(3);
    // The same colour can be drawn twice running; the sprite then already shows it and there is no
    // tween to see.
    if (!(second == first)) {
        EXPECT_FALSE(sprite->color == second) << "tweened, not set";
    }
    StepFor(0.55f);
    EXPECT_EQ(sprite->color, second);
}

TEST_F(BackgroundColorTest, AnEmptyListLeavesTheBackgroundAlone) {
    BackgroundColor& bg = Make({});
    scene.Load();
    Step();
    bg.ChangeBackgroundColor();
    // Longer than the 0.55 s in which the other test expects a change to finish, so a tween
    // started by mistake would show.
    StepFor(0.6f);
    EXPECT_EQ(sprite->color, Color::Black());
}

}  // namespace
