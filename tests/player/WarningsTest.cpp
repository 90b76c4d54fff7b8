/*
 * Checks two reactions to the state of a run: a warning view shown while the head is too low, and
 * obstacles that fade out when the game is lost. Both fixtures build a small scene around a real
 * GameState and drive it through state changes, then step frames to let per-frame work happen.
 * Some effects are asserted right after the state change, before a step, because they must take
 * place inside the notification itself. The fading obstacles share one material, so what one of
 * them does to the alpha shows on the other as well.
 */
#include <gtest/gtest.h>

#include <memory>

#include "flow/GameState.h"
#include "platform/BoxCollider2D.h"
#include "platform/CircleCollider2D.h"
#include "platform/GameObject.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "player/FadeOutOnGameOver.h"
#include "player/PlayerNearToLoseWarning.h"
#include "support/SceneFixture.h"

namespace {

// Counts how often its object comes up and goes down.
class ActivationSpy : public Component {
public:
    // Counting matters because activeSelf alone cannot tell a view shown once from one switched on
    // again in every frame.
    int shown = 0, hidden = 0;
    void OnEnable() override { ++shown; }
    void OnDisable() override { ++hidden; }
};

class NearToLoseWarningTest : public SceneFixture {
protected:
    static constexpr float LINE_Y = 10.0f;
    static constexpr float OFFSET_Y = 0.5f;

    // The view is inactive before the spy is attached, so setting up does not count as a showing.
    // The state is left at Idle and the head starts above the line; each test picks its own state
    // and height.
    void SetUp() override {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        head = &scene.CreateGameObject("Player");
        head->tag = "Player";
        view = &scene.CreateGameObject("WarningView");
        view->transform().localPosition = Vector3(0.0f, LINE_Y, 0.0f);
        view->SetActive(false);
        spy = &view->AddComponent<ActivationSpy>();
        warning = &scene.CreateGameObject("Warning").AddComponent<PlayerNearToLoseWarning>();
        warning->player = head;
        warning->warningView = view;
        warning->gameState = state;
        warning->offsetY = OFFSET_Y;
        HeadAt(LINE_Y + 2.0f);
        scene.Load();
        Step();
    }
    void HeadAt(float y) { head->transform().localPosition = Vector3(0.0f, y, 0.0f); }

    GameState* state = nullptr;
    GameObject* head = nullptr;
    GameObject* view = nullptr;
    ActivationSpy* spy = nullptr;
    PlayerNearToLoseWarning* warning = nullptr;
};

// The compared height is the head's y plus offsetY. At 9.6 + 0.5 = 10.1 the head is still over the
// line at 10, at 9.4 + 0.5 = 9.9 it is below. Sinking further to 7 must not show the view a second
// time.
TEST_F(NearToLoseWarningTest, ShownOnceBelowTheLineAndHiddenOnceBack) {
    state->currentState(GameState::State::InGame);
    HeadAt(LINE_Y - 0.4f);  // below the marker, but the offset lifts it over
    Step(5);
    EXPECT_FALSE(view->activeSelf());

    HeadAt(LINE_Y - 0.6f);
    Step(10);
    HeadAt(LINE_Y - 3.0f);
    Step(10);
    EXPECT_TRUE(view->activeSelf());
    EXPECT_TRUE(warning->isWarningShown());
    EXPECT_EQ(spy->shown, 1);

    HeadAt(LINE_Y + 1.0f);
    Step(10);
    EXPECT_FALSE(view->activeSelf());
    EXPECT_FALSE(warning->isWarningShown());
    EXPECT_EQ(spy->shown, 1);
    EXPECT_EQ(spy->hidden, 1);
}

// The head is already below the line when the run starts, so the height must be checked afresh
// each frame in game, not just when the line is crossed.
TEST_F(NearToLoseWarningTest, OnlyWatchedInGame) {
    HeadAt(LINE_Y - 3.0f);
    Step(5);  // still Idle
    EXPECT_FALSE(view->activeSelf());
    state->currentState(GameState::State::InGame);
    Step();
    EXPECT_TRUE(view->activeSelf());
}

TEST_F(NearToLoseWarningTest, HiddenAtGameOverAndStaysHidden) {
    state->currentState(GameState::State::InGame);
    HeadAt(LINE_Y - 3.0f);
    Step();
    ASSERT_TRUE(view->activeSelf());

    state->currentState(GameState::State::GameOver);
    // No step in between: hiding happens within the state change. The head stays below the line,
    // so the ten frames that follow would bring the view back if the height were still watched.
    EXPECT_FALSE(view->activeSelf());
    EXPECT_FALSE(warning->isWarningShown());
    Step(10);
    EXPECT_FALSE(view->activeSelf()) << "not watched after the run";
    EXPECT_EQ(spy->hidden, 1);
}

TEST_F(NearToLoseWarningTest, LeavesTheGameStateWhenDestroyed) {
    scene.Destroy(warning->gameObject());
    // Lets the destruction take effect before the event is inspected. A handler left behind would
    // then be called on a component that is gone.
    Step();
    EXPECT_FALSE(state->OnGameOverEvent.HasListeners());
    state->currentState(GameState::State::GameOver);
}

// Two obstacles sharing one material, each with a mesh, a sprite and colliders on the
// root and on a child, as the obstacle pool makes them.
class FadeOutOnGameOverTest : public SceneFixture {
protected:
    static constexpr float FADE = 0.5f;

    void SetUp() override {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        material = std::make_shared<Material>(Color{0.8f, 0.2f, 0.1f, 1.0f});
        for (int i = 0; i < 2; ++i) obstacles[i] = &Obstacle(static_cast<float>(i) * 4.0f);
        scene.Load();
        Step();
    }

    // Builds one obstacle with two colliders, one on the root and one on the child, so a search
    // limited to the root would miss half of them. The material is passed in as a shared pointer,
    // not copied.
    GameObject& Obstacle(float x) {
        GameObject& o = scene.CreateGameObject("Obstacle");
        o.transform().localPosition = Vector3(x, 0.0f, 0.0f);
        o.AddComponent<BoxCollider2D>();
        o.AddComponent<FadeOutOnGameOver>().fadeDuration = FADE;
        GameObject& body = scene.CreateGameObject("Body", &o.transform());
        body.AddComponent<MeshRenderer>(PrimitiveType::Cube, material);
        body.AddComponent<CircleCollider2D>();
        body.AddComponent<SpriteRenderer>();
        return o;
    }
    static int CollidersInWorld(GameObject& o) {
        std::vector<Collider2D*> colliders;
        // Passing true includes inactive objects, so the count also works on an obstacle that is
        // switched off; its colliders are then judged by isInWorld.
        o.GetComponentsInChildren(colliders, true);
        int n = 0;
        for (Collider2D* c : colliders) n += c->isInWorld() ? 1 : 0;
        return n;
    }
    // Inactive children must be included here too, since the sprite is fetched and dereferenced
    // after the fade has deactivated the obstacle.
    static SpriteRenderer& Sprite(GameObject& o) { return *o.GetComponentInChildren<SpriteRenderer>(true); }
    static FadeOutOnGameOver& Fader(GameObject& o) { return *o.GetComponent<FadeOutOnGameOver>(); }

    GameState* state = nullptr;
    std::shared_ptr<Material> material;
    GameObject* obstacles[2] = {};
};

TEST_F(FadeOutOnGameOverTest, DeathAnnouncedTurnsOffCollidersFadesAndDeactivates) {
    ASSERT_EQ(CollidersInWorld(*obstacles[0]), 2);
    // Colliders and sprites go at once, without a frame passing, so a dying obstacle can no longer
    // be hit while its mesh is still fading.
    state->RequestGameOver();
    for (GameObject* o : obstacles) {
        EXPECT_EQ(CollidersInWorld(*o), 0);
        EXPECT_FALSE(Sprite(*o).enabled());
    }

    StepFor(FADE * 0.5f);
    // The wide bounds just require the fade to be under way at half time; they do not fix its
    // curve.
    EXPECT_GT(material->color.a, 0.05f);
    EXPECT_LT(material->color.a, 0.95f);
    EXPECT_TRUE(obstacles[0]->activeSelf()) << "not before the fade ends";

    // The extra 0.05 s absorbs frame rounding, so the last fade frame and the deactivation have
    // both happened.
    StepFor(FADE * 0.5f + 0.05f);
    EXPECT_NEAR(material->color.a, 0.0f, 1e-5f);
    EXPECT_NEAR(material->color.r, 0.8f, 1e-6f) << "only the alpha fades";
    for (GameObject* o : obstacles) EXPECT_FALSE(o->activeSelf());
}

// Reset works on the deactivated obstacle: alpha returns to 1 and the sprite goes off, while the
// colliders are back in the world once the obstacle is active again.
TEST_F(FadeOutOnGameOverTest, ResetReadiesTheObstacleForReuse) {
    state->RequestGameOver();
    StepFor(FADE + 0.1f);
    ASSERT_FALSE(obstacles[0]->activeSelf());
    Sprite(*obstacles[0]).SetEnabled(true);  // whatever its last use left on

    Fader(*obstacles[0]).Reset();
    EXPECT_NEAR(material->color.a, 1.0f, 1e-6f);
    EXPECT_NEAR(material->color.g, 0.2f, 1e-6f) << "the colour is kept";
    EXPECT_FALSE(Sprite(*obstacles[0]).enabled());
    obstacles[0]->SetActive(true);
    EXPECT_EQ(CollidersInWorld(*obstacles[0]), 2);
}

// Reused (Reset, then switched on, as the pool does) while the shared material is still
// fading: the dying obstacles finish at once and the reused one stays visible.
TEST_F(FadeOutOnGameOverTest, ResetDuringTheFadeLeavesTheReusedObstacleVisible) {
    state->RequestGameOver();
    StepFor(FADE * 0.5f);
    Fader(*obstacles[0]).Reset();
    obstacles[0]->SetActive(true);
    EXPECT_FALSE(obstacles[1]->activeSelf()) << "the other fade is finished, not left running";
    // Longer than a full fade of 0.5 s, so a fade still running on either obstacle would have
    // ended by now and hidden the reused one or pulled the shared alpha to 0.
    StepFor(FADE + 0.1f);
    EXPECT_TRUE(obstacles[0]->activeSelf());
    EXPECT_EQ(CollidersInWorld(*obstacles[0]), 2);
    EXPECT_NEAR(material->color.a, 1.0f, 1e-6f) << "no fade left to hide it";
}

// Being inactive at the moment of the announcement is what exempts an obstacle. Colliders and
// sprite are the evidence; the shared material would prove nothing, since obstacle 0 is in play
// and fades it.
TEST_F(FadeOutOnGameOverTest, PooledObstacleOutOfPlayIsLeftAlone) {
    obstacles[1]->SetActive(false);
    state->RequestGameOver();
    obstacles[1]->SetActive(true);
    EXPECT_EQ(CollidersInWorld(*obstacles[1]), 2);
    EXPECT_TRUE(Sprite(*obstacles[1]).enabled());
}

}  // namespace
