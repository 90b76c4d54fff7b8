#include "app/HeadlessRunner.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "flow/LevelManager.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/RunReport.h"
#include "platform/Scene.h"
#include "platform/render/NullRenderer.h"
#include "platform/SqliteSettingsStore.h"

namespace {
constexpr float FIXED_STEP = 1.0f / 60.0f;
}

int PlayHeadless(const HeadlessOptions& options, IHeadlessGame& game, RunReport& report, int& framesPlayed) {
    framesPlayed = 0;
    Scene scene;
    NullRenderer renderer;  // draws nothing, but ages debug lines as the window would
    scene.renderer = &renderer;
    scene.random.Seed(options.seed);
    // Without events nothing in the scene records, and the run costs no report storage.
    scene.report = options.recordEvents ? &report : nullptr;

    // Without a data folder the run starts from empty settings, so that its report
    // depends on the seed and the input alone.
    std::unique_ptr<ISettingsStore> store;
    if (!options.dataDir.empty()) {
        store = SqliteSettingsStore::Open(options.dataDir);
        scene.SetSettingsStore(store.get());
    }
    if (options.startLevel >= 0) scene.settings().SetInt(LevelManager::CurrentLevelIndexKey, options.startLevel);

    if (!options.inputFile.empty()) {
        InputScript script;
        std::string error;
        if (!InputScript::LoadFile(options.inputFile, script, error)) {
            std::fprintf(stderr, "pelmora: %s\n", error.c_str());
            return 2;
        }
        scene.input.SetScript(std::move(script));
    }

    std::string error;
    if (!game.Build(scene, error)) {
        if (!error.empty() && error.back() == '\n') error.pop_back();
        std::fprintf(stderr, "pelmora: %s\n", error.c_str());
        return 2;
    }
    scene.Load();
    while (framesPlayed < options.frames) {
        scene.Step(FIXED_STEP);
        ++framesPlayed;
        if (game.Finished(scene)) break;
    }
    // The run ends as the app quits: the quit hooks save and send their event.
    scene.SendApplicationQuit();
    game.Summarize(scene, report);
    scene.Unload();  // before the store goes
    scene.report = nullptr;
    scene.SetSettingsStore(nullptr);
    scene.renderer = nullptr;
    return 0;
}

int WriteHeadlessOutput(const HeadlessOptions& options, const std::string& text) {
    return WriteRunOutput(options.reportFile, text);
}

int WriteRunOutput(const std::string& file, const std::string& text) {
    if (file.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "pelmora: cannot write the report to '%s'\n", file.c_str());
        return 2;
    }
    return 0;
}

int RunHeadless(const HeadlessOptions& options, IHeadlessGame& game) {
    RunReport report;
    int frames = 0;
    if (const int code = PlayHeadless(options, game, report, frames); code != 0) return code;
    const std::string json = report.ToJson({
        RunReport::Str("game", game.Name()),
        RunReport::Int("seed", static_cast<long long>(options.seed)),
        RunReport::Int("frames", frames),
        RunReport::Str("step", "1/60"),
    });
    return WriteHeadlessOutput(options, json);
}
