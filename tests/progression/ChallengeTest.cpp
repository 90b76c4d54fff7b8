// The challenge counters and the challenge components of shop entries: games counted per
// start and level-up and stored at once, the start-up selection, unlocks by counter (and
// none with nobody to announce them to), taps on unlocked skins, and unlocks by rewarded
// videos through the real AdsManager and AdmobManager over a test-driven SDK.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdmobManager.h"
#include "ads/AdsManager.h"
#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/SessionScoreManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "platform/SqliteSettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiImage.h"
#include "progression/AbstractChallengeProgress.h"
#include "progression/ChallengeCompletedPopup.h"
#include "progression/ChallengeItemComponent.h"
#include "progression/ChallengeManager.h"
#include "progression/ChallengeProgressPopup.h"
#include "progression/CompletedLevelsChallengeProgress.h"
#include "progression/PlayedGamesChallengeProgress.h"
#include "progression/SessionScoreBasedChallenge.h"
#include "progression/SkinSelectorAnimation.h"
#include "progression/UnlockSkinByAd.h"
#include "support/FakeAdSdk.h"
#include "support/TempDir.h"
#include "ui/SecondChanceManager.h"

namespace {

// Defined here because this fixture steps a Scene of its own and does not derive from
// SceneFixture.
constexpr float STEP = 1.0f / 60.0f;
// Icon tints the tests expect: white for an unlocked skin, grey for a locked one.
const Color WHITE{1, 1, 1, 1};
const Color GREY{0.5f, 0.5f, 0.5f, 1};

// A game manager with the counters' partners and a shop of entries, each in a cell with
// its "SelectorPlaceholder". Records every OnSelectSkin and OnItemUnlocked (the latter
// only when asked: an unlock needs a listener) and every statistics event sent.
class ChallengeFixture : public ::testing::Test {
public:  // the case tables drive it through lambdas
    // Statistics events are observed through the log: lines with this prefix are kept whole, other
    // lines are dropped. The sink captures the fixture, so it has to be removed before the fixture
    // goes away.
    void SetUp() override {
        Log::SetSink([this](const std::string& line) {
            if (line.rfind("StatisticsManager Send: ", 0) == 0) sent.push_back(line);
        });
        Build();
    }
    // The two events are static and outlive the test, so handlers that capture this fixture must
    // be taken off. The scene is destroyed while the sink is still set, so whatever it logs on the
    // way out still has a valid receiver.
    void TearDown() override {
        AbstractChallengeProgress::OnSelectSkin.Unsubscribe(_selectHandle);
        AbstractChallengeProgress::OnItemUnlocked.Unsubscribe(_unlockHandle);
        scene.reset();
        Log::SetSink(nullptr);
    }

    // A fresh scene on `settings` (the fixture's memory store unless told otherwise).
    void Build(ISettingsStore* settings = nullptr) {
        // Destroys the old scene before the new one exists. Every pointer into it, including
        // entries returned by AddEntry, is dead afterwards; the members below are set anew, but
        // entries must be added again. The settings store is passed as a plain pointer, so the
        // caller keeps ownership.
        scene.reset();
        scene = std::make_unique<Scene>();
        scene->SetSettingsStore(settings ? settings : &store);
        GameObject& gm = scene->CreateGameObject("GameManager");
        gm.tag = "GameManager";
        // The partners are wired by hand: levels, session and challenges must share this one
        // GameState, or a game start would not reach all the counters.
        state = &gm.AddComponent<GameState>();
        levels = &gm.AddComponent<LevelManager>();
        levels->_gameState = state;
        session = &gm.AddComponent<SessionScoreManager>();
        session->_gameState = state;
        challenges = &gm.AddComponent<ChallengeManager>();
        challenges->_gameState = state;
        challenges->_levelManager = levels;
        shop = &scene->CreateGameObject("Shop");
        selector = &scene->CreateGameObject("Selector", &shop->transform()).AddComponent<SkinSelectorAnimation>();
    }

    template <typename T>
    T& AddEntry(int id, int maxValue, bool byDefault = false, int watchAdCounter = 0) {
        // The layout is cell, then placeholder and entry side by side. PlaceholderOf relies on it
        // when it goes up to the parent and searches there by name. The entry object is named
        // after its id.
        GameObject& cell = scene->CreateGameObject("Cell", &shop->transform());
        scene->CreateGameObject("SelectorPlaceholder", &cell.transform());
        GameObject& entry = scene->CreateGameObject(std::to_string(id), &cell.transform());
        ChallengeItem& item = entry.AddComponent<ChallengeItemComponent>().challengeItem;
        item.id = id;
        item.itemDescription = "Skin " + std::to_string(id);
        item.maxValue = maxValue;
        item.isUnlockedByDefault = byDefault;
        item.watchAdCounter = watchAdCounter;
        entry.AddComponent<UiImage>();
        GameObject& mark = scene->CreateGameObject("NewSkinMark", &entry.transform());
        // Starts hidden, so a visible mark in a test was switched on by the challenge itself.
        mark.SetActive(false);
        T& challenge = entry.AddComponent<T>();
        challenge._newSkinMark = &mark;
        challenge._selectedSkinImage = selector;
        return challenge;
    }
    // Skin 1 has a goal of 0 and is unlocked by default; it is the one a first launch selects.
    PlayedGamesChallengeProgress& AddDefaultSkin() { return AddEntry<PlayedGamesChallengeProgress>(1, 0, true); }

    // Subscribes before the scene loads, because the start-up selection is raised during loading
    // or the first step and would otherwise be missed. Entries are added before this call.
    void Load() {
        _selectHandle = AbstractChallengeProgress::OnSelectSkin.Subscribe([this](const ChallengeItem& i) { selected.push_back(i.id); });
        scene->Load();
        Step();
    }
    // Separate from Load because a listener changes the outcome: without one, a met goal does not
    // unlock the skin. Call it after Load to leave start-up out of the record.
    void ListenToUnlocks() {
        _unlockHandle = AbstractChallengeProgress::OnItemUnlocked.Subscribe([this](const ChallengeItem& i) { unlocked.push_back(i.id); });
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene->Step(STEP);
    }
    void StartGame() { state->currentState(GameState::State::InGame); }
    void EndGame() { state->currentState(GameState::State::GameOver); }
    static bool MarkShown(const AbstractChallengeProgress& c) { return c._newSkinMark->activeSelf(); }
    static Color IconColor(const AbstractChallengeProgress& c) { return c.gameObject().GetComponent<UiImage>()->color; }
    Transform* PlaceholderOf(const AbstractChallengeProgress& c) const {
        return c.transform().parent()->Find("SelectorPlaceholder");
    }
    int SentCount(const std::string& action) const {
        int n = 0;
        // The closing & makes the action match in full, so a longer action name that begins the
        // same way is not counted. Each matching line adds 1 and each other line adds 0.
        for (const auto& line : sent) n += line.find("action=" + action + "&") != std::string::npos;
        return n;
    }

    // Declared before the scene and so destroyed after it, since the scene holds a pointer to it.
    // Its contents survive a Build, which is how a test imitates a restart of the app.
    MemorySettingsStore store;
    std::unique_ptr<Scene> scene;
    GameState* state = nullptr;
    LevelManager* levels = nullptr;
    SessionScoreManager* session = nullptr;
    ChallengeManager* challenges = nullptr;
    GameObject* shop = nullptr;
    SkinSelectorAnimation* selector = nullptr;
    std::vector<int> selected, unlocked;
    std::vector<std::string> sent;

private:
    EventHandle _selectHandle, _unlockHandle;
};

using ChallengeManagerTest = ChallengeFixture;

TEST_F(ChallengeManagerTest, FirstGameStartCountsOneAndAnnouncesIt) {
    std::vector<int> notices;
    challenges->OnPlayedGamesChanged.Subscribe([&](int n) { notices.push_back(n); });
    Load();
    EXPECT_EQ(challenges->GetPlayedGames(), 0);
    EXPECT_EQ(challenges->GetCompletedLevels(), 0);
    StartGame();
    EXPECT_EQ(challenges->GetPlayedGames(), 1);
    EXPECT_EQ(notices, std::vector<int>{1});
}

// The start counts one game and both level-ups one more each, 1 + 2 = 3, while the end of the run
// adds none. A listener to the level notice can therefore rely on the games counter being up to
// date.
TEST_F(ChallengeManagerTest, ARunWithTwoLevelUpsCountsThreeGamesEachBeforeItsLevelNotice) {
    std::vector<std::string> notices;
    challenges->OnPlayedGamesChanged.Subscribe([&](int n) { notices.push_back("games " + std::to_string(n)); });
    challenges->OnCompletedLevel.Subscribe([&](int n) { notices.push_back("level " + std::to_string(n)); });
    Load();
    StartGame();
    levels->OnLevelUp();
    levels->OnLevelUp();
    EndGame();
    EXPECT_EQ(challenges->GetPlayedGames(), 3);
    EXPECT_EQ(challenges->GetCompletedLevels(), 2);
    EXPECT_EQ(notices, (std::vector<std::string>{"games 1", "games 2", "level 1", "games 3", "level 2"}));
}

// Continuing after a second chance belongs to the same run. The five frames give any delayed
// restart work time to show up in the counter.
TEST_F(ChallengeManagerTest, ASecondChanceDoesNotCountAGame) {
    auto& secondChance = scene->CreateGameObject("SecondChance").AddComponent<SecondChanceManager>();
    secondChance.gameState = state;
    Load();
    StartGame();
    secondChance.RestartGame();
    Step(5);
    EXPECT_EQ(challenges->GetPlayedGames(), 1);
}

// The number of completed levels is read from CurrentLevelIndex. The values 5, 6 and 2 are not
// used by the assertions on the manager; they have to pass through a load and a save unharmed,
// while playedGames goes from 7 to 8.
TEST_F(ChallengeManagerTest, StoredCountersAreLoadedAndTheCarriedOnesWrittenBackUnchanged) {
    store.SetInt("playedGames", 7);
    store.SetInt("CurrentLevelIndex", 4);
    store.SetInt("scoreInLevel", 5);
    store.SetInt("perfectTransitionCount", 6);
    store.SetInt("playedDaysInARow", 2);
    Build();
    Load();
    EXPECT_EQ(challenges->GetPlayedGames(), 7);
    EXPECT_EQ(challenges->GetCompletedLevels(), 4);
    StartGame();
    scene->SendApplicationPause(true);
    EXPECT_EQ(store.GetInt("playedGames"), 8);
    EXPECT_EQ(store.GetInt("scoreInLevel"), 5);
    EXPECT_EQ(store.GetInt("perfectTransitionCount"), 6);
    EXPECT_EQ(store.GetInt("playedDaysInARow"), 2);
}

// The app may be killed without a pause notice: every increment is on disk already.
TEST_F(ChallengeManagerTest, CountedGamesSurviveAKillWithoutAPause) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    auto disk = SqliteSettingsStore::OpenFile(path);
    ASSERT_TRUE(disk);
    Build(disk.get());
    Load();
    // Start, level-up and second start make three counted games and one completed level.
    StartGame();
    levels->OnLevelUp();
    EndGame();
    StartGame();

    // A second connection reads the file while the first is still open and its scene still alive,
    // so nothing written on closing or teardown can help the result. The new scene then loads its
    // counters from this store.
    auto reopened = SqliteSettingsStore::OpenFile(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->GetInt("playedGames"), 3);
    Build(reopened.get());
    Load();
    EXPECT_EQ(challenges->GetPlayedGames(), 3);
    EXPECT_EQ(challenges->GetCompletedLevels(), 1);
}

using ChallengeProgressTest = ChallengeFixture;

// Three entries go through start-up, yet exactly one selection may be announced. Entry 3 counts a
// different thing than the others, so the choice has to work across the kinds of challenge.
TEST_F(ChallengeProgressTest, StartUpSelectsTheStoredSkinOnceAndSkinOneOnTheFirstLaunch) {
    struct Case {
        const char* name;
        int storedSelection;  // 0: none stored (first launch)
        int expected;
    };
    for (const Case& c : {Case{"first launch", 0, 1}, Case{"skin 3 stored", 3, 3}}) {
        SCOPED_TRACE(c.name);
        store.DeleteAll();
        // Zero leaves the key out altogether, since a first launch is told by its absence.
        if (c.storedSelection) store.SetInt("selectedSkin", c.storedSelection);
        selected.clear();
        Build();
        auto& one = AddDefaultSkin();
        AddEntry<PlayedGamesChallengeProgress>(2, 10);
        auto& three = AddEntry<CompletedLevelsChallengeProgress>(3, 5, true);
        Load();
        EXPECT_EQ(selected, std::vector<int>{c.expected});
        EXPECT_EQ(store.GetInt("selectedSkin"), c.expected);
        // The two entries have different types, so one branch is cast to the common base to give
        // the conditional expression a single type.
        const AbstractChallengeProgress& chosen = c.expected == 1 ? static_cast<AbstractChallengeProgress&>(one) : three;
        EXPECT_EQ(selector->transform().parent(), PlaceholderOf(chosen));
        // Drops this round's subscription; otherwise the next Load would add a second one and the
        // same selection would be recorded twice.
        AbstractChallengeProgress::OnSelectSkin.Clear();
    }
}

TEST_F(ChallengeProgressTest, OnTheFirstLaunchSkinOneIsUnlockedSelectedAndNotNew) {
    auto& one = AddDefaultSkin();
    auto& two = AddEntry<PlayedGamesChallengeProgress>(2, 10);
    auto& three = AddEntry<PlayedGamesChallengeProgress>(3, 10, true);
    Load();
    // Keys are built from the kind of challenge and the skin's id, here 1. The key ending in
    // Selected records that the skin has been chosen before, which is what stops it from counting
    // as new.
    EXPECT_EQ(store.GetInt("playedGamesChallenge1Completed"), 1);
    EXPECT_TRUE(store.HasKey("playedGamesChallenge1CompletedSelected"));
    EXPECT_FALSE(one.IsNewSkin());
    EXPECT_FALSE(MarkShown(one));
    EXPECT_EQ(IconColor(one), WHITE);
    EXPECT_FALSE(store.HasKey("newSkinAvailable"));

    EXPECT_FALSE(two.IsUnlocked());
    EXPECT_EQ(IconColor(two), GREY);
    EXPECT_FALSE(MarkShown(two));

    // Unlocked by default but never selected: new.
    EXPECT_TRUE(three.IsUnlocked());
    EXPECT_TRUE(MarkShown(three));
}

// Each case supplies its entry and three stages of play as functions, so one body can check the
// same promise for all three kinds: nothing stored while short of the goal, one announcement on
// reaching it, none later.
TEST_F(ChallengeProgressTest, EachKindUnlocksOnceWhenItsCounterReachesTheGoalInARun) {
    struct Case {
        const char* name;
        std::function<AbstractChallengeProgress&(ChallengeFixture&)> add;
        const char* key;
        std::function<void(ChallengeFixture&)> shortOfGoal;  // must not unlock
        std::function<void(ChallengeFixture&)> reachGoal;
        std::function<void(ChallengeFixture&)> later;
    };
    const Case cases[] = {
        {"ten played games after nine",
         [](ChallengeFixture& f) -> AbstractChallengeProgress& {
             // Written before the scene loads, because the counter is read from the store then.
             // The next game start makes it 10 and meets the goal exactly.
             f.store.SetInt("playedGames", 9);
             return f.AddEntry<PlayedGamesChallengeProgress>(2, 10);
         },
         "playedGamesChallenge2Completed", [](ChallengeFixture&) {}, [](ChallengeFixture& f) { f.StartGame(); },
         [](ChallengeFixture& f) {
             f.EndGame();
             f.StartGame();
             f.levels->OnLevelUp();
         }},
        {"two completed levels",
         [](ChallengeFixture& f) -> AbstractChallengeProgress& { return f.AddEntry<CompletedLevelsChallengeProgress>(2, 2); },
         "completedLevelsChallenge2Completed",
         [](ChallengeFixture& f) {
             // One level of the two needed; the level-up in the next stage is the second.
             f.StartGame();
             f.levels->OnLevelUp();
         },
         [](ChallengeFixture& f) { f.levels->OnLevelUp(); }, [](ChallengeFixture& f) { f.levels->OnLevelUp(); }},
        {"200 points in one run, not over two",
         [](ChallengeFixture& f) -> AbstractChallengeProgress& {
             auto& c = f.AddEntry<SessionScoreBasedChallenge>(2, 200);
             // Handed over explicitly, as this kind follows the score of the current run and not a
             // counter of the challenge manager.
             c.sessionScoreManager = f.session;
             return c;
         },
         "completedSessionChallenge2Completed",
         [](ChallengeFixture& f) {
             // Both runs end up at 150, together 300, which would pass 200 if scores were added
             // across runs. The next stage lifts the second run alone to 150 + 50 = 200, and the
             // last one to 210.
             f.StartGame();
             f.session->OnPerfectWave({}, 150);
             f.EndGame();
             f.StartGame();
             f.session->OnPerfectWave({}, 150);
         },
         [](ChallengeFixture& f) { f.session->OnPerfectWave({}, 50); },
         [](ChallengeFixture& f) { f.session->OnPerfectWave({}, 10); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.DeleteAll();
        unlocked.clear();
        Build();
        AddDefaultSkin();
        AbstractChallengeProgress& entry = c.add(*this);
        Load();
        // After Load, so the list holds unlocks earned by playing and nothing from start-up.
        ListenToUnlocks();

        c.shortOfGoal(*this);
        EXPECT_FALSE(store.HasKey(c.key));
        EXPECT_TRUE(unlocked.empty());

        c.reachGoal(*this);
        EXPECT_EQ(store.GetInt(c.key), 1);
        EXPECT_EQ(unlocked, std::vector<int>{2});
        EXPECT_TRUE(MarkShown(entry));
        EXPECT_EQ(IconColor(entry), WHITE);

        c.later(*this);
        EXPECT_EQ(unlocked, std::vector<int>{2}) << "announced once";
        // Removes this round's listener so that an unlock in the next round is not recorded twice.
        AbstractChallengeProgress::OnItemUnlocked.Clear();
    }
}

// Stored 9 plus one start meets the goal of 10, but with no listener neither the lock nor the icon
// changes. The goal stays met in memory, and the next counted game, the eleventh, retries the
// unlock once somebody listens.
TEST_F(ChallengeProgressTest, WithNobodyToAnnounceItTheSkinStaysLockedUntilTheNextChange) {
    store.SetInt("playedGames", 9);
    Build();
    AddDefaultSkin();
    auto& two = AddEntry<PlayedGamesChallengeProgress>(2, 10);
    Load();
    StartGame();
    EXPECT_FALSE(two.IsUnlocked());
    EXPECT_FALSE(MarkShown(two));
    EXPECT_EQ(IconColor(two), GREY);
    EXPECT_TRUE(two.challengeItem->IsChallengeCompleted()) << "met in memory";

    ListenToUnlocks();
    EndGame();
    StartGame();
    EXPECT_TRUE(two.IsUnlocked());
    EXPECT_EQ(unlocked, std::vector<int>{2});
}

// Selecting is not skipped for the skin already in use: one start-up selection plus two taps give
// three announcements but two statistics events. The badge count is left alone because skin 1 has
// been selected before.
TEST_F(ChallengeProgressTest, TappingTheSelectedSkinAgainSendsAndAnnouncesAgain) {
    auto& one = AddDefaultSkin();
    Load();
    ASSERT_EQ(selected, std::vector<int>{1});
    EXPECT_EQ(SentCount("click_switch_ball"), 0) << "the start-up selection sends nothing";
    one.OnRequestChallengeProgress();
    one.OnRequestChallengeProgress();
    EXPECT_EQ(selected, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(SentCount("click_switch_ball"), 2);
    EXPECT_FALSE(store.HasKey("newSkinAvailable"));
}

// The count goes up when a skin is unlocked by video and down when a new skin is first selected. A
// skin unlocked by default did not add to it, so its first selection takes 0 to -1; the second tap
// finds the skin no longer new.
TEST_F(ChallengeProgressTest, FirstSelectingASkinUnlockedByDefaultTakesTheBadgeCountBelowZero) {
    AddDefaultSkin();
    auto& three = AddEntry<PlayedGamesChallengeProgress>(3, 10, true);
    Load();
    three.OnRequestChallengeProgress();
    EXPECT_EQ(store.GetInt("newSkinAvailable"), -1);
    EXPECT_FALSE(MarkShown(three));
    EXPECT_FALSE(three.IsNewSkin());
    EXPECT_EQ(store.GetInt("selectedSkin"), 3);
    EXPECT_EQ(selector->transform().parent(), PlaceholderOf(three));
    three.OnRequestChallengeProgress();
    EXPECT_EQ(store.GetInt("newSkinAvailable"), -1) << "only the first selection counts";
}

// Videos through the real ad facade and adapter; the SDK is driven by the test.
class UnlockByVideoTest : public ChallengeFixture {
protected:
    // Runs after the base set-up, which creates the scene everything here is added to. The fake
    // SDK is handed over before the scene loads, so the adapter has it from the start.
    void SetUp() override {
        ChallengeFixture::SetUp();
        AddDefaultSkin();
        GameObject& adsObject = scene->CreateGameObject("AdsManager");
        admob = &adsObject.AddComponent<AdmobManager>();
        admob->sdk = fake.get();
        ads = &adsObject.AddComponent<AdsManager>();

        completed = &scene->CreateGameObject("CompletedPopup").AddComponent<ChallengeCompletedPopup>();
        completed->gameObject().SetActive(false);
        GameObject& progressObject = scene->CreateGameObject("ProgressPopup");
        progress = &progressObject.AddComponent<ChallengeProgressPopup>();
        byAd = &progressObject.AddComponent<UnlockSkinByAd>();
        byAd->adsManager = ads;
        // A child of the popup object, so the button cannot be visible while the popup is closed.
        // Text and icons hang below the button in the same way.
        byAd->watchAdButton = &scene->CreateGameObject("Watch", &progressObject.transform()).AddComponent<Button>();
        Transform& button = byAd->watchAdButton->transform();
        byAd->watchAdText = &scene->CreateGameObject("Text", &button).AddComponent<Label>();
        byAd->watchAdImage = &scene->CreateGameObject("Icon", &button).AddComponent<UiImage>();
        byAd->loadingImage = &scene->CreateGameObject("Loading", &button).AddComponent<UiImage>();
        // Switched off after its parts are attached, so that a popup seen open was opened by a tap
        // on the skin.
        progressObject.SetActive(false);
    }
    // The base goes first because the adapter in the scene holds a plain pointer to the fake SDK;
    // freeing the fake earlier would leave that pointer dangling.
    void TearDown() override {
        ChallengeFixture::TearDown();
        fake.reset();
    }
    // A goal of 1000 games is out of reach in these tests, which leaves videos as the way to
    // unlock skin 4. Call it before Load, since it adds to the scene.
    AbstractChallengeProgress& AddVideoSkin(int watchAdCounter) {
        auto& entry = AddEntry<PlayedGamesChallengeProgress>(4, 1000, false, watchAdCounter);
        entry._challengeProgressPopup = progress;
        entry._challengeCompletedPopup = completed;
        entry._unlockSkinByAd = byAd;
        return entry;
    }
    // Completes the pending load in the SDK, then steps one frame so the ad layers and the button
    // can react.
    void VideoLoads() {
        fake->video.CompleteLoad(true);
        Step();
    }
    // Plays one video from click to close and needs a loaded one. The reward comes before the
    // close; without it the viewing is worth nothing. Twenty frames, a third of a second, let the
    // follow-up work finish.
    void WatchVideo(bool rewarded) {
        byAd->OnWatchAdButtonClick();
        if (rewarded) fake->video.Reward();
        fake->video.Close();
        Step(20);
    }
    // Uses the hierarchy, not the object's own flag: a control that is switched on inside a closed
    // popup counts as not visible.
    bool Visible(const Component* c) const { return c->gameObject().activeInHierarchy(); }

    std::unique_ptr<FakeAdSdk> fake = std::make_unique<FakeAdSdk>();
    AdmobManager* admob = nullptr;
    AdsManager* ads = nullptr;
    ChallengeCompletedPopup* completed = nullptr;
    ChallengeProgressPopup* progress = nullptr;
    UnlockSkinByAd* byAd = nullptr;
};

TEST_F(UnlockByVideoTest, AThreeVideoSkinWithOneWatchedUnlocksAfterTwoMoreWithoutTheUnlockAnnouncement) {
    // The key is the completion key with "ad" added and holds the videos watched so far. One of
    // three leaves 2 on the button; the rewarded videos below take it to 2 and then 3 watched.
    store.SetInt("playedGamesChallenge4Completedad", 1);
    auto& skin = AddVideoSkin(3);
    Load();
    ListenToUnlocks();
    VideoLoads();

    skin.OnRequestChallengeProgress();
    ASSERT_TRUE(Visible(progress));
    EXPECT_TRUE(Visible(byAd->watchAdButton.Get()));
    EXPECT_EQ(byAd->watchAdText->text(), "X  2");

    WatchVideo(true);
    EXPECT_EQ(byAd->watchAdText->text(), "X  1");
    EXPECT_FALSE(skin.IsUnlocked());
    EXPECT_TRUE(Visible(byAd->loadingImage.Get())) << "until the next video has loaded";
    EXPECT_FALSE(Visible(byAd->watchAdImage.Get()));
    // A watched video is used up, so another has to load before the next click can show one.
    VideoLoads();
    EXPECT_FALSE(Visible(byAd->loadingImage.Get()));
    EXPECT_TRUE(Visible(byAd->watchAdImage.Get()));

    WatchVideo(true);
    EXPECT_TRUE(skin.IsUnlocked());
    EXPECT_EQ(store.GetInt("playedGamesChallenge4Completedad"), 3);
    EXPECT_EQ(store.GetInt("newSkinAvailable"), 1);
    EXPECT_TRUE(MarkShown(skin));
    EXPECT_TRUE(Visible(completed));
    EXPECT_FALSE(Visible(progress));
    // A listener is subscribed here, so the empty list is not for want of one: unlocking by video
    // opens the completed popup directly.
    EXPECT_TRUE(unlocked.empty()) << "OnItemUnlocked is not raised for videos";
    completed->OnOkButtonClick();
}

// Without the reward the watched count is not even created in the store and the button still asks
// for 2. The video is spent all the same, so the loading icon returns.
TEST_F(UnlockByVideoTest, AVideoClosedWithoutTheRewardCountsNothing) {
    auto& skin = AddVideoSkin(2);
    Load();
    VideoLoads();
    skin.OnRequestChallengeProgress();
    WatchVideo(false);
    EXPECT_FALSE(store.HasKey("playedGamesChallenge4Completedad"));
    EXPECT_EQ(byAd->watchAdText->text(), "X  2");
    EXPECT_TRUE(Visible(byAd->loadingImage.Get()));
    EXPECT_TRUE(Visible(progress));
}

// Each case lacks one of the two conditions: a skin with 0 videos to watch while one is ready, and
// a skin needing 3 while none has loaded. The popup opens in both cases; just the button stays
// hidden.
TEST_F(UnlockByVideoTest, TheWatchControlStaysAwayWithNoVideosToWatchOrNoneReady) {
    struct Case {
        const char* name;
        int watchAdCounter;
        bool videoReady;
    };
    for (const Case& c : {Case{"not unlockable by videos", 0, true}, Case{"no video ready", 3, false}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        // SetUp passes this pointer to the adapter and TearDown has just freed the old one. The
        // member's initialiser runs once per fixture, so a new fake must exist before SetUp is
        // called again.
        fake = std::make_unique<FakeAdSdk>();
        SetUp();
        auto& skin = AddVideoSkin(c.watchAdCounter);
        Load();
        if (c.videoReady) VideoLoads();
        skin.OnRequestChallengeProgress();
        EXPECT_TRUE(Visible(progress));
        EXPECT_FALSE(Visible(byAd->watchAdButton.Get()));
    }
}

}  // namespace
