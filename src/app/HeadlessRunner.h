// Runs a scene without a window: a fixed unscaled step of 1/60 s, a seed, scripted
// input, and a JSON report at the end. The same seed and input give the same report.
#pragma once

#include <cstdint>
#include <string>

class Scene;
class RunReport;

// What a run mode plays (headless, in the window, for screenshots): builds its objects
// into the scene before load, and adds a summary to the report at the end.
class IHeadlessGame {
public:
    virtual ~IHeadlessGame() = default;
    virtual const char* Name() const = 0;
    virtual bool Build(Scene& scene, std::string& error) = 0;
    virtual void Summarize(Scene& scene, RunReport& report) = 0;
    // Asked after every frame: true ends the run before its frame budget.
    virtual bool Finished(Scene&) const { return false; }
};

struct HeadlessOptions {
    int frames = 600;        // the budget; a game may finish sooner
    std::uint64_t seed = 0;
    std::string inputFile;
    std::string reportFile;  // empty: standard output
    std::string dataDir;     // empty: an in-memory settings store
    int startLevel = -1;     // >= 0: stored as the current level index before load
    bool recordEvents = true;  // false: the report gets the summary only
    float botBlunders = 0.0f;  // the bot's taps without looking, per minute of play
};

// Returns the process exit code: 0, or 2 for bad input files or a failed build.
int RunHeadless(const HeadlessOptions& options, IHeadlessGame& game);

// One run into report without writing it anywhere; framesPlayed gets the frames stepped.
// The same exit codes as RunHeadless, with the message already on standard error.
int PlayHeadless(const HeadlessOptions& options, IHeadlessGame& game, RunReport& report, int& framesPlayed);

// Writes text to options.reportFile, or to standard output without one. 0 or 2.
int WriteHeadlessOutput(const HeadlessOptions& options, const std::string& text);
// The same with the file named (empty: standard output).
int WriteRunOutput(const std::string& file, const std::string& text);
