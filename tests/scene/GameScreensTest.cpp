// The game's screens as the scene builds them: every screen bound to its partners, the
// menu buttons without a screen yet hidden, the tags the score and the head read, and
// the presses that matter landing where they should (the start tap, the HUD and hints
// letting taps through to the snake, the menu toggles, the continue controls).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ads/AdsManager.h"
#include "flow/GameState.h"
#include "flow/LevelProgress.h"
#include "flow/LevelUpViewManager.h"
#include "flow/ResetPlayer.h"
#include "online/FBLoginPopup.h"
#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "progression/GuideManager.h"
#include "scene/GameScene.h"
#include "support/GameSceneRig.h"
#include "support/QuietLog.h"
#include "ui/AnimatingToggle.h"
#include "ui/GameOverPopup.h"
#include "ui/RestartPopup.h"
#include "ui/SecondChanceManager.h"
#include "ui/SecondChancePopup.h"
#include "ui/SessionScorePanel.h"
#include "ui/SoundManager.h"
#include "ui/ToggleButtonSpriteChanger.h"
#include "ui/UIElementGroup.h"
#include "ui/VibrationManager.h"
#include "ui/WaitForBeginPopup.h"

namespace {

// One frame at 60 per second. Frame counts in these tests are sixtieths of a second, so Step(30)
// is half a second of unscaled time; game time moves less than that while the time scale is below
// 1.
constexpr float STEP = 1.0f / 60.0f;

// Gives nullptr both when no object has the name and when the object lacks a T, so a null result
// alone doesn't tell which of the two is missing.
template <typename T>
T* In(Scene& scene, const char* objectName) {
    GameObject* go = scene.Find(objectName, true);
    return go ? go->GetComponent<T>() : nullptr;
}

// Runs the shipped scene one frame in and keeps its main components at hand. The pointers are
// borrowed from the scene, which must stay loaded while a test uses them; gtest makes a new
// fixture, and so a new scene, for each test.
class GameScreensTest : public ::testing::Test {
protected:
    // The order matters: the components are looked up only after the scene has been built, loaded
    // and stepped once. A failed ASSERT here makes gtest skip the test body, so the tests can use
    // player and start without checking them again.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(BuildShippedScene(scene, error)) << error;
        scene.Load();
        Step();
        player = scene.FindWithTag("Player");
        ASSERT_NE(player, nullptr);
        controller = player->GetComponent<PlayerController>();
        reset = player->GetComponent<ResetPlayer>();
        state = scene.FindWithTag("GameManager")->GetComponent<GameState>();
        progress = scene.FindWithTag("LevelProgress")->GetComponent<LevelProgress>();
        // The start screen is the RestartPopup that the controller is bound to; it is taken from
        // that reference, not searched for by name.
        start = controller->restartPopup.Get();
        ASSERT_NE(start, nullptr);
    }

    // Advances frame by frame rather than in one long step, so input, animations and triggers get
    // the same small steps as in play.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Step(STEP);
    }
    // A press and release in the middle of an element, as a finger would.
    void TapOn(const GameObject& element) {
        // The rectangle is read at the moment of the tap, so an element that moves is hit where it
        // is now. With x = 100 and width = 80 the tap lands at 140. The element must have a
        // RectTransform.
        const UiRect r = element.GetComponent<RectTransform>()->screenRect();
        TapAt(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    }
    // Press and release fall in separate frames, so a tap costs two steps and the game moves on by
    // 2/60 s before the caller looks at the result. The tap goes to whatever takes input at that
    // point; nothing is addressed directly.
    void TapAt(float x, float y) {
        scene.input.PushPointerDown(x, y);
        Step();
        scene.input.PushPointerUp(x, y);
        Step();
    }
    // Takes the game from the start screen into a run with a real tap at (270, 480), the middle of
    // a 540 by 960 screen. In all 30 + 2 + 40 = 72 frames pass, 1.2 s.
    void StartRun() {
        Step(30);  // the in-play score's first hide runs out before the run shows it
        TapAt(270, 480);
        // Time for the start screen to finish hiding; tests check that its groups are inactive
        // straight after StartRun.
        Step(40);
        ASSERT_TRUE(state->IsInGame());
    }

    // Declared before the scene, so it is destroyed after it and still stands while the scene is
    // torn down.
    QuietLog quiet;  // statistics go nowhere in tests
    Scene scene;
    GameObject* player = nullptr;
    PlayerController* controller = nullptr;
    ResetPlayer* reset = nullptr;
    GameState* state = nullptr;
    LevelProgress* progress = nullptr;
    RestartPopup* start = nullptr;
};

// The screens that the table reads through are asserted first, since a null one would crash while
// the table is built. The sound and vibration managers are left unchecked because their rows test
// the pointer themselves.
TEST_F(GameScreensTest, EveryScreenIsBoundToItsPartners) {
    auto* over = reset->gameOverPopup.Get();
    ASSERT_NE(over, nullptr);
    auto* second = In<SecondChanceManager>(scene, "SecondChanceManager");
    ASSERT_NE(second, nullptr);
    SecondChancePopup* offer = second->secondChancePopup.Get();
    ASSERT_NE(offer, nullptr);
    auto* panel = In<SessionScorePanel>(scene, "SessionScorePanel");
    ASSERT_NE(panel, nullptr);
    GuideManager* guide = GuideManager::instance;
    ASSERT_NE(guide, nullptr);
    auto* view = scene.FindWithTag("GameManager")->GetComponent<LevelUpViewManager>();
    ASSERT_NE(view, nullptr);
    auto* sound = In<SoundManager>(scene, "SoundManager");
    auto* vibration = In<VibrationManager>(scene, "VibrationManager");

    // Each row holds the name printed on failure and whether the reference was set when the table
    // was built. Rows that go through a second reference test the first one before it: with
    // fBLoginPopup unset, both of its rows read false and nothing is dereferenced.
    const std::vector<std::pair<const char*, bool>> refs = {
        {"progress.levelUpPopup", !!progress->levelUpPopup},
        {"progress.flagObject", !!progress->flagObject},
        {"progress.levelNumberText", !!progress->levelNumberText},
        {"progress.currentLevelText", !!progress->currentLevelText},
        {"progress.nextLevelText", !!progress->nextLevelText},
        {"progress.nextLevelBackgound", !!progress->nextLevelBackgound},
        {"progress.backgroundColor", !!progress->backgroundColor},
        {"progress.playerController", !!progress->playerController},
        {"progress._levelManager", !!progress->_levelManager},
        {"progress._secondChanceManager", !!progress->_secondChanceManager},
        {"progress._gameState", !!progress->_gameState},
        {"start.sessionScoreManager", !!start->sessionScoreManager},
        {"start.bestScore", !!start->bestScore},
        {"start.newBestScoreIcon", !!start->newBestScoreIcon},
        {"start.regularBestScoreIcon", !!start->regularBestScoreIcon},
        {"start.uiElementGroup", !!start->uiElementGroup},
        {"start.menuButtonsGroup", !!start->menuButtonsGroup},
        {"start.tapArea", !!start->tapArea},
        {"reset.restartPopup", !!reset->restartPopup},
        {"panel._uiElementGroup", !!panel->_uiElementGroup},
        {"panel._sessionScoreManager", !!panel->_sessionScoreManager},
        {"panel._regularScoreIcon", !!panel->_regularScoreIcon},
        {"panel._gameState", !!panel->_gameState},
        {"panel._scoreText", !!panel->_scoreText},
        {"over.scoreSystem", !!over->scoreSystem},
        {"over._sessionScoreManager", !!over->_sessionScoreManager},
        {"over._soundManager", !!over->_soundManager},
        {"over._vibrationManager", !!over->_vibrationManager},
        {"over._completedPercente", !!over->_completedPercente},
        {"over._currentScore", !!over->_currentScore},
        {"over._bestScore", !!over->_bestScore},
        {"over._regularBestScoreIcon", !!over->_regularBestScoreIcon},
        {"over._newBestScoreIcon", !!over->_newBestScoreIcon},
        {"over._levelScoreGuide", !!over->_levelScoreGuide},
        {"over.scoreGuideText", !!over->scoreGuideText},
        {"over._explosion", !!over->_explosion},
        {"over.menuButtons", !!over->menuButtons},
        {"over.ratingText", !!over->ratingText},
        {"over.fBLoginPopup", !!over->fBLoginPopup},
        {"over.fBLoginPopup.ratingText", over->fBLoginPopup && over->fBLoginPopup->ratingText},
        {"second.gameState", !!second->gameState},
        {"second.waitForBeginPopup", !!second->waitForBeginPopup},
        {"second.waitForBeginPopup.countDownText", second->waitForBeginPopup && second->waitForBeginPopup->countDownText},
        {"second.playerScoreComponent", !!second->playerScoreComponent},
        {"second.playerController", !!second->playerController},
        {"second.playerLiveCalculator", !!second->playerLiveCalculator},
        {"second.resetPlayer", !!second->resetPlayer},
        {"second._adsManager", !!second->_adsManager},
        {"second.scoreSystem", !!second->scoreSystem},
        {"second.levelManager", !!second->levelManager},
        {"offer.adsManager", !!offer->adsManager},
        {"offer.loadingImage", !!offer->loadingImage},
        {"offer.videoImage", !!offer->videoImage},
        {"offer.buttonImage", !!offer->buttonImage},
        {"offer.uiElementGroup", !!offer->uiElementGroup},
        {"offer.skipBtn", !!offer->skipBtn},
        {"guide.fbGuide", !!guide->fbGuide},
        {"guide.fbRightGuide", !!guide->fbRightGuide},
        {"guide.fbBtn", !!guide->fbBtn},
        {"guide.blockText", !!guide->blockText},
        {"guide.socreText", !!guide->socreText},
        {"guide.blockLight", !!guide->blockLight},
        {"guide.eatText", !!guide->eatText},
        {"guide.eatLight", !!guide->eatLight},
        {"guide.redLineGuide", !!guide->redLineGuide},
        {"guide.line", !!guide->line},
        {"guide.background", !!guide->background},
        {"view._soundManager", !!view->_soundManager},
        {"view._levelManager", !!view->_levelManager},
        {"view._finishLine", !!view->_finishLine},
        {"view._playerLiveCalculator", !!view->_playerLiveCalculator},
        {"view._levelUpParticle", !!view->_levelUpParticle},
        {"sound.soundToggleButton", sound && sound->soundToggleButton},
        {"vibration.vibrationToggleButton", vibration && vibration->vibrationToggleButton},
    };
    // EXPECT and not ASSERT, so one run lists every unbound reference instead of stopping at the
    // first.
    for (const auto& [name, set] : refs) EXPECT_TRUE(set) << name;

    // The offer's object is its panel, and its AdsManager is the scene's named one.
    EXPECT_EQ(second->_adsManager.Get(), In<AdsManager>(scene, "AdsManager"));
    // The game-over screen's component is on the object its group shows and hides.
    EXPECT_EQ(&over->_uiElementGroup->gameObject(), &over->gameObject());
    // The time-scale curves ease from a standstill to full speed.
    EXPECT_NEAR(progress->levelUpFadeIn.Evaluate(1.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(progress->levelUpFadeIn.Evaluate(0.0f), 0.0f, 1e-4f);
    // The fade-out curve rises from 0 to 1 just as the fade-in does; despite its name it must not
    // run downwards.
    EXPECT_NEAR(progress->levelUpFadeOut.Evaluate(0.0f), 0.0f, 1e-4f);
    EXPECT_NEAR(progress->levelUpFadeOut.Evaluate(1.0f), 1.0f, 1e-4f);
}

// Separates what is switched off itself from what is merely out of sight: activeSelf looks at the
// object's own switch, activeInHierarchy also needs every parent to be on.
TEST_F(GameScreensTest, WhatIsNotUpYetIsInactiveAtLoad) {
    GameObject& menu = start->menuButtonsGroup->gameObject();
    for (const char* name : {"LogoutButton", "LoginGuideRight"}) {
        GameObject* button = Under(menu, name);
        ASSERT_NE(button, nullptr) << name;
        // The menu around these buttons is up, so the button's own switch is what has to be off.
        EXPECT_FALSE(button->activeSelf()) << name;
    }
    GameObject* profile = Under(start->gameObject(), "ProfileView");
    ASSERT_NE(profile, nullptr);
    EXPECT_FALSE(profile->activeSelf()) << "nobody is logged in";
    // A fresh installation that is not logged in: the login button with its hint.
    for (const char* name : {"SkinsButton", "LeaderboardButton", "SoundButton", "VibrationButton", "LoginButton", "LoginGuide", "RateUsButton", "PrivacyButton"}) {
        GameObject* toggle = Under(menu, name);
        ASSERT_NE(toggle, nullptr) << name;
        // Asked of the whole hierarchy: a button that is on under a hidden group would not be on
        // the screen.
        EXPECT_TRUE(toggle->activeInHierarchy()) << name;
    }
    GuideManager* guide = GuideManager::instance;
    // Rows that take an object's address need their references bound, which the binding test
    // covers; rows that use Get() may hold null, hence the ASSERT in the loop.
    const std::vector<std::pair<const char*, GameObject*>> hidden = {
        {"game over", &reset->gameOverPopup->gameObject()},
        {"login dialog", &reset->gameOverPopup->fBLoginPopup->gameObject()},
        {"second chance", &In<SecondChanceManager>(scene, "SecondChanceManager")->secondChancePopup->gameObject()},
        {"countdown", &In<SecondChanceManager>(scene, "SecondChanceManager")->waitForBeginPopup->gameObject()},
        {"level-up popup", &progress->levelUpPopup->gameObject()},
        {"finish line", scene.FindWithTag("GameManager")->GetComponent<LevelUpViewManager>()->_finishLine.Get()},
        {"best flag", progress->flagObject.Get()},
        {"hint background", &guide->background->gameObject()},
        {"block hint", guide->blockText.Get()},
        {"eat hint", guide->eatText.Get()},
        {"red-line hint", guide->redLineGuide.Get()},
        {"red-line highlight", guide->line.Get()},
    };
    for (const auto& [what, go] : hidden) {
        ASSERT_NE(go, nullptr) << what;
        // An object hidden through its parent counts as hidden here, so a hint may keep its own
        // switch on as long as something above it is off.
        EXPECT_FALSE(go->activeInHierarchy()) << what;
    }
}

TEST_F(GameScreensTest, TagsAreOnTheObjectsThatAreLookedUpByThem) {
    GameObject& bar = progress->gameObject();
    ASSERT_NE(bar.GetComponent<RectTransform>(), nullptr);
    EXPECT_NE(bar.GetComponent<RectTransform>()->canvas(), nullptr) << "the bar is drawn on the canvas";
    EXPECT_NE(bar.GetComponent<Slider>(), nullptr);
    // The label is compared by address: the object found by the tag must carry the very Label that
    // the progress bar writes to. A second object with the same tag, found first, would fail this
    // even if it showed the same text.
    for (const auto& [tag, label] : {std::pair{"CurrentLevelText", progress->currentLevelText.Get()},
                                     std::pair{"NextLevelText", progress->nextLevelText.Get()}}) {
        GameObject* tagged = scene.FindWithTag(tag);
        ASSERT_NE(tagged, nullptr) << tag;
        EXPECT_EQ(tagged->GetComponent<Label>(), label) << tag;
    }
    // The scene starts on level 1, so the bar runs from 1 to 2.
    EXPECT_EQ(progress->currentLevelText->text(), "1");
    EXPECT_EQ(progress->nextLevelText->text(), "2");

    GameObject* line = scene.FindWithTag("GameManager")->GetComponent<LevelUpViewManager>()->_finishLine.Get();
    ASSERT_NE(line, nullptr);
    // The finish line is inactive at load, so the search is told to include inactive objects. It
    // also looks at the object it starts from, which is why the test checks separately that the
    // collider is not on the line itself.
    Collider2D* trigger = line->GetComponentInChildren<Collider2D>(true);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->gameObject().tag, "FinishLine");
    EXPECT_NE(&trigger->gameObject(), line) << "the collider sits in a child";
    EXPECT_TRUE(trigger->isTrigger);
}

TEST_F(GameScreensTest, TheStartScreenIsUpAtLoadAndTheFirstTapTakesItAway) {
    EXPECT_TRUE(start->isShown());
    EXPECT_TRUE(start->uiElementGroup->gameObject().activeInHierarchy());
    EXPECT_TRUE(start->menuButtonsGroup->gameObject().activeInHierarchy());
    EXPECT_TRUE(state->IsGameIdle());

    // The same groups are looked at before and after the run starts, so the second set of checks
    // shows a change and not a screen that was never up.
    StartRun();
    EXPECT_FALSE(start->isShown());
    EXPECT_FALSE(start->uiElementGroup->gameObject().activeInHierarchy());
    EXPECT_FALSE(start->menuButtonsGroup->gameObject().activeInHierarchy());
    auto* panel = In<SessionScorePanel>(scene, "SessionScorePanel");
    EXPECT_TRUE(panel->_uiElementGroup->gameObject().activeInHierarchy()) << "the run's score is up";
}

// The in-play score is not drawn before a run (no stray "0" over the start screen), and
// a tap in the very first frames, while its first hide still runs, leaves it up.
TEST_F(GameScreensTest, TheScoreIsHiddenAtLoadAndUpAfterAnEarlyTap) {
    auto* panel = In<SessionScorePanel>(scene, "SessionScorePanel");
    ASSERT_NE(panel, nullptr);
    GameObject& shown = panel->_uiElementGroup->gameObject();
    // Must be read before any further step: SetUp has run exactly one frame, and a score that
    // flashed up and then hid would be missed later.
    EXPECT_FALSE(shown.activeInHierarchy()) << "nothing of the score on the first frame";
    // Taps directly instead of calling StartRun, whose first 30 frames would let the hide run out
    // and so skip the case under test.
    TapAt(270, 480);
    ASSERT_TRUE(state->IsInGame());
    // A full second, well past the half second StartRun allows for the first hide, so a hide that
    // still took the score away after the tap would show here.
    Step(60);
    EXPECT_TRUE(shown.activeInHierarchy()) << "the run's score stays up";
    // An active group can still be fully transparent, so being active doesn't prove that the score
    // can be seen.
    EXPECT_FLOAT_EQ(shown.GetComponent<CanvasGroup>()->alpha, 1.0f);
}

// The HUD and the hints lie over the track; a tap on them is still the player's.
TEST_F(GameScreensTest, TapsOverTheHudAndTheHintsReachTheSnake) {
    StartRun();
    int swings = 0;
    // Subscribed after StartRun, so the tap that began the run adds nothing to the count.
    controller->PlayerTransitionStartedEvent.Subscribe([&] { ++swings; });
    TapOn(progress->gameObject());
    // A tap may start a change of lane at once or be left in _tapCount, depending on what the head
    // is doing; either one shows that the bar let it through.
    EXPECT_GE(swings + controller->_tapCount, 1) << "a tap on the progress bar swings the head";

    // Clears the hint's setting so that the block hint can show in this run.
    scene.settings().SetInt(GuideManager::KEY_HIT_BLOCK_GUIDE, 0);
    GameObject* block = scene.Find("block_3", true);
    ASSERT_NE(block, nullptr);
    GuideManager* guide = GuideManager::instance;
    // Reported by hand rather than by steering the snake into the block, so the hint comes up at a
    // known frame.
    guide->OnBlockHit(*block, false);
    ASSERT_TRUE(guide->IsBlockGuideShow);
    // With game time frozen, the tap below also shows that input and the hint's dismissal don't
    // depend on scaled time.
    EXPECT_EQ(scene.time.timeScale, 0.0f);
    Step();
    TapOn(*guide->blockText);
    EXPECT_FALSE(guide->IsBlockGuideShow) << "a tap on the hint dismisses it";
    EXPECT_GT(scene.time.timeScale, 0.0f) << "the game runs on";
    EXPECT_FALSE(guide->blockText->activeSelf());
    EXPECT_FALSE(guide->background->gameObject().activeSelf());
}

// Each toggle is followed from on to off through its three traces: the toggle's state, the stored
// setting and the picture on the button.
TEST_F(GameScreensTest, TheMenuTogglesSwitchTheSettingsAndTheirIcons) {
    struct Case {
        const char* name;
        const char* key;
    };
    for (const Case& c : {Case{"SoundButton", SoundManager::KEY}, Case{"VibrationButton", "IsVibrationOn"}}) {
        SCOPED_TRACE(c.name);
        GameObject* button = Under(start->menuButtonsGroup->gameObject(), c.name);
        ASSERT_NE(button, nullptr);
        auto* toggle = button->GetComponent<AnimatingToggle>();
        auto* picture = button->GetComponent<ToggleButtonSpriteChanger>();
        ASSERT_TRUE(toggle && picture && picture->target);
        EXPECT_TRUE(toggle->isOn());
        EXPECT_EQ(picture->target->sprite, picture->onState);
        TapOn(*button);
        Step(2);
        EXPECT_FALSE(toggle->isOn());
        // The fallback is 1, so reading 0 proves the press stored a value; a key that was never
        // written would read as 1.
        EXPECT_EQ(scene.settings().GetInt(c.key, 1), 0);
        EXPECT_EQ(picture->target->sprite, picture->offState);
        // If both states shared one sprite, the two picture checks would pass without any change
        // of icon.
        EXPECT_NE(picture->onState, picture->offState);
        // On the start screen a tap elsewhere begins the run, so the button has to keep this one
        // to itself.
        EXPECT_TRUE(state->IsGameIdle()) << "a press on the menu does not start the run";
    }
}

// A player presses on with a tap on the control or, at a keyboard, with the tap key.
enum class Press { Pointer, Key };

// Each TEST_P on this fixture runs twice, once per way of pressing, and must end the same both
// times.
class GameScreensPressTest : public GameScreensTest, public ::testing::WithParamInterface<Press> {
protected:
    // For a key press the element is ignored: the screen on top has to take the key itself. The
    // key costs one frame and the pointer two, so tests step on afterwards rather than count
    // frames exactly.
    void PressOn(const GameObject& element) {
        if (GetParam() == Press::Pointer) {
            TapOn(element);
            return;
        }
        scene.input.PushKeyDown(KeyCode::A);
        Step();
    }
};

// Names the two runs by their input, so a failure reads as .../Pointer or .../Key instead of .../0
// or .../1.
INSTANTIATE_TEST_SUITE_P(By, GameScreensPressTest, ::testing::Values(Press::Pointer, Press::Key),
                         [](const auto& info) { return info.param == Press::Pointer ? "Pointer" : "Key"; });

TEST_P(GameScreensPressTest, TheGameOverScreenComesUpAndItsTapPlaysAgain) {
    StartRun();
    // This flag is static and outlives a scene, so a value left by another test would carry over
    // into this one.
    SecondChanceManager::isPlayerOutsideCameraView = false;
    state->RequestGameOver();  // nothing collected: no offer
    Step(30);
    ASSERT_TRUE(state->IsGameOver());
    GameOverPopup* over = reset->gameOverPopup.Get();
    ASSERT_TRUE(over->gameObject().activeInHierarchy());
    EXPECT_EQ(over->_completedPercente->text(), "0% COMPLETED");
    EXPECT_TRUE(over->_levelScoreGuide->activeInHierarchy()) << "the level-score hint on the first game over";
    EXPECT_TRUE(over->menuButtons->gameObject().activeInHierarchy());

    // The screen takes its tap after a moment of game time, which may still run slow.
    for (int i = 0; i < 180 && !reset->isGameOverPopupShown(); ++i) Step();
    // The wait above gives up after 180 frames, 3 s; this tells a screen that never became ready
    // from a press that did nothing.
    ASSERT_TRUE(reset->isGameOverPopupShown());
    PressOn(*Under(over->gameObject(), "TapArea"));
    // Lets the game-over screen finish hiding and the new run begin before either is checked.
    Step(40);
    EXPECT_TRUE(state->IsInGame());
    EXPECT_FALSE(over->gameObject().activeInHierarchy());
    EXPECT_FALSE(start->isShown()) << "a restart does not bring the start screen back";
}

// The listener is added before the level-up is set off, so an event sent without waiting for the
// press would be counted too and the total would not be 1.
TEST_P(GameScreensPressTest, TheLevelUpPopupsContinueButtonGoesOnToTheNextLevel) {
    StartRun();
    int nextLevel = 0;
    progress->onNextLevel.Subscribe([&] { ++nextLevel; });
    // Called directly, which spares the test from playing a level to its end.
    progress->OnLevelUp(1);
    // Waits up to 3 s for the game to come to rest at the level's end, leaving as soon as it does.
    for (int i = 0; i < 180 && !progress->isWaitingForNextLevel(); ++i) Step();
    ASSERT_TRUE(progress->isWaitingForNextLevel());
    UIElementGroup* popup = progress->levelUpPopup.Get();
    Step(30);  // frozen; the popup animates in on unscaled time
    ASSERT_TRUE(popup->gameObject().activeInHierarchy());
    GameObject* button = Under(popup->gameObject(), "ContinueButton");
    ASSERT_NE(button, nullptr);
    PressOn(*button);
    // Checked right after the press: exactly one, so a single press neither gets lost nor skips a
    // level.
    EXPECT_EQ(nextLevel, 1);
    Step(30);
    EXPECT_FALSE(popup->gameObject().activeSelf());
}

// Puts the finish line in the head's path and lets the snake run into it, so the real trigger
// contact is tested and not a direct call.
TEST_F(GameScreensTest, TheHeadCrossingTheFinishLineIsNoticed) {
    StartRun();
    auto* live = player->GetComponent<PlayerLiveCalculator>();
    int reached = 0;
    live->PlayerReachedFinishLineEvent.Subscribe([&] { ++reached; });
    GameObject* line = scene.FindWithTag("GameManager")->GetComponent<LevelUpViewManager>()->_finishLine.Get();
    // The line is off at load and has to be switched on before the head can meet its collider.
    line->SetActive(true);
    // Starts from the line's own position so that x and z stay as the scene set them and just the
    // height changes.
    Vector3 at = line->transform().position();
    // Two units ahead, so the head has to travel into the trigger rather than start inside it.
    at.y = player->transform().position().y + 2.0f;
    line->transform().SetPosition(at);
    // Stops at the first report, at most 2 s later; to cover the two units in that time the head
    // needs about 1 unit per second.
    for (int i = 0; i < 120 && reached == 0; ++i) Step();
    EXPECT_EQ(reached, 1);
}

}  // namespace
