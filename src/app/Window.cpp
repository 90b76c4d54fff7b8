#include "app/Window.h"

#include <cstdio>

#include "app/HeadlessRunner.h"
#include "flow/LevelManager.h"
#include "platform/DataFolder.h"
#include "platform/RunReport.h"
#include "platform/Scene.h"
#include "platform/SqliteSettingsStore.h"
#include "platform/audio/AudioDevice.h"
#include "platform/haptics/Haptics.h"
#include "platform/haptics/SdlControllerHaptics.h"
#include "platform/render/GameWindow.h"
#include "ui/BackButton.h"

std::unique_ptr<SqliteSettingsStore> OpenRunStore(const std::string& folder) {
    std::string error;
    auto store = SqliteSettingsStore::OpenInFolder(folder, error);
    if (!store) std::fprintf(stderr, "pelmora: cannot keep the game's data: %s\n", error.c_str());
    return store;
}

int RunWindowed(const WindowRunOptions& options, const SceneBuilder& build) {
    // Before the window: a game that cannot keep its data does not start.
    std::unique_ptr<SqliteSettingsStore> store;
    if (options.keepData) {
        store = OpenRunStore(DataFolder::Path());
        if (!store) return 2;
    }

    WindowSettings settings;
    settings.fullscreen = options.fullscreen;
    GameWindow window;
    std::string error;
    if (!window.Open(settings, error)) {
        std::fprintf(stderr, "pelmora: cannot open the game window: %s\n", error.c_str());
        return 1;
    }
    // Sound and vibration outlive the scene whose sources and components use them.
    std::unique_ptr<IAudioDevice> audio = AudioDevice::Open();
    AudioDevice::Set(audio.get());
    SdlControllerHaptics haptics(window.controllers());
    Haptics::Set(&haptics);
    RunReport report;
    int code = 0;
    {
        // Made after the window and the store, so it goes first: its objects never
        // outlive the renderer, and its last writes reach the store.
        Scene scene;
        scene.random.Seed(options.seed);
        scene.SetSettingsStore(store.get());
        if (!options.reportFile.empty()) scene.report = &report;
        if (options.startLevel >= 0) scene.settings().SetInt(LevelManager::CurrentLevelIndexKey, options.startLevel);
        if (!build(scene, error)) {
            std::fprintf(stderr, "pelmora: %s\n", error.c_str());
            code = 2;
        } else {
            window.Attach(scene);
            // The back key with nothing open sends the game to the task bar (and so
            // pauses it) instead of quitting.
            BackButton::moveAppToBackground = [w = &window] { w->Minimize(); };
            scene.Load();
            const int frames = window.Run(scene, options.frames);
            window.Quit(scene);  // a spent frame budget ends as a close does
            if (options.summarize) options.summarize(scene, report);
            scene.Unload();
            BackButton::moveAppToBackground = nullptr;
            if (!options.reportFile.empty()) {
                const std::string json = report.ToJson({
                    RunReport::Str("game", options.name),
                    RunReport::Int("seed", static_cast<long long>(options.seed)),
                    RunReport::Int("frames", frames),
                    RunReport::Str("step", "real time"),
                });
                code = WriteRunOutput(options.reportFile, json);
            }
        }
        scene.report = nullptr;
        scene.renderer = nullptr;
        scene.SetSettingsStore(nullptr);
    }
    return code;
}
