#include "app/Window.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <utility>

#include "app/HeadlessRunner.h"
#include "flow/LevelManager.h"
#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/Prefetch.h"
#include "platform/RunReport.h"
#include "platform/Scene.h"
#include "platform/SqliteSettingsStore.h"
#include "platform/audio/AudioDevice.h"
#include "platform/haptics/Haptics.h"
#include "platform/render/GameWindow.h"
#include "ui/BackButton.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include "platform/web/BrowserHaptics.h"
using WindowHaptics = BrowserHaptics;
#else
#include "platform/haptics/SdlControllerHaptics.h"
using WindowHaptics = SdlControllerHaptics;
#endif

std::unique_ptr<SqliteSettingsStore> OpenRunStore(const std::string& folder) {
    std::string error;
    auto store = SqliteSettingsStore::OpenInFolder(folder, error);
    if (!store) std::fprintf(stderr, "pelmora: cannot keep the game's data: %s\n", error.c_str());
    return store;
}

namespace {

// Times the start-up's phases one after another, for the log.
class PhaseClock {
public:
    void Lap(double& ms) {
        const auto now = std::chrono::steady_clock::now();
        ms = std::chrono::duration<double, std::milli>(now - _last).count();
        _last = now;
    }

private:
    std::chrono::steady_clock::time_point _last = std::chrono::steady_clock::now();
};

// Everything a windowed run holds while its loop runs. In a browser the loop outlives
// RunWindowed's call, so the run lives on the heap until the loop ends.
class WindowRun {
public:
    explicit WindowRun(const WindowRunOptions& options) : _options(options) {}

    // Opens everything and loads the scene; the exit code when the run ends before its
    // loop (-1: the loop may start).
    int Begin(const SceneBuilder& build) {
        PhaseClock clock;
        // Before the window: a game that cannot keep its data does not start.
        if (_options.keepData) {
            _store = OpenRunStore(DataFolder::Path());
            if (!_store) return 2;
        }
        clock.Lap(_phases.store);
        // The sound device comes up on a worker while the window and the GL driver do.
        Prefetch<std::unique_ptr<IAudioDevice>> audio;
        audio.Start([] { return AudioDevice::Open(); });
        WindowSettings settings;
        settings.fullscreen = _options.fullscreen;
        std::string error;
        if (!_window.Open(settings, error)) {
            std::fprintf(stderr, "pelmora: cannot open the game window: %s\n", error.c_str());
            return 1;
        }
        clock.Lap(_phases.window);
        // Sound and vibration outlive the scene whose sources and components use them.
        std::optional<std::unique_ptr<IAudioDevice>> opened = audio.Take();
        _audio = opened ? std::move(*opened) : AudioDevice::Open();
        AudioDevice::Set(_audio.get());
#ifdef __EMSCRIPTEN__
        _haptics = std::make_unique<WindowHaptics>();
#else
        _haptics = std::make_unique<WindowHaptics>(_window.controllers());
#endif
        Haptics::Set(_haptics.get());
        clock.Lap(_phases.audio);
        // Made after the window and the store, so it goes first: its objects never
        // outlive the renderer, and its last writes reach the store.
        _scene = std::make_unique<Scene>();
        Scene& scene = *_scene;
        scene.random.Seed(_options.seed);
        scene.SetSettingsStore(_store.get());
        if (!_options.reportFile.empty()) scene.report = &_report;
        if (_options.startLevel >= 0) scene.settings().SetInt(LevelManager::CurrentLevelIndexKey, _options.startLevel);
        if (!build(scene, error)) {
            std::fprintf(stderr, "pelmora: %s\n", error.c_str());
            return 2;
        }
        clock.Lap(_phases.build);
        _window.Attach(scene);
        // The back key with nothing open sends the game to the task bar (and so
        // pauses it) instead of quitting.
        BackButton::moveAppToBackground = [w = &_window] { w->Minimize(); };
        scene.Load();
        clock.Lap(_phases.load);
        Log::Info("Window: start-up phases: store %.0f ms, window and renderer %.0f ms, audio %.0f ms, scene build %.0f ms, "
                  "load %.0f ms",
                  _phases.store, _phases.window, _phases.audio, _phases.build, _phases.load);
        return -1;
    }

    // The report as the run's end writes it, with the summary of the run so far.
    std::string ReportSoFar(int frames) {
        if (_options.summarize) _options.summarize(*_scene, _report);
        return ReportJson(frames);
    }
    std::string ReportJson(int frames) const {
        return _report.ToJson({
            RunReport::Str("game", _options.name),
            RunReport::Int("seed", static_cast<long long>(_options.seed)),
            RunReport::Int("frames", frames),
            RunReport::Str("step", "real time"),
        });
    }
    int framesSoFar() const { return _scene ? _scene->time.frameCount : 0; }

    // After the loop: the quit hooks, the summary and the report.
    int End(int frames) {
        Scene& scene = *_scene;
        _window.Quit(scene);  // a spent frame budget ends as a close does
        if (_options.summarize) _options.summarize(scene, _report);  // while the scene is still there
        scene.Unload();
        BackButton::moveAppToBackground = nullptr;
        int code = 0;
        if (!_options.reportFile.empty()) code = WriteRunOutput(_options.reportFile, ReportJson(frames));
        return code;
    }

    GameWindow& window() { return _window; }
    Scene& scene() { return *_scene; }

    ~WindowRun() {
        if (_scene) {
            _scene->report = nullptr;
            _scene->renderer = nullptr;
            _scene->SetSettingsStore(nullptr);
            _scene.reset();
        }
        BackButton::moveAppToBackground = nullptr;
        Haptics::Set(nullptr);
        AudioDevice::Set(nullptr);
    }

private:
    WindowRunOptions _options;
    struct Phases {
        double store = 0, window = 0, audio = 0, build = 0, load = 0;  // ms
    } _phases;
    // Declared in the order they are made; they go in reverse (the scene first).
    std::unique_ptr<SqliteSettingsStore> _store;
    GameWindow _window;
    std::unique_ptr<IAudioDevice> _audio;
    std::unique_ptr<IHaptics> _haptics;
    RunReport _report;
    std::unique_ptr<Scene> _scene;
};

// The run in progress: a page (or a bot) asks it for the report while it plays.
WindowRun* g_current = nullptr;

}  // namespace

extern "C" {
// The report of the run in progress as JSON, the same as the run writes with --report at
// its end; empty when no run is going. The text stays valid until the next call.
#ifdef __EMSCRIPTEN__
EMSCRIPTEN_KEEPALIVE
#endif
const char* pelmora_report() {
    static std::string json;
    json = g_current ? g_current->ReportSoFar(g_current->framesSoFar()) : std::string();
    return json.c_str();
}
}

bool WindowRunGoesOn() { return g_current != nullptr; }

int RunWindowed(const WindowRunOptions& options, const SceneBuilder& build) {
    auto run = std::make_unique<WindowRun>(options);
    const int early = run->Begin(build);
    if (early >= 0) return early;
    WindowRun* live = run.release();
    g_current = live;
    // Returns after the loop on the desktop; in a browser at once, with the run alive
    // until the loop ends (then nobody waits for the code).
    static int code = 0;
    code = 0;
    live->window().Start(live->scene(), options.frames, [live](int frames) {
        g_current = nullptr;
        code = live->End(frames);
        delete live;
    });
    return code;
}
