// The windowed run mode: opens the game window, builds the scene on the settings store
// of a data folder, and runs the real-time loop until the window closes (the close
// button, SIGTERM or SIGINT) or a frame budget is spent. Called from main() when
// --headless and --screenshot are not given. In a browser the loop runs on after main
// returns, and pelmora_report() gives a page the report of the run so far.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class RunReport;
class Scene;
class SqliteSettingsStore;

// Builds the objects of the scene that a run mode shows, before Load; false with a
// message in error.
using SceneBuilder = std::function<bool(Scene& scene, std::string& error)>;
// Adds the run's summary to its report, after the quit hooks and before the scene unloads.
using RunSummary = std::function<void(Scene& scene, RunReport& report)>;

struct WindowRunOptions {
    bool fullscreen = false;
    std::uint64_t seed = 0;
    bool keepData = true;    // the data folder's settings store; false: in-memory settings
    int startLevel = -1;     // >= 0: stored as the current level index before the build
    int frames = -1;         // >= 0: the run ends after this many frames, as a close would
    std::string reportFile;  // non-empty: the end-of-run report is written there
    const char* name = "game";  // the report's "game"
    RunSummary summarize;    // may be empty: the report has no summary then
};

// Returns the process exit code: 0, 1 when no window or GL context could be made, 2
// when the data folder cannot be used, the scene failed to build or the report cannot
// be written. In a browser it returns 0 once the loop has started, and the run goes on
// (see WindowRunGoesOn); the build's captures must stay alive as long.
int RunWindowed(const WindowRunOptions& options, const SceneBuilder& build);
// Whether a run that RunWindowed started is still going after it returned (in a
// browser): then what the run uses must outlive main.
bool WindowRunGoesOn();

// The settings store in folder for a run mode that must keep its data; null after
// printing why to standard error (an empty folder: none could be determined).
std::unique_ptr<SqliteSettingsStore> OpenRunStore(const std::string& folder);
