#include "app/HeadlessRunner.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/RunReport.h"
#include "platform/Scene.h"
#include "platform/render/NullRenderer.h"
#include "platform/SqliteSettingsStore.h"

namespace {
constexpr float FIXED_STEP = 1.0f / 60.0f;
}

int RunHeadless(const HeadlessOptions& options, IHeadlessGame& game) {
    Scene scene;
    NullRenderer renderer;  // draws nothing, but ages debug lines as the window would
    scene.renderer = &renderer;
    scene.random.Seed(options.seed);
    RunReport report;
    scene.report = &report;

    // Without a data folder the run starts from empty settings, so that its report
    // depends on the seed and the input alone.
    std::unique_ptr<ISettingsStore> store;
    if (!options.dataDir.empty()) {
        store = SqliteSettingsStore::Open(options.dataDir);
        scene.SetSettingsStore(store.get());
    }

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
    for (int i = 0; i < options.frames; ++i) scene.Step(FIXED_STEP);
    game.Summarize(scene, report);

    const std::string json = report.ToJson({
        RunReport::Str("game", game.Name()),
        RunReport::Int("seed", static_cast<long long>(options.seed)),
        RunReport::Int("frames", options.frames),
        RunReport::Str("step", "1/60"),
    });
    scene.Unload();  // before the store goes
    scene.SetSettingsStore(nullptr);
    scene.renderer = nullptr;

    if (options.reportFile.empty()) {
        std::fwrite(json.data(), 1, json.size(), stdout);
        return 0;
    }
    std::ofstream out(options.reportFile, std::ios::binary | std::ios::trunc);
    out << json;
    out.close();
    if (!out) {
        std::fprintf(stderr, "pelmora: cannot write the report to '%s'\n", options.reportFile.c_str());
        return 2;
    }
    return 0;
}
