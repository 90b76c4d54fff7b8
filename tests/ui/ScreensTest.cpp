// The screens around a run: the game-over screen with its leaderboard upload, top-ten
// celebration and login request; the start screen; the 3-2-1 countdown on unscaled
// time; and the in-play score panel that counts up on game time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/ScoreSystem.h"
#include "flow/SessionScoreManager.h"
#include "online/BuildSettings.h"
#include "online/EncryptUtil.h"
#include "online/FBLoginPopup.h"
#include "online/FacebookManager.h"
#include "online/LeaderBoardModel.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "progression/GuideManager.h"
#include "support/AllocationCounter.h"
#include "support/LoopbackServer.h"
#include "support/QuietLog.h"
#include "support/SceneFixture.h"
#include "support/UiFixture.h"
#include "ui/BackButton.h"
#include "ui/GameOverPopup.h"
#include "ui/RestartPopup.h"
#include "ui/SessionScorePanel.h"
#include "ui/UIElementGroup.h"
#include "ui/WaitForBeginPopup.h"

namespace {

// Both times are in seconds. The tests wait for them plus 0.05 s, so that the animation has ended
// before the result is read.
constexpr float PANEL_SHOW = 0.2f;
constexpr float PANEL_HIDE = 0.2f;

// The raw text opens four nested objects and stops right after the rank key, so the number and
// four closing braces complete it: RankAnswer(4) ends in "rank":4}}}}.
std::string RankAnswer(int rank) {
    return R"({"errno":0,"msg":"ok","modules":{"uploadUserInfo":{"errno":0,"msg":"ok","data":{"rank":)" +
           std::to_string(rank) + "}}}}";
}

UIElementGroup& AddGroup(GameObject& object) {
    auto& group = object.AddComponent<UIElementGroup>();
    group.hiddenScale = Vector3(0.8f);
    group.showDuration = PANEL_SHOW;
    group.hideDuration = PANEL_HIDE;
    return group;
}

// ---------------------------------------------------------------------------------------
// The game-over screen, with the leaderboard and the statistics server on loopback.

class GameOverTest : public SceneFixture {
protected:
    // The handlers are registered before the server starts, and its port is known only afterwards,
    // so the hosts are set next. All of that comes before scene.Load(), so that no component sees
    // the real hosts.
    void SetUp() override {
        // Runs on a thread of the server. The inner block releases the lock before the gate, so
        // PostCount() and Uploads() can still read from the test's thread while an answer is held
        // back.
        server.http().Post("/intf/index", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> guard(_lock);
                _posted.push_back(req.get_param_value("data"));
            }
            if (holdAnswers) gate.Wait(std::chrono::seconds(3));
            res.set_content(answer, "application/json");
        });
        server.http().Get("/pelmora", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        ASSERT_TRUE(server.Start());
        _saved = BuildSettings::Current();
        BuildSettings settings = _saved;
        // Events and score uploads both go to this one server, on different paths.
        settings.statisticsHost = settings.leaderboardHost = "127.0.0.1:" + std::to_string(server.port());
        BuildSettings::SetCurrent(settings);

        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        levels = &scene.CreateGameObject("LevelManager").AddComponent<LevelManager>();
        levelScore = &gm.AddComponent<ScoreSystem>();
        levelScore->_levelManager = levels;
        scores = &gm.AddComponent<SessionScoreManager>();
        scene.CreateGameObject("GuideManager").AddComponent<GuideManager>();
        facebook = &scene.CreateGameObject("FacebookManager").AddComponent<FacebookManager>();

        loginObject = &scene.CreateGameObject("LoginDialog");
        login = &loginObject->AddComponent<FBLoginPopup>();
        login->ratingText = &scene.CreateGameObject("Text", &loginObject->transform()).AddComponent<Label>();
        // The dialog starts closed, because the tests take its active state as the sign that a
        // login was asked for.
        loginObject->SetActive(false);

        screen = &scene.CreateGameObject("GameOverScreen");
        group = &AddGroup(*screen);
        popup = &screen->AddComponent<GameOverPopup>();
        popup->scoreSystem = levelScore;
        popup->_sessionScoreManager = scores;
        popup->_uiElementGroup = group;
        popup->_completedPercente = &Child("Completed").AddComponent<Label>();
        popup->_currentScore = &Child("Score").AddComponent<Label>();
        popup->_bestScore = &Child("Best").AddComponent<Label>();
        popup->_regularBestScoreIcon = &Child("RegularIcon");
        popup->_newBestScoreIcon = &Child("NewBestIcon");
        popup->_levelScoreGuide = &Child("LevelScoreGuide");
        popup->scoreGuideText = &Child("LevelScoreGuideText");
        popup->_explosion = &Child("Explosion").AddComponent<ParticleSystem>();
        popup->_explosion->burstCount = 20;
        // The explosion and the rating text both start inactive, since Celebrating() is true as
        // soon as either one is active.
        popup->_explosion->gameObject().SetActive(false);
        popup->ratingText = &Child("Rating").AddComponent<Label>();
        popup->ratingText->gameObject().SetActive(false);
        popup->fBLoginPopup = login;
        // Each signal from the screen counts as one request for the next game.
        popup->OnClickEvent.Subscribe([this] { ++nextGames; });
        screen->SetActive(false);

        scene.Load();
        // With a target of 40, the level score maps to easy percentages: 10 gives 25% and 40 gives
        // 100%.
        levels->TargetHpForLevelUp(40);
        Step();
    }
    // The gate opens first, because a handler may still be held there and stopping the server
    // would have to wait for it. The model outlives the fixture, so listeners that captured a
    // test's locals are removed as well.
    void TearDown() override {
        gate.Open();
        server.Stop();  // its handlers write into this fixture
        model.OnUploadResult.Clear();
        BuildSettings::SetCurrent(_saved);
    }

    GameObject& Child(const char* name) { return scene.CreateGameObject(name, &screen->transform()); }

    // A run from its start: its session score and its level score.
    void Run(int sessionScore, int levelHp = 0) {
        // The points have to fall between the two state changes to belong to this run. A zero
        // argument skips its call, so Run(0) is a run without any score.
        state->currentState(GameState::State::InGame);
        levelScore->Reset();
        if (levelHp > 0) levelScore->UpdateScore(levelHp);
        if (sessionScore > 0) scores->OnPerfectWave(Vector3(0.0f), sessionScore);
        state->currentState(GameState::State::GameOver);
    }
    void ShowScreen() {
        popup->Show();
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(screen->activeSelf());
    }
    // Waits out the hide animation, because the object is deactivated at its end and not at the
    // call.
    void CloseScreen() {
        popup->Hide();
        StepFor(PANEL_HIDE + 0.05f);
        ASSERT_FALSE(screen->activeSelf());
    }
    // A rank-list round trip: once it is back, every request sent before it has arrived.
    void Flush() {
        bool back = false;
        // The callback fires while StepUntil is running frames, so both the request and its answer
        // are handled before this returns.
        model.GetRankList([&back](bool, const std::string&) { back = true; });
        ASSERT_TRUE(StepUntil([&] { return back; }));
    }
    // The score uploads the server received, as plain JSON.
    std::vector<std::string> Uploads() {
        std::vector<std::string> out;
        std::lock_guard<std::mutex> guard(_lock);
        // Undoes the client's packing in reverse order, Base64 first and then DES. Posts that do
        // not decode, or that hold another kind of request such as the rank list, are passed over.
        for (const auto& data : _posted) {
            EncryptUtil::Bytes cipher;
            std::string json;
            if (EncryptUtil::Base64Decode(data, cipher) &&
                EncryptUtil::DecodeDES_UTF8(cipher, BuildSettings::Current().desKey, json) &&
                json.find("uploadUserInfo") != std::string::npos) {
                out.push_back(json);
            }
        }
        return out;
    }
    // Counts every post to the leaderboard path, whatever it asks for, without decoding it.
    int PostCount() {
        std::lock_guard<std::mutex> guard(_lock);
        return static_cast<int>(_posted.size());
    }
    bool Visible(const Ref<GameObject>& o) const { return o->activeSelf(); }
    // One of the two signs is enough, so a false result means that both the text and the explosion
    // are off.
    bool Celebrating() const {
        return popup->ratingText->gameObject().activeSelf() || popup->_explosion->gameObject().activeSelf();
    }
    // Statistics events sent with this action.
    int Stats(const std::string& action) const {
        int n = 0;
        for (const auto& l : log.lines) {
            // Reads the log, not the server. The & after the action forces a full match, so an
            // action that merely begins with the same letters is not counted. Each matching line
            // adds 1.
            n += l.find("StatisticsManager Send") != std::string::npos && l.find("action=" + action + "&") != std::string::npos;
        }
        return n;
    }

    QuietLog log;
    LoopbackServer server;
    Gate gate;
    // Atomic because the test writes it while a server thread may read it. The answer text has no
    // such protection, so the tests set it before the run that causes an upload.
    std::atomic<bool> holdAnswers{false};
    std::string answer = RankAnswer(57);
    // One instance serves the whole process, so its last upload score and top-ten flag are not
    // members that start afresh with the fixture.
    LeaderBoardModel& model = LeaderBoardModel::Instance();

    GameState* state = nullptr;
    LevelManager* levels = nullptr;
    ScoreSystem* levelScore = nullptr;
    SessionScoreManager* scores = nullptr;
    FacebookManager* facebook = nullptr;
    GameObject* loginObject = nullptr;
    FBLoginPopup* login = nullptr;
    GameObject* screen = nullptr;
    UIElementGroup* group = nullptr;
    GameOverPopup* popup = nullptr;
    int nextGames = 0;

private:
    // Guards _posted, which the server's threads fill and the test's thread reads.
    std::mutex _lock;
    std::vector<std::string> _posted;
    BuildSettings _saved;
};

TEST_F(GameOverTest, FirstGameOverWithNoScoreShowsTheRunAndTheHintOnceAndUploadsNothing) {
    Run(0, 10);
    ShowScreen();
    EXPECT_EQ(popup->_completedPercente->text(), "25% COMPLETED") << "10 of the level's 40";
    EXPECT_TRUE(Visible(popup->_levelScoreGuide));
    EXPECT_TRUE(Visible(popup->scoreGuideText));
    EXPECT_EQ(scene.settings().GetInt(GuideManager::KEY_LEVEL_SCORE_GUIDE, 0), 1) << "stored the moment it shows";
    EXPECT_TRUE(Visible(popup->_regularBestScoreIcon)) << "a score of 0 is no new best";
    EXPECT_FALSE(Visible(popup->_newBestScoreIcon));

    // The two score texts are read only after a wait, because the screen does this part of its
    // work 0.1 s after it opens.
    StepFor(0.2f);
    EXPECT_EQ(popup->_currentScore->text(), "0");
    EXPECT_EQ(popup->_bestScore->text(), "0");
    // Without the round trip, an upload still on its way would be missed and the check for none
    // would pass too early.
    Flush();
    EXPECT_TRUE(Uploads().empty()) << "the best score is 0";
    EXPECT_EQ(model.LastUploadScore(), 0);

    CloseScreen();
    Run(0, 40);
    ShowScreen();
    EXPECT_EQ(popup->_completedPercente->text(), "100% COMPLETED");
    EXPECT_FALSE(Visible(popup->_levelScoreGuide)) << "the hint shows on the first game-over screen only";
    EXPECT_FALSE(Visible(popup->scoreGuideText));
}

// The upload goes out when the run is at least the stored best, or when the last upload is above 0
// but below the best. In both cases the value sent is the best score, not the run's.
TEST_F(GameOverTest, TheBestScoreGoesUpWhenTheRunReachedItOrAnEarlierUploadFellBehind) {
    struct Case {
        const char* name;
        int storedBest, lastUpload, run;
        bool uploads;
        int lastUploadAfter;
        bool newBestIcon;
    };
    // With a best of 20 and a run of 5, a last upload of 15 is behind and 20 is sent. A last
    // upload of 20 leaves nothing to send, and neither does 0, which counts as never uploaded. A
    // tie still gets the new-best icon.
    const Case cases[] = {
        {"beats the best", 10, 10, 12, true, 12, true},
        {"ties the best", 12, 12, 12, true, 12, true},
        {"below the best, last upload is the best", 20, 20, 5, false, 20, false},
        {"below the best, an earlier upload fell behind", 20, 15, 5, true, 20, false},
        {"below the best, never uploaded", 20, 0, 5, false, 0, false},
    };
    // The server's list is never emptied within the test, so each case compares it with a running
    // total.
    int uploadsSoFar = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored best and the last upload are both planted before the run, so no case depends
        // on what the one before it left behind.
        scene.settings().SetInt(SessionScoreManager::sessionBestScoreKey, c.storedBest);
        model.SetLastUploadScore(c.lastUpload);
        Run(c.run);
        ShowScreen();
        EXPECT_EQ(Visible(popup->_newBestScoreIcon), c.newBestIcon);
        EXPECT_EQ(Visible(popup->_regularBestScoreIcon), !c.newBestIcon);

        // The first check is at about 0.05 s and the second at about 0.15 s, one on each side of
        // the 0.1 s delay.
        StepFor(0.05f);
        EXPECT_EQ(model.LastUploadScore(), c.lastUpload) << "nothing happens before 0.1 s";
        StepFor(0.1f);
        EXPECT_EQ(model.LastUploadScore(), c.lastUploadAfter);
        EXPECT_EQ(popup->_currentScore->text(), std::to_string(c.run));
        EXPECT_EQ(popup->_bestScore->text(), std::to_string(std::max(c.run, c.storedBest)));
        Flush();
        const auto uploads = Uploads();
        ASSERT_EQ(static_cast<int>(uploads.size()), uploadsSoFar + (c.uploads ? 1 : 0));
        if (c.uploads) {
            // The grade is sent as quoted text. For a best of 20 and a run of 5 the upload must
            // contain "grade":"20".
            const std::string grade = "\"grade\":\"" + std::to_string(std::max(c.run, c.storedBest)) + "\"";
            EXPECT_NE(uploads.back().find(grade), std::string::npos) << "the best score goes up: " << uploads.back();
            ++uploadsSoFar;
        }
        EXPECT_FALSE(Celebrating()) << "rank 57 is no top-ten place";
        CloseScreen();
    }
}

TEST_F(GameOverTest, ARankFourWithoutLoginAsksForALoginAndDecliningStartsTheNextGame) {
    answer = RankAnswer(4);
    Run(7);
    ShowScreen();
    // The rank arrives with the server's answer, some frames after the screen opened, so the
    // celebration has to be waited for.
    ASSERT_TRUE(StepUntil([&] { return popup->ratingText->gameObject().activeSelf(); }));
    EXPECT_EQ(popup->ratingText->text(), "Congratulations! You win the top 4 in the global list!");
    EXPECT_TRUE(popup->_explosion->gameObject().activeSelf());
    EXPECT_TRUE(popup->_explosion->isPlaying());
    EXPECT_EQ(popup->ratingStringText, 4);
    EXPECT_TRUE(model.IsTopTenPlayer());
    ASSERT_FALSE(facebook->IsLoggedIn());

    // With a top-ten rank and no login, the tap opens the dialog and holds back the signal for the
    // next game.
    popup->OnClick();
    EXPECT_EQ(nextGames, 0) << "the continue control asks for a login first";
    EXPECT_TRUE(loginObject->activeSelf());
    EXPECT_EQ(login->ratingText->text(),
              "You win the <color=#FB1A1A><b>Top 4</b></color>, but if you don\u2019t login, you can not enter the "
              "Players Top 10 list. Login or not?");
    EXPECT_EQ(Stats("fb_dialog_show"), 1);

    // Declining does everything at once: it sends its event, signals the next game, closes the
    // dialog and clears the flag, the celebration and the rank, which goes back to -1.
    popup->HideFBLoginPopup();
    EXPECT_EQ(Stats("fb_dialog_quit"), 1);
    EXPECT_EQ(nextGames, 1);
    EXPECT_FALSE(loginObject->activeSelf());
    EXPECT_FALSE(model.IsTopTenPlayer());
    EXPECT_FALSE(Celebrating());
    EXPECT_EQ(popup->ratingStringText, -1);
}

// The device back key on the login dialog is "NOT NOW"; once the dialog is gone, by
// either way or by a login, the key is the screen's again.
TEST_F(GameOverTest, TheBackKeyDeclinesTheLoginDialogLikeNotNow) {
    answer = RankAnswer(4);
    // Taken before the screen opens, so the checks do not depend on how many listeners the rest of
    // the scene has. The dialog adds exactly one, and it must be gone once the dialog closes.
    const std::size_t below = BackButton::listeners.size();
    // The first turn declines with the key and the second logs in. That is why nextGames is 1 in
    // both: the second turn must add nothing to the one signal from the first.
    for (const bool byLogin : {false, true}) {
        Run(7);
        ShowScreen();
        ASSERT_TRUE(StepUntil([&] { return model.IsTopTenPlayer(); }));
        popup->OnClick();
        ASSERT_TRUE(loginObject->activeSelf());
        EXPECT_EQ(BackButton::listeners.size(), below + 1);
        if (byLogin) {
            facebook->LoginSuccess.Invoke();
            EXPECT_EQ(nextGames, 1) << "a login goes back to the screen, not to the next game";
        } else {
            // The newest listener gets the key, and with the dialog open that has to be the
            // dialog's own.
            EXPECT_TRUE(BackButton::listeners.InvokeLast());
            EXPECT_EQ(Stats("fb_dialog_quit"), 1);
            EXPECT_EQ(nextGames, 1);
            // The next turn relies on this as well: a flag left set would end its wait before its
            // own rank had come.
            EXPECT_FALSE(model.IsTopTenPlayer());
        }
        EXPECT_FALSE(loginObject->activeSelf());
        EXPECT_EQ(BackButton::listeners.size(), below);
        CloseScreen();
    }
}

// Follows the listener on LoginSuccess too: it is added when the screen shows, and removed by the
// first login or by closing the screen, whichever comes first.
TEST_F(GameOverTest, ALoginFromTheDialogClosesItAndTheNextTapPlays) {
    answer = RankAnswer(9);
    Run(3);
    ShowScreen();
    ASSERT_TRUE(StepUntil([&] { return model.IsTopTenPlayer(); }));
    popup->OnClick();
    ASSERT_TRUE(loginObject->activeSelf());

    // Raising the event by hand plays the part of a finished login. It ends the celebration, so
    // the next tap has nothing left to ask for.
    facebook->LoginSuccess.Invoke();
    EXPECT_FALSE(loginObject->activeSelf());
    EXPECT_FALSE(Celebrating());
    EXPECT_EQ(nextGames, 0) << "the player uses the continue control again";
    popup->OnClick();
    EXPECT_EQ(nextGames, 1);
    EXPECT_EQ(facebook->LoginSuccess.ListenerCount(), 0u) << "one login is enough";

    // The next screen listens again, and stops when it closes.
    CloseScreen();
    // Shown again without a new run, since it is the showing that subscribes.
    ShowScreen();
    EXPECT_EQ(facebook->LoginSuccess.ListenerCount(), 1u);
    CloseScreen();
    EXPECT_EQ(facebook->LoginSuccess.ListenerCount(), 0u);

    // Without a social-login manager the screen still goes on to the next game.
    scene.Destroy(facebook->gameObject());
    // The step lets the destruction finish, so that the static pointer is already null when the
    // screen opens and has to cope with that.
    Step();
    EXPECT_EQ(FacebookManager::THIS, nullptr);
    ShowScreen();
    popup->OnClick();
    EXPECT_EQ(nextGames, 2);
}

TEST_F(GameOverTest, AnswersWithoutARankOrAfterTheScreenClosedCelebrateNothing) {
    answer = RankAnswer(2);
    // Holding the answer back opens a gap between the request and its reply, in which the screen
    // can be closed.
    holdAnswers = true;
    int answers = 0;
    // The test's own listener is how it learns that the late answer was delivered, as the closed
    // screen shows no sign of it. It captures a local, so TearDown has to remove it.
    model.OnUploadResult.Subscribe([&answers](bool, const std::string&) { ++answers; });
    Run(6);
    ShowScreen();
    ASSERT_TRUE(StepUntil([&] { return PostCount() > 0; })) << "the upload is on its way";

    // Answers the open screen gets by hand: a failure, an empty text, a rank out of the top ten.
    popup->OnScoreUploaded(false, RankAnswer(3));
    popup->OnScoreUploaded(true, "");
    popup->OnScoreUploaded(true, RankAnswer(11));
    EXPECT_FALSE(Celebrating());
    EXPECT_FALSE(model.IsTopTenPlayer());
    popup->OnClick();
    EXPECT_EQ(nextGames, 1) << "no rank: straight to the next game";

    CloseScreen();
    // Opened only after the screen has closed, so the rank-2 answer is sure to arrive late.
    gate.Open();
    ASSERT_TRUE(StepUntil([&] { return answers > 0; }));
    Step();
    EXPECT_FALSE(model.IsTopTenPlayer()) << "the closed screen ignored the rank-2 answer";
    EXPECT_FALSE(Celebrating());
    // The direct call goes round the subscription, so the popup itself must notice that it is
    // closed.
    popup->OnScoreUploaded(true, RankAnswer(2));
    EXPECT_FALSE(model.IsTopTenPlayer()) << "also when handed in directly";
    EXPECT_FALSE(Celebrating());
}

TEST_F(GameOverTest, AStaleTopTenFlagDoesNotAskForALogin) {
    // Left over from an app that was closed while the screen showed a top-ten place.
    model.SetIsTopTenPlayer(true);
    Run(0);
    ShowScreen();
    popup->OnClick();
    EXPECT_EQ(nextGames, 1);
    EXPECT_FALSE(loginObject->activeSelf());
}

// ---------------------------------------------------------------------------------------
// The start screen.

class StartScreenTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Stored before the score manager is added, so the manager finds 42 from the very start
        // and the first frame can show it.
        scene.settings().SetInt(SessionScoreManager::sessionBestScoreKey, 42);
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        gm.AddComponent<GameState>();
        scores = &gm.AddComponent<SessionScoreManager>();

        GameObject& root = Box("StartScreen", nullptr, 0, 0, 1080, 1920);
        popup = &root.AddComponent<RestartPopup>();
        // The panel and the menu are separate groups, and the popup has to show and hide both of
        // them.
        panel = &Box("Panel", &root.transform(), 0, 0, 1080, 1920);
        menu = &Box("Menu", &root.transform(), 0, 1700, 1080, 200);
        popup->uiElementGroup = &AddGroup(*panel);
        popup->menuButtonsGroup = &AddGroup(*menu);
        popup->sessionScoreManager = scores;
        popup->bestScore = &scene.CreateGameObject("Best", &panel->transform()).AddComponent<Label>();
        newIcon = &scene.CreateGameObject("NewBest", &panel->transform());
        regularIcon = &scene.CreateGameObject("Regular", &panel->transform());
        popup->newBestScoreIcon = newIcon;
        popup->regularBestScoreIcon = regularIcon;
        // Covers 1500 of the panel's height, so the tap at 540, 700 lands inside it, while the
        // menu at 1700 stays clear of it.
        popup->tapArea = &Box("TapArea", &panel->transform(), 0, 0, 1080, 1500).AddComponent<Button>();
        popup->onTap.Subscribe([this] { ++taps; });
        Step();
        // Waits out the show animation, so each test begins with the screen fully up.
        StepFor(PANEL_SHOW + 0.05f);
    }
    void PressA() {
        // The key is only queued here; the frame that follows is what reads it.
        scene.input.PushKeyDown(KeyCode::A);
        Step();
    }

    QuietLog log;  // the session score has no waves here
    SessionScoreManager* scores = nullptr;
    RestartPopup* popup = nullptr;
    GameObject* panel = nullptr;
    GameObject* menu = nullptr;
    GameObject* newIcon = nullptr;
    GameObject* regularIcon = nullptr;
    int taps = 0;
};

TEST_F(StartScreenTest, ShowsTheBestScoreFromTheFirstFrameAndTakesTapsOnlyWhileUp) {
    EXPECT_TRUE(popup->isShown());
    EXPECT_EQ(popup->bestScore->text(), "42");
    EXPECT_TRUE(regularIcon->activeSelf()) << "no run yet";
    EXPECT_FALSE(newIcon->activeSelf());
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(menu->activeSelf());

    Tap(540, 700);
    PressA();
    EXPECT_EQ(taps, 2) << "the tap area and the A key";

    popup->Hide();
    StepFor(PANEL_HIDE + 0.05f);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(menu->activeSelf());
    // The later checks compare with this count, so they stay right whatever was tapped before.
    const int before = taps;
    PressA();
    Tap(540, 700);
    EXPECT_EQ(taps, before) << "a hidden start screen starts nothing";

    // Shown again after a run that set the best.
    scores->OnPerfectWave(Vector3(0.0f), 50);
    // The 50 points beat the stored 42. The text and the icons are read with no frame in between,
    // so Show() has to refresh them itself.
    popup->Show();
    EXPECT_EQ(popup->bestScore->text(), "50");
    EXPECT_TRUE(newIcon->activeSelf());
    EXPECT_FALSE(regularIcon->activeSelf());
    StepFor(PANEL_SHOW + 0.05f);
    PressA();
    EXPECT_EQ(taps, before + 1);
}

// ---------------------------------------------------------------------------------------
// The 3-2-1 countdown.

class CountdownTest : public SceneFixture {
protected:
    void SetUp() override {
        object = &scene.CreateGameObject("Countdown");
        label = &object->AddComponent<Label>();
        // The alpha starts at 0, so a visible 3 proves that the countdown sets it. The red and
        // green values are compared again at the end, to show that the fade leaves them alone.
        label->color = Color{1.0f, 0.8f, 0.2f, 0.0f};
        countdown = &object->AddComponent<WaitForBeginPopup>();
        countdown->countDownText = label;
        countdown->HideFinishedEvent.Subscribe([this] { ++finished; });
        // Switched off before the scene loads, so that the countdown begins with the test's own
        // activation.
        object->SetActive(false);
        scene.Load();
        Step();
        // Set after one normal frame, which is why the game's clock later stands at 1/60 s and not
        // at 0.
        scene.time.timeScale = 0.0f;  // the game is frozen while it counts
    }
    // Frames until the end is signalled, at most limit; -1 if it is not.
    int FramesUntilFinished(int limit) {
        // Compares with the value on entry, so it can be called again after an earlier signal.
        const int before = finished;
        for (int i = 1; i <= limit; ++i) {
            Step();
            if (finished != before) return i;
        }
        return -1;
    }

    GameObject* object = nullptr;
    Label* label = nullptr;
    WaitForBeginPopup* countdown = nullptr;
    int finished = 0;
};

TEST_F(CountdownTest, CountsThreeTwoOneOnUnscaledTimeAndSignalsAfterTwoPointOneSeconds) {
    object->SetActive(true);
    EXPECT_EQ(label->text(), "3");
    EXPECT_FLOAT_EQ(label->color.a, 1.0f);

    struct Sample {
        int frame;  // after activation, at 60 frames per second
        const char* text;
        float alpha;
    };
    // Each number fades linearly from 1 to 0 over 42 frames.
    const Sample samples[] = {
        {21, "3", 0.5f}, {40, "3", 2.0f / 42.0f}, {44, "2", 40.0f / 42.0f}, {63, "2", 0.5f},
        {90, "1", 36.0f / 42.0f}, {105, "1", 0.5f},
    };
    int frame = 0;
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.frame);
        // The sample frames count from the activation, so only the difference is stepped: 21
        // frames, then 19, then 4.
        Step(s.frame - frame);
        frame = s.frame;
        EXPECT_EQ(label->text(), s.text);
        // One frame of fading is 1/42, about 0.024, so the tolerance allows an offset of a single
        // frame.
        EXPECT_NEAR(label->color.a, s.alpha, 0.03f);
        EXPECT_EQ(finished, 0);
    }
    // The last sample was at frame 105, so about 21 frames remain of the 126, which is 2.1 s at 60
    // frames per second.
    const int end = frame + FramesUntilFinished(60);
    EXPECT_NEAR(end, 126, 2) << "2.1 s of unscaled time";
    EXPECT_EQ(finished, 1);
    EXPECT_NEAR(scene.time.time, 1.0 / 60.0, 1e-6) << "the game's clock stood still";
    EXPECT_NEAR(label->color.r, 1.0f, 1e-6f) << "only the alpha fades";
    EXPECT_NEAR(label->color.g, 0.8f, 1e-6f);
    Step(120);
    EXPECT_EQ(finished, 1) << "once per activation; the owner deactivates it";
    EXPECT_TRUE(object->activeSelf());
}

TEST_F(CountdownTest, EveryActivationOrRestartCountsFromThreeAgain) {
    object->SetActive(true);
    Step(60);
    ASSERT_EQ(label->text(), "2");
    object->SetActive(false);
    // Longer than a whole countdown of 126 frames, so a timer left running would have signalled by
    // now.
    Step(150);
    EXPECT_EQ(finished, 0) << "a countdown cut short does not signal later";

    object->SetActive(true);
    EXPECT_EQ(label->text(), "3");
    // After 100 frames the third number is showing and about 26 frames remain. If the old
    // countdown survived the restart, it would signal after those 26 instead of a full 126.
    Step(100);
    countdown->StartAnim();
    EXPECT_EQ(label->text(), "3");
    EXPECT_EQ(countdown->count, 2) << "lowered as the 3 shows";
    EXPECT_NEAR(FramesUntilFinished(200), 126, 2) << "2.1 s from the restart";
    // Another 150 frames is more than a full countdown, so neither the old nor the new one can
    // have a signal still to come.
    EXPECT_EQ(FramesUntilFinished(150), -1) << "the first countdown of this activation was replaced";
}

// ---------------------------------------------------------------------------------------
// The in-play score panel.

class SessionScorePanelTest : public SceneFixture {
protected:
    void SetUp() override {
        GameObject& gm = scene.CreateGameObject("GameManager");
        gm.tag = "GameManager";
        state = &gm.AddComponent<GameState>();
        scores = &gm.AddComponent<SessionScoreManager>();
        object = &scene.CreateGameObject("ScorePanel");
        panel = &object->AddComponent<SessionScorePanel>();
        panel->_uiElementGroup = &AddGroup(*object);
        panel->_sessionScoreManager = scores;
        panel->_gameState = state;
        text = &scene.CreateGameObject("Score", &object->transform()).AddComponent<Label>();
        // Shown() turns the text into a number and std::stoi throws on text without one, so the
        // label needs a digit from the start.
        text->SetText("0");
        panel->_scoreText = text;
        icon = &scene.CreateGameObject("Icon", &object->transform());
        panel->_regularScoreIcon = icon;
        scene.Load();
        Step();
    }
    int Shown() const { return std::stoi(text->text()); }
    // Gives points the way a perfect wave does, with n added to the session score.
    void Score(int n) { scores->OnPerfectWave(Vector3(0.0f), n); }

    QuietLog log;  // the session score has no waves here
    GameState* state = nullptr;
    SessionScoreManager* scores = nullptr;
    GameObject* object = nullptr;
    SessionScorePanel* panel = nullptr;
    Label* text = nullptr;
    GameObject* icon = nullptr;
};

TEST_F(SessionScorePanelTest, ASecondCountStartsFromTheShownNumberAndItsEndStays) {
    // The panel goes away by itself once the scene has loaded, and it takes the hide animation to
    // do so.
    StepFor(PANEL_HIDE + 0.05f);
    EXPECT_FALSE(object->activeSelf()) << "hidden until a game starts";
    state->currentState(GameState::State::InGame);
    EXPECT_TRUE(object->activeSelf());
    EXPECT_EQ(text->text(), "0");
    EXPECT_FALSE(icon->activeSelf());

    Score(5);
    EXPECT_TRUE(icon->activeSelf()) << "the first point of a fresh installation is the best";
    StepFor(0.1f);
    // Strictly between 0 and 5, which proves that the number climbs over time and does not jump to
    // its end.
    const int midway = Shown();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 5);

    // Comes while the first count is still running. The new one must start from the number on
    // screen and end at 5 + 3 = 8.
    Score(3);
    int last = Shown();
    // Forty frames are enough for both counts to end. If the older one wrote after the newer, the
    // number would fall back in some frame, or stay at 5.
    for (int i = 0; i < 40; ++i) {
        Step();
        EXPECT_GE(Shown(), last) << "the later count writes last in every frame";
        last = Shown();
    }
    EXPECT_EQ(text->text(), "8");
    EXPECT_TRUE(icon->activeSelf()) << "the run keeps the best";

    state->currentState(GameState::State::GameOver);
    // The icon goes off at once, while the panel itself is still hiding.
    EXPECT_FALSE(icon->activeSelf());
    StepFor(PANEL_HIDE + 0.05f);
    EXPECT_FALSE(object->activeSelf());
}

TEST_F(SessionScorePanelTest, CountsOnGameTimeWithoutAllocatingAndMarksOnlyTheBest) {
    // Stored after the score manager was created, so the best has to be read again later for 5 to
    // count as below 20.
    scene.settings().SetInt(SessionScoreManager::sessionBestScoreKey, 20);
    state->currentState(GameState::State::InGame);
    Score(5);
    EXPECT_FALSE(icon->activeSelf()) << "5 is below the stored 20";
    // These frames let the count get going, so that whatever starting it allocates stays outside
    // the measurement.
    Step(3);
    {
        // The block limits the counter to these ten frames. The count must still be running in
        // them, or the zero would prove nothing.
        AllocationCounter counter;
        Step(10);
        EXPECT_EQ(counter.count(), 0) << "a running count allocates nothing";
    }
    scene.time.timeScale = 0.0f;
    const std::string frozen = text->text();
    // Sixty frames would more than finish the count if it followed real time. With the time scale
    // at 0 the number must not move.
    Step(60);
    EXPECT_EQ(text->text(), frozen) << "the count follows game time";
    scene.time.timeScale = 1.0f;
    StepFor(0.6f);
    EXPECT_EQ(text->text(), "5");

    // 5 + 15 = 20 equals the stored best, and a tie is enough for the icon.
    Score(15);
    EXPECT_TRUE(icon->activeSelf()) << "the run ties the best";

    // A new game straight after a point: the old count must not overwrite the new 0.
    state->currentState(GameState::State::GameOver);
    // The count from 5 up to 20 is still running when the new game sets the number to 0. The 0.6 s
    // that follow are long enough for it to have finished, so a surviving count would show here.
    state->currentState(GameState::State::InGame);
    StepFor(0.6f);
    EXPECT_EQ(text->text(), "0");
    EXPECT_FALSE(icon->activeSelf());
}

}  // namespace
