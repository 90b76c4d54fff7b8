/*
 * Plays the game scene, watches it through its events and sums it up, for a single run or for
 * batches of bot runs. GameRun::Build makes the scene and adds a RunRecorder, which counts what
 * happens while the scene runs. Finished reads those counts to decide when a bot run may end, and
 * Summarize copies them into the Outcome and the report. PlayBot wraps these steps into one seeded
 * run; RunBotSeries repeats it over successive seeds and writes JSON, and RunLevelCheck repeats it
 * for each level and writes a table.
 */
#include "app/GameRun.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <optional>

#include "ads/AdmobManager.h"
#include "ads/AdsManager.h"
#include "app/Bot.h"
#include "flow/LevelManager.h"
#include "platform/DataFile.h"

#include "flow/GameState.h"
#include "flow/SessionScoreManager.h"
#include "platform/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/Log.h"
#include "platform/Prefetch.h"
#include "platform/RunReport.h"
#include "platform/ads/HouseAdOverlay.h"
#include "platform/Scene.h"
#include "player/BodyChain.h"
#include "player/CameraSpeed.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "progression/AbstractChallengeProgress.h"
#include "progression/ChallengeManager.h"
#include "progression/GuideManager.h"
#include "progression/SkinsPopup.h"
#include "scene/GameScene.h"
#include "scene/GameSceneTuning.h"
#include "track/PerfectWave.h"
#include "track/StringWave.h"
#include "ui/SecondChanceManager.h"

namespace {

const char* AdFormatName(AdmobManager::AdFormat f) {
    switch (f) {
        case AdmobManager::AdFormat::Interstitial: return "interstitial";
        case AdmobManager::AdFormat::RewardedVideo: return "rewarded";
        case AdmobManager::AdFormat::Banner: return "banner";
    }
    return "?";
}

// The report's event kind for what the adapter did; null for what is not recorded: a
// failed load comes back from the SDK's thread at no fixed frame, and headless runs must
// give the same report for the same seed.
const char* AdEventKind(AdmobManager::AdActivity a) {
    switch (a) {
        case AdmobManager::AdActivity::LoadStarted: return "ad_load";
        case AdmobManager::AdActivity::Loaded: return "ad_loaded";
        case AdmobManager::AdActivity::LoadFailed: return nullptr;
        case AdmobManager::AdActivity::Shown: return "ad_show";
        case AdmobManager::AdActivity::Clicked: return "ad_click";
        case AdmobManager::AdActivity::Rewarded: return "ad_reward";
        case AdmobManager::AdActivity::Closed: return "ad_close";
    }
    return nullptr;
}

// The menu screens --screen opens, by the start screen button that opens each.
struct MenuScreen {
    const char* name;
    const char* button;
};
// IsMenuScreen, MenuScreenNames and Build all walk this table, so a new row is enough to have a
// screen accepted, listed and opened.
constexpr MenuScreen MENU_SCREENS[] = {{"skins", "SkinsButton"}, {"leaderboard", "LeaderboardButton"}};

// Presses a menu screen's button once the screens have settled after load (the shop hides
// itself on its first frame), so the screen opens exactly as a tap opens it.
class ScreenOpener : public Component {
public:
    static constexpr int PRESS_FRAME = 5;
    std::string button;

    void Update() override {
        if (_done || scene().time.frameCount < PRESS_FRAME) return;
        // Set before the checks, so a missing button is logged once and not again on each later
        // frame.
        _done = true;
        GameObject* target = scene().Find(button);
        Button* press = target ? target->GetComponent<Button>() : nullptr;
        if (!press || !target->activeInHierarchy()) {
            Log::Error("pelmora: the menu button %s is not on the start screen", button.c_str());
            return;
        }
        press->onClick.Invoke();
    }

private:
    bool _done = false;
};

const char* StateName(GameState::State s) {
    switch (s) {
        case GameState::State::InGame: return "in_game";
        case GameState::State::Idle: return "idle";
        case GameState::State::GameOver: return "game_over";
    }
    return "?";
}

// Listens to the game's events from its first frame on; it only reads.
class RunRecorder : public Component {
public:
    int laneChanges = 0;
    int gameOverRequests = 0;
    int blocksHit = 0;
    int perfects = 0;
    int levelPoints = 0;
    int gameOvers = 0;
    int levelUps = 0;
    int startLevel = 0;
    const char* deathCause = "none";  // of the first game over
    int skinsUnlocked = 0;    // by a challenge, in this run
    int revives = 0;          // paid by a watched video
    int interstitials = 0;    // shown
    int rewardedShown = 0;
    int rewardedSkipped = 0;  // closed before they paid
    // Finished measures its wait for the interstitial from this frame, so each new game over
    // starts the wait afresh.
    int lastGameOverFrame = -1;
    int lastAdFrame = -1;  // the last frame an ad was up over the game

    int CurrentLevel() const { return _levels ? _levels->CurrentLevelIndex() : 0; }

    // Finds the objects to watch and subscribes to their events. Without a game manager or a
    // player it subscribes to nothing and the counters keep their starting values; other objects
    // may be absent one by one. The handlers capture this recorder, so it has to exist for as long
    // as those events can be raised.
    void Start() override {
        GameObject* gm = scene().FindWithTag("GameManager");
        GameObject* player = scene().FindWithTag("Player");
        if (!gm || !player) return;
        _state = gm->GetComponent<GameState>();
        _player = player->GetComponent<PlayerController>();
        _holder = scene().Find("CameraHolder");
        if (GameObject* levels = scene().Find("LevelManager")) _levels = levels->GetComponent<LevelManager>();
        // Read before play moves on, so that Summarize can set it beside the level reached at the
        // end.
        startLevel = CurrentLevel();
        if (_levels) _levels->LevelUpEvent.Subscribe([this](int index) {
            ++levelUps;
            Record("level_up", {RunReport::Int("level", index)});
        });
        if (_state) {
            _state->OnGameStartedEvent.Subscribe([this] { State(); });
            _state->OnGameIdleEvent.Subscribe([this] { State(); });
            _state->OnGameOverEvent.Subscribe([this] {
                ++gameOvers;
                lastGameOverFrame = scene().time.frameCount;
                State();
            });
            _state->OnRequestGameOverEvent.Subscribe([this] {
                ++gameOverRequests;
                // A block's charge follows its request in the same call; until then a
                // hit that is not the camera's is taken for an obstacle.
                _pendingCause = SecondChanceManager::isPlayerOutsideCameraView ? "outside_view" : "obstacle";
                _pendingFrame = scene().time.frameCount;
                Record("request_game_over", {RunReport::Bool("outside_view", SecondChanceManager::isPlayerOutsideCameraView),
                                             RunReport::Num("head_y", HeadY()), RunReport::Num("holder_y", HolderY())});
            });
            // Records the state the game is already in; the subscriptions above report only later
            // changes.
            State();
        }
        if (_player) {
            // Raised before the change takes its start and flips isLeft.
            _player->PlayerTransitionStartedEvent.Subscribe([this] {
                ++laneChanges;
                const PlayerController& c = *_player;
                // As isLeft has not flipped yet, it tells which way the change goes: true means
                // from rightPosition to the left, false from leftPosition to the right.
                Record("lane_change", {RunReport::Num("from_x", c.isLeft ? c.rightPosition : c.leftPosition),
                                       RunReport::Num("y", HeadY()), RunReport::Bool("to_left", c.isLeft)});
            });
        }
        if (auto* live = player->GetComponent<PlayerLiveCalculator>()) {
            live->onPlayerLiveCountChanged.Subscribe([this](int n) { Record("live_count", {RunReport::Int("count", n)}); });
            live->PlayerLiveUpdatedByBlockEvent.Subscribe([this](int n) {
                // A block that ends the run first raises the request, which notes "obstacle", and
                // then brings the count to 0 in the same frame, which corrects the cause to
                // "block". The frame test keeps a zero reached in some later frame from
                // relabelling an old request.
                if (n == 0 && _pendingFrame == scene().time.frameCount) _pendingCause = "block";
            });
            // Raised for every level point: pick-ups and combo points alike.
            live->CollectibleCollectedEvent.Subscribe([this](Vector3, int value) {
                levelPoints += value;
                Record("level_points", {RunReport::Int("value", value)});
            });
        }
        if (auto* wave = gm->GetComponent<StringWave>()) {
            wave->onBlockDestroy.Subscribe([this](GameObject& block) {
                ++blocksHit;
                const auto* score = block.GetComponent<ScoreComponent>();
                Record("block_hit", {RunReport::Int("hp", score ? score->GetScore() : 0)});
            });
        }
        if (GameObject* adsObject = scene().Find("AdsManager")) {
            if (auto* adapter = adsObject->GetComponent<AdmobManager>()) {
                adapter->onAdActivity.Subscribe([this](AdmobManager::AdFormat format, AdmobManager::AdActivity activity) {
                    // These activities become report events and nothing more. The interstitial and
                    // rewarded totals come from LateUpdate, which looks at the overlay itself.
                    if (const char* kind = AdEventKind(activity)) Record(kind, {RunReport::Str("format", AdFormatName(format))});
                });
            }
            if (auto* ads = adsObject->GetComponent<AdsManager>()) {
                ads->RewardedVideoFinishedEvent.Subscribe([this](bool paid) {
                    // Kept until LateUpdate has seen the second chance offer close, because the
                    // payment and the closing need not fall in the same frame.
                    _videoPaid = paid;
                    if (!paid) {
                        ++rewardedSkipped;
                        Record("ad_skip", {RunReport::Str("format", "rewarded")});
                    }
                });
            }
        }
        _offer = scene().FindObjectOfType<SecondChanceManager>(true);
        // This event is static, shared by all challenge entries, and not a member of one object
        // found above.
        Listen(AbstractChallengeProgress::OnItemUnlocked, [this](const ChallengeItem& item) {
            ++skinsUnlocked;
            Record("skin_unlocked", {RunReport::Int("skin", item.id), RunReport::Str("name", item.name)});
        });
        if (auto* perfect = gm->GetComponent<PerfectWave>()) {
            perfect->onPerfectWave.Subscribe([this](Vector3, int score) {
                ++perfects;
                Record("perfect", {RunReport::Int("score", score)});
            });
        }
    }

    void LateUpdate() override {
        // The game over is raised inside the request, before the request's other
        // listeners and a block's charge have run: the cause is settled at the frame's end.
        if (gameOvers > 0 && !_causeSettled) {
            deathCause = _pendingCause;
            _causeSettled = true;
        }
        // Ads are counted as the player sees them come up; the SDK's own reports of them
        // reach the game from its thread a little later.
        const HouseAdOverlay* ad = HouseAdOverlay::Showing(scene());
        const HouseAdOverlay::Kind adKind = ad ? ad->kind() : HouseAdOverlay::Kind::None;
        // Counts an ad on the frame its kind first differs from the frame before. None,
        // Interstitial, Interstitial, None adds one interstitial, however many frames it stays up.
        if (adKind != _adKind) {
            interstitials += adKind == HouseAdOverlay::Kind::Interstitial ? 1 : 0;
            rewardedShown += adKind == HouseAdOverlay::Kind::Rewarded ? 1 : 0;
            _adKind = adKind;
        }
        if (ad) lastAdFrame = scene().time.frameCount;
        // An offer that ends with the run still going was paid for by a video.
        if (const SecondChanceManager* offer = _offer.Get()) {
            const bool up = offer->isSecondChancePopupShow;
            // A revive needs four things together: the offer was up on the last frame, it is down
            // now, a video has paid, and the game is in play. An offer that is declined or times
            // out without payment fails the third.
            if (_offerUp && !up && _videoPaid && _state && _state->IsInGame()) {
                ++revives;
                Record("revive", {RunReport::Int("live_count", LiveCount())});
            }
            // Cleared after the test above and whenever no offer is up, so a video that paid for
            // something else is not credited to the next offer. _offerUp is updated last because
            // the test needs the previous frame's value.
            if (!up) _videoPaid = false;
            _offerUp = up;
        }
        // A hint freezes the game until a tap: worth knowing when reading a scripted run.
        if (const GuideManager* guide = GuideManager::instance) {
            // The order has to match NAMES below and the slots of _hintShown. A hint is recorded
            // on the frame it appears and again only after it has been hidden in between.
            const bool shown[3] = {guide->IsBlockGuideShow, guide->IsEatGuideShow, guide->IsRedLineGuideShow};
            static constexpr const char* NAMES[3] = {"hit_block", "eat_ball", "camera_out_view"};
            for (int i = 0; i < 3; ++i) {
                if (shown[i] && !_hintShown[i]) Record("hint", {RunReport::Str("hint", NAMES[i])});
                _hintShown[i] = shown[i];
            }
        }
        // Samples the position on every sixtieth frame, which is once a second at a step of 1/60.
        // Work needed on each frame has to stand above this return.
        if (scene().time.frameCount % 60 != 0 || !_player) return;
        const Vector3 p = _player->transform().position();
        Record("position", {RunReport::Num("head_x", p.x), RunReport::Num("head_y", p.y), RunReport::Num("holder_y", HolderY())});
    }

private:
    // Reads _state without a test, so it may be called only where _state is known to be set, as in
    // Start's subscriptions.
    void State() { Record("state", {RunReport::Str("state", StateName(_state->currentState()))}); }
    // A list, not a vector: a run without a report (the window) makes no vector per event.
    void Record(const char* kind, std::initializer_list<RunReport::Field> fields) {
        if (scene().report) scene().report->Add(scene().time.frameCount, kind, std::vector<RunReport::Field>(fields));
    }
    // The live count is the score held by the player's own ScoreComponent; 0 stands in when there
    // is no player or no such component.
    int LiveCount() const {
        const GameObject* player = _player ? &_player->gameObject() : nullptr;
        const auto* score = player ? player->GetComponent<ScoreComponent>() : nullptr;
        return score ? score->GetScore() : 0;
    }
    float HeadY() const { return _player ? _player->transform().position().y : 0.0f; }
    float HolderY() const { return _holder ? _holder->transform().position().y : 0.0f; }

    // The plain pointers here stay null until Start finds their objects, and each use outside
    // State tests for that.
    GameState* _state = nullptr;
    PlayerController* _player = nullptr;
    bool _hintShown[3] = {};
    GameObject* _holder = nullptr;
    LevelManager* _levels = nullptr;
    Ref<SecondChanceManager> _offer;
    HouseAdOverlay::Kind _adKind = HouseAdOverlay::Kind::None;
    bool _offerUp = false;
    bool _videoPaid = false;
    // Points at string literals, so there is nothing to free. It follows the latest request, while
    // deathCause is copied from it once.
    const char* _pendingCause = "none";
    // Frame of the latest request; -1 matches no frame, so a live count of 0 before the first
    // request names no cause.
    int _pendingFrame = -1;
    bool _causeSettled = false;
};

}  // namespace

namespace {
// Skins whose unlock key is stored: the shop's entries under its panel, hidden or not.
int CountOwned(const Transform& t) {
    // Counts the entry on t itself, then goes down through its children, so the depth at which the
    // shop nests its entries does not matter.
    int owned = 0;
    if (const auto* entry = t.gameObject().GetComponent<AbstractChallengeProgress>(); entry && entry->IsUnlocked()) ++owned;
    for (int i = 0; i < t.childCount(); ++i) owned += CountOwned(*t.GetChild(i));
    return owned;
}
int CountOwnedSkins(Scene& scene) {
    const SkinsPopup* shop = scene.FindObjectOfType<SkinsPopup>(true);
    return shop ? CountOwned(shop->transform()) : 0;
}
}  // namespace

bool GameRun::IsMenuScreen(std::string_view name) {
    for (const MenuScreen& m : MENU_SCREENS) {
        if (name == m.name) return true;
    }
    return false;
}

const char* GameRun::MenuScreenNames() {
    // Built on the first call and kept in a static, so the returned pointer stays valid after the
    // function ends. The table above gives "skins, leaderboard".
    static const std::string names = [] {
        std::string all;
        for (const MenuScreen& m : MENU_SCREENS) all += (all.empty() ? "" : ", ") + std::string(m.name);
        return all;
    }();
    return names.c_str();
}

// The scene's data as a worker read it, with its error when it could not.
struct LoadedTuning {
    GameSceneTuning tuning;
    // Tells whether tuning may be used; when it is false, error holds the reason and Build passes
    // it on.
    bool ok = false;
    std::string error;
};
struct GameRun::TuningPrefetch : Prefetch<LoadedTuning> {};

GameRun::GameRun(bool bot) : _bot(bot), _tuning(std::make_unique<TuningPrefetch>()) {}
// Defined here, where TuningPrefetch is a complete type, because destroying the owned prefetch
// needs its full definition.
GameRun::~GameRun() = default;

// Optional, and useful only before Build, which takes the result. The task captures nothing and
// returns its data by value, so it shares no state with this GameRun.
void GameRun::PrefetchTuning() {
    _tuning->Start([] {
        LoadedTuning loaded;
        loaded.ok = GameSceneTuning::Load(DataFile::AssetPath("scene.json"), loaded.tuning, loaded.error);
        return loaded;
    });
}

// Makes the scene and attaches the recorder, the bot and the screen opener. openScreen, games,
// watched and blundersPerMinute are handed on here, so they have to be set beforehand: changing
// them later does not reach the bot or the opener.
bool GameRun::Build(Scene& scene, std::string& error) {
    // A prefetched result is used as it is, and its failure ends the build without a second read.
    // With nothing prefetched, the other BuildGameScene overload does the loading and fills in
    // error.
    if (std::optional<LoadedTuning> loaded = _tuning->Take()) {
        if (!loaded->ok) {
            error = loaded->error;
            return false;
        }
        BuildGameScene(scene, loaded->tuning);
    } else if (!BuildGameScene(scene, error)) {
        return false;
    }
    for (const MenuScreen& m : MENU_SCREENS) {
        if (openScreen == m.name) scene.CreateGameObject("ScreenOpener").AddComponent<ScreenOpener>().button = m.button;
    }
    // Added after the game scene, because its Start looks up the scene's objects by tag and name.
    _recorder = &scene.CreateGameObject("RunRecorder").AddComponent<RunRecorder>();
    if (GameObject* ads = scene.Find("AdsManager")) _adapter = ads->GetComponent<AdmobManager>();
    _botPlayer = _bot ? &scene.CreateGameObject("Bot").AddComponent<Bot>() : nullptr;
    // With one game the run ends at the first game over. With three, the bot has to start again
    // twice for Finished to see three game overs.
    if (_botPlayer && games > 1) _botPlayer->restartAfterGameOver = true;
    if (_botPlayer) _botPlayer->blundersPerMinute = blundersPerMinute;
    // A watched run has no end of its own, so the bot restarts whatever games says, and it stays
    // on the screens long enough for a viewer to see them.
    if (_botPlayer && watched) {
        _botPlayer->restartAfterGameOver = true;
        _botPlayer->screenDwellFrames = WATCHED_BOT_DWELL_FRAMES;
    }
    // Drops the figures of an earlier run if the same GameRun builds again.
    _outcome = Outcome{};
    return true;
}

bool GameRun::Finished(Scene& scene) const {
    // Only an unwatched bot run ends itself; for other runs this stays false.
    if (!_bot || watched || !_recorder) return false;
    // The cast holds because Build stores nothing but a RunRecorder in _recorder.
    const auto& recorder = static_cast<const RunRecorder&>(*_recorder);
    // Comes before the game over and ad checks, so a level check ends on its first level-up
    // without waiting for either.
    if (stopAtLevelUp && recorder.levelUps > 0) return true;
    if (recorder.gameOvers < games) return false;
    // The last game over's interstitial comes half a second later: a run with one ready
    // goes on until it has been shown and closed.
    // The SDK reports an ad's opening and closing from its own thread a frame or so
    // later: give those reports time to arrive after the ad has gone.
    if (HouseAdOverlay::Showing(scene) || scene.time.frameCount - recorder.lastAdFrame < AD_REPORT_FRAMES) return false;
    const int since = scene.time.frameCount - recorder.lastGameOverFrame;
    const AdmobManager* adapter = _adapter.Get();
    // Ends at once when no interstitial is loaded, as there is none to wait for. A loaded one that
    // does not come up delays the end until INTERSTITIAL_WAIT_FRAMES have passed since the last
    // game over.
    return since > INTERSTITIAL_WAIT_FRAMES || !adapter || !adapter->IsInterstitialLoaded();
}

// Fills the Outcome first and then writes the report from it, so the batch functions and the
// report agree. A new counter has to be added in RunRecorder, in the copy below and in the field
// list. Objects that are absent give zeros or "none" instead of stopping the summary.
void GameRun::Summarize(Scene& scene, RunReport& report) {
    GameObject* player = scene.FindWithTag("Player");
    GameObject* gm = scene.FindWithTag("GameManager");
    GameObject* holder = scene.Find("CameraHolder");
    auto* recorder = static_cast<RunRecorder*>(_recorder);
    auto* state = gm ? gm->GetComponent<GameState>() : nullptr;
    auto* score = player ? player->GetComponent<ScoreComponent>() : nullptr;
    auto* chain = player ? player->GetComponent<BodyChain>() : nullptr;
    const Vector3 p = player ? player->transform().position() : Vector3(0.0f);
    Outcome& o = _outcome;
    o.frames = scene.time.frameCount;
    o.liveCount = score ? score->GetScore() : 0;
    if (recorder) {
        o.startLevel = recorder->startLevel;
        o.endLevel = recorder->CurrentLevel();
        o.levelUps = recorder->levelUps;
        o.deathCause = recorder->deathCause;
        o.laneChanges = recorder->laneChanges;
        o.blocksHit = recorder->blocksHit;
        o.perfects = recorder->perfects;
        o.levelPoints = recorder->levelPoints;
        o.gameOvers = recorder->gameOvers;
        o.skinsUnlocked = recorder->skinsUnlocked;
        o.revives = recorder->revives;
        o.interstitials = recorder->interstitials;
        o.rewardedShown = recorder->rewardedShown;
        o.rewardedSkipped = recorder->rewardedSkipped;
    }
    o.taps = _botPlayer ? _botPlayer->taps() : 0;
    o.bestScore = scene.settings().GetInt(SessionScoreManager::sessionBestScoreKey);
    // Taken from the adapter's own counter, unlike interstitials, which counts the overlays the
    // recorder saw come up.
    o.interstitialTurns = _adapter ? _adapter->totalTimes : 0;
    o.skinsOwned = CountOwnedSkins(scene);
    o.playedGames = scene.settings().GetInt(ChallengeManager::PLAYED_GAMES_KEY);
    std::vector<RunReport::Field> fields{
        RunReport::Str("state", state ? StateName(state->currentState()) : "none"),
        RunReport::Num("head_x", p.x),
        RunReport::Num("head_y", p.y),
        RunReport::Num("holder_y", holder ? holder->transform().position().y : 0.0),
        RunReport::Int("lane_changes", o.laneChanges),
        RunReport::Int("game_over_requests", recorder ? recorder->gameOverRequests : 0),
        RunReport::Int("blocks_hit", o.blocksHit),
        RunReport::Int("perfect_transitions", o.perfects),
        RunReport::Int("level_points", o.levelPoints),
        RunReport::Int("live_count", o.liveCount),
        RunReport::Int("body_segments", chain ? chain->chainBodyCount() : 0),
        RunReport::Int("objects", scene.objectCount()),
        RunReport::Num("time", scene.time.time),
        RunReport::Int("start_level", o.startLevel),
        RunReport::Int("end_level", o.endLevel),
        RunReport::Int("level_ups", o.levelUps),
        RunReport::Str("death_cause", o.deathCause),
        RunReport::Int("game_overs", o.gameOvers),
        RunReport::Int("revives", o.revives),
        RunReport::Int("interstitials", o.interstitials),
        RunReport::Int("interstitial_turns", o.interstitialTurns),
        RunReport::Int("rewarded_shown", o.rewardedShown),
        RunReport::Int("rewarded_skipped", o.rewardedSkipped),
        RunReport::Int("skins_unlocked", o.skinsUnlocked),
        RunReport::Int("skins_owned", o.skinsOwned),
        RunReport::Int("played_games", o.playedGames),
        RunReport::Int("selected_skin", scene.settings().GetInt("selectedSkin")),
    };
    if (_botPlayer) fields.push_back(RunReport::Int("taps", o.taps));
    ISettingsStore& store = scene.settings();
    fields.push_back(RunReport::Int("best_score", store.GetInt(SessionScoreManager::sessionBestScoreKey)));
    std::string hints = "[";
    for (const char* key : {GuideManager::KEY_HIT_BLOCK_GUIDE, GuideManager::KEY_EAT_BALL_GUIDE,
                            GuideManager::KEY_CAMERA_OUT_VIEW_GUIDE, GuideManager::KEY_LEVEL_SCORE_GUIDE,
                            GuideManager::KEY_FB_LOGIN_GUIDE}) {
        if (store.GetInt(key) != 1) continue;
        // Str is used just for its quoting, and its key "k" is thrown away. The size test adds a
        // comma once something follows the bracket: two seen hints give ["a", "b"], none gives [].
        hints += (hints.size() > 1 ? ", " : "") + RunReport::Str("k", key).json;
    }
    // Built as a raw key and JSON pair, since Str would turn the list into one quoted string.
    fields.push_back({"hints_seen", hints + "]"});
    report.SetSummary(std::move(fields));
}

namespace {

// Joins fields whose json is already formatted, and quotes the keys through Str. Runs 3 and
// survived 1 become {"runs": 3, "survived": 1}; an empty list becomes {}.
std::string JsonObject(const std::vector<RunReport::Field>& fields) {
    std::string out = "{";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const RunReport::Field key = RunReport::Str("k", fields[i].key);
        out += (i ? ", " : "") + key.json + ": " + fields[i].json;
    }
    return out + "}";
}

// One bot run in a fresh scene; false when it could not be built.
bool PlayBot(const HeadlessOptions& base, std::uint64_t seed, int startLevel, bool stopAtLevelUp, GameRun::Outcome& out,
             int games = 1) {
    // Works on a copy, so the caller's options stay the same for the next run.
    HeadlessOptions options = base;
    options.seed = seed;
    options.startLevel = startLevel;
    options.recordEvents = false;
    // Leaves the bot without a scripted input file beside it.
    options.inputFile.clear();
    GameRun game(true);
    game.stopAtLevelUp = stopAtLevelUp;
    game.games = games;
    game.blundersPerMinute = base.botBlunders;
    RunReport report;
    int frames = 0;
    // On failure out is left as the caller made it, and both batch functions stop there.
    if (PlayHeadless(options, game, report, frames) != 0) return false;
    out = game.outcome();
    // Replaces the count noted in Summarize with the one PlayHeadless returns.
    out.frames = frames;
    return true;
}

// The spellings have to match those RunRecorder assigns. A cause missing here would still be
// counted in the maps but would not appear in the output. "none" is left out because it means
// there was no game over.
constexpr const char* CAUSES[] = {"outside_view", "block", "obstacle"};

}  // namespace

// Plays runs with successive seeds, so seed 7 with three runs plays 7, 8 and 9, and a single run
// can be repeated from the seed in its entry. If one run fails it returns 2 and writes nothing,
// not even the runs already played.
int RunBotSeries(const HeadlessOptions& options, int runs, int games) {
    std::string lines;
    int survived = 0, levelUps = 0, runsWithLevelUp = 0, bestLevel = 0;
    int gameOvers = 0, revives = 0, interstitials = 0, interstitialTurns = 0, rewardedShown = 0, rewardedSkipped = 0;
    long long frames = 0;
    std::map<std::string, int> deaths;
    for (int i = 0; i < runs; ++i) {
        const std::uint64_t seed = options.seed + static_cast<std::uint64_t>(i);
        GameRun::Outcome o;
        if (!PlayBot(options, seed, options.startLevel, false, o, games)) return 2;
        frames += o.frames;
        gameOvers += o.gameOvers;
        revives += o.revives;
        interstitials += o.interstitials;
        interstitialTurns += o.interstitialTurns;
        rewardedShown += o.rewardedShown;
        rewardedSkipped += o.rewardedSkipped;
        levelUps += o.levelUps;
        // Three level-ups in one run add 3 to levelUps but 1 here.
        runsWithLevelUp += o.levelUps > 0 ? 1 : 0;
        bestLevel = std::max(bestLevel, o.endLevel);
        // Each run falls on one side, by its first game over, so survived and the deaths add up to
        // runs even when a run plays several games.
        if (o.deathCause == "none") ++survived; else ++deaths[o.deathCause];
        // The comma goes before each entry but the first, which leaves none after the last.
        lines += i ? ",\n    " : "\n    ";
        lines += JsonObject({RunReport::Int("seed", static_cast<long long>(seed)), RunReport::Int("start_level", o.startLevel),
                             RunReport::Int("levels_reached", o.levelUps), RunReport::Int("end_level", o.endLevel),
                             RunReport::Int("frames", o.frames), RunReport::Str("death_cause", o.deathCause),
                             RunReport::Int("live_count", o.liveCount), RunReport::Int("taps", o.taps),
                             RunReport::Int("lane_changes", o.laneChanges), RunReport::Int("blocks_hit", o.blocksHit),
                             RunReport::Int("perfect_transitions", o.perfects), RunReport::Int("level_points", o.levelPoints),
                             RunReport::Int("game_overs", o.gameOvers), RunReport::Int("revives", o.revives),
                             RunReport::Int("interstitials", o.interstitials),
                             RunReport::Int("interstitial_turns", o.interstitialTurns),
                             RunReport::Int("skins_unlocked", o.skinsUnlocked), RunReport::Int("skins_owned", o.skinsOwned),
                             RunReport::Int("played_games", o.playedGames), RunReport::Int("best_score", o.bestScore)});
    }
    std::vector<RunReport::Field> summary{
        RunReport::Int("runs", runs), RunReport::Int("survived", survived),
    };
    // Looking up a cause that did not occur inserts a 0, so every cause has its key in the
    // summary.
    for (const char* cause : CAUSES) summary.push_back(RunReport::Int(std::string("deaths_") + cause, deaths[cause]));
    summary.push_back(RunReport::Num("average_frames", runs > 0 ? static_cast<double>(frames) / runs : 0.0));
    summary.push_back(RunReport::Int("level_ups", levelUps));
    summary.push_back(RunReport::Int("runs_with_level_up", runsWithLevelUp));
    summary.push_back(RunReport::Int("best_end_level", bestLevel));
    summary.push_back(RunReport::Int("game_overs", gameOvers));
    summary.push_back(RunReport::Int("revives", revives));
    summary.push_back(RunReport::Int("interstitials", interstitials));
    summary.push_back(RunReport::Int("interstitial_turns", interstitialTurns));
    summary.push_back(RunReport::Int("rewarded_shown", rewardedShown));
    summary.push_back(RunReport::Int("rewarded_skipped", rewardedSkipped));

    // Repeats the settings of the series. A negative start level is written as 0.
    const std::vector<RunReport::Field> header{
        RunReport::Str("game", "bot"),
        RunReport::Int("seed", static_cast<long long>(options.seed)),
        RunReport::Int("runs", runs),
        RunReport::Int("games", games),
        RunReport::Int("frames", options.frames),
        RunReport::Int("start_level", std::max(0, options.startLevel)),
        RunReport::Str("step", "1/60"),
    };
    std::string json = JsonObject(header);
    json.pop_back();  // the closing brace: the summary and the runs follow
    // The last piece closes both the array and the object reopened above. With no runs the array
    // closes on the same line, as "runs": [].
    json += ",\n  \"summary\": " + JsonObject(summary) + ",\n  \"runs\": [" + lines + (runs > 0 ? "\n  ]\n}\n" : "]\n}\n");
    return WriteHeadlessOutput(options, json);
}

// Tries each level with the same set of seeds, so differences between rows do not come from
// different seeds. An attempt passes when it gains a level; it stops there or after one game over.
// A failed load or run returns 2 and no table is written.
int RunLevelCheck(const HeadlessOptions& options, int attempts) {
    GameSceneTuning tuning;
    std::string error;
    // Loaded here for the number of levels; the scenes played below are built by GameRun.
    if (!GameSceneTuning::Load(DataFile::AssetPath("scene.json"), tuning, error)) {
        std::fprintf(stderr, "pelmora: %s\n", error.c_str());
        return 2;
    }
    std::string table = "| level | passed/attempts | share | average frames | commonest death |\n"
                        "|---:|---:|---:|---:|---|\n";
    for (std::size_t level = 0; level < tuning.levels.size(); ++level) {
        int passed = 0;
        long long frames = 0;
        std::map<std::string, int> deaths;
        for (int k = 0; k < attempts; ++k) {
            GameRun::Outcome o;
            if (!PlayBot(options, options.seed + static_cast<std::uint64_t>(k), static_cast<int>(level), true, o)) return 2;
            passed += o.levelUps > 0 ? 1 : 0;
            frames += o.frames;
            // An attempt that neither gained a level nor met a game over counts as not passed but
            // adds no death, so a row can show a low share and "-" as its commonest death.
            if (o.levelUps == 0 && o.deathCause != "none") ++deaths[o.deathCause];
        }
        // Ties go to the first cause in the fixed order, so the table does not depend on the map.
        const char* commonest = "-";
        int most = 0;
        for (const char* cause : CAUSES) {
            // The strict comparison keeps the earlier cause on a tie: two by block and two by
            // obstacle give "block".
            if (deaths[cause] > most) {
                most = deaths[cause];
                commonest = cause;
            }
        }
        char row[160];
        // Levels are numbered from 0 inside and from 1 in the table. Level 0 with three of four
        // passed starts its row "| 1 | 3/4 | 75% |". Zero attempts print 0 instead of dividing by
        // zero. Text beyond the buffer would be cut, newline included, so a much longer cause name
        // needs a larger row.
        std::snprintf(row, sizeof row, "| %zu | %d/%d | %.0f%% | %.0f | %s |\n", level + 1, passed, attempts,
                      attempts > 0 ? 100.0 * passed / attempts : 0.0, attempts > 0 ? static_cast<double>(frames) / attempts : 0.0,
                      commonest);
        table += row;
    }
    return WriteHeadlessOutput(options, table);
}
