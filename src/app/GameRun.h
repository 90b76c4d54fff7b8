// The game scene as the headless runner plays it: the scene itself plus a recorder that
// writes what happened into the run report (state changes, lane changes, the live count,
// blocks hit, perfect transitions, level points won, the game-over request, and the head
// and camera once a second). With the bot on, the bot plays instead of scripted input
// and the run ends at its first game over. The window and the screenshots play it too,
// for their reports and the watched bot. The summary ends with what the settings store
// keeps across launches: the best score and the hints seen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/HeadlessRunner.h"
#include "platform/Object.h"

class AdmobManager;
class Bot;
class Component;

class GameRun : public IHeadlessGame {
public:
    // What a run came to, read by Summarize (also without a report's events).
    struct Outcome {
        int startLevel = 0;     // the level index the run began in
        int endLevel = 0;       // the level index it ended in
        int levelUps = 0;
        int frames = 0;         // frames the scene stepped
        std::string deathCause = "none";  // "outside_view", "block", "obstacle" or "none"
        int liveCount = 0;
        int laneChanges = 0;
        int blocksHit = 0;
        int perfects = 0;
        int levelPoints = 0;
        int taps = 0;           // the bot's
        int gameOvers = 0;
        int revives = 0;        // paid by a watched rewarded video
        int interstitials = 0;  // shown
        // Game overs that found an interstitial loaded (the pacing counter): with the
        // remote interval n, one in n + 1 of them shows it.
        int interstitialTurns = 0;
        int rewardedShown = 0;
        int rewardedSkipped = 0;  // closed before they paid
        int skinsUnlocked = 0;    // by a challenge in this run
        int skinsOwned = 0;       // unlocked at the end, all runs on the store included
        int playedGames = 0;      // the store's count at the end
        int bestScore = 0;
    };

    explicit GameRun(bool bot = false);
    ~GameRun() override;

    const char* Name() const override { return _bot ? "bot" : "game"; }
    bool Build(Scene& scene, std::string& error) override;
    // Starts reading the scene's data files (and painting the skins' looks) on a worker,
    // for the next Build: the window's start does it while the window opens.
    void PrefetchTuning();
    void Summarize(Scene& scene, RunReport& report) override;
    bool Finished(Scene& scene) const override;

    const Outcome& outcome() const { return _outcome; }

    // A menu screen opened at start by pressing its button, as a player would ("skins");
    // empty: none.
    std::string openScreen;
    static bool IsMenuScreen(std::string_view name);
    static const char* MenuScreenNames();  // for messages: "skins, ..."

    // With the bot: the run also ends at its first level-up (the level check).
    bool stopAtLevelUp = false;
    // With the bot: game overs a run plays through (pressing on after each) before it ends.
    int games = 1;
    // With the bot: taps without looking, per minute of play (a weaker player).
    float blundersPerMinute = 0.0f;
    // Frames after the last game over that a run with an interstitial ready waits for it.
    static constexpr int INTERSTITIAL_WAIT_FRAMES = 90;
    static constexpr int AD_REPORT_FRAMES = 30;
    // With the bot: a watched bot (window, screenshots) leaves every screen up for a
    // while and presses on after a game over, as a player would.
    bool watched = false;
    static constexpr int WATCHED_BOT_DWELL_FRAMES = 45;

private:
    struct TuningPrefetch;

    bool _bot = false;
    std::unique_ptr<TuningPrefetch> _tuning;
    Component* _recorder = nullptr;
    Ref<AdmobManager> _adapter;
    Bot* _botPlayer = nullptr;
    Outcome _outcome;
};

// `--bot --runs N [--games G]`: N bot runs with seeds options.seed .. seed + N - 1, each
// in a fresh scene and each through G game overs, into one JSON report: a line per run
// and a summary over the runs. Exit code 0, or 2 when a run cannot be built or the
// report cannot be written.
int RunBotSeries(const HeadlessOptions& options, int runs, int games = 1);

// `--level-check K`: for every row of the level table, K bot attempts (seeds
// options.seed ..) that start at that level; an attempt passes when it reaches the next
// level. Prints a Markdown table. Exit code as RunBotSeries.
int RunLevelCheck(const HeadlessOptions& options, int attempts);
