/*
 * Plays a scene in an offscreen window at a fixed step, times every frame it steps and saves the
 * chosen ones as PNG files. RunScreenshots first sets up what the scene may read while it is built
 * (seed, settings store, start level, input script), then builds it, attaches the window and
 * loads, in that order. The loop runs to the last frame asked for. After it the median time is
 * logged and the scene is unloaded before the window and the store go.
 */
#include "app/Screenshot.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include "flow/LevelManager.h"
#include "platform/Log.h"
#include "platform/SqliteSettingsStore.h"
#include "platform/InputScript.h"
#include "platform/Scene.h"
#include "platform/render/GameWindow.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/ScreenCapture.h"

int RunScreenshots(const ScreenshotOptions& options, const SceneBuilder& build) {
    std::vector<int> frames = options.frames;
    if (frames.empty()) frames.push_back(ScreenshotOptions::DEFAULT_FRAME);
    std::unique_ptr<SqliteSettingsStore> store;
    if (!options.dataDir.empty()) {
        store = OpenRunStore(options.dataDir);
        if (!store) return 2;
    }

    WindowSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.offscreen = true;
    settings.resizable = false;
    GameWindow window;
    std::string error;
    if (!window.Open(settings, error)) {
        std::fprintf(stderr, "pelmora: cannot render offscreen: %s\n", error.c_str());
        return 1;
    }
    // Declared after the store and the window so that it is destroyed before them, also on the
    // early returns below, which skip the teardown at the end.
    Scene scene;
    scene.random.Seed(options.seed);
    scene.SetSettingsStore(store.get());
    if (options.startLevel >= 0) scene.settings().SetInt(LevelManager::CurrentLevelIndexKey, options.startLevel);
    if (!options.inputFile.empty()) {
        InputScript script;
        if (!InputScript::LoadFile(options.inputFile, script, error)) {
            std::fprintf(stderr, "pelmora: %s\n", error.c_str());
            return 2;
        }
        scene.input.SetScript(std::move(script));
    }
    if (!build(scene, error)) {
        std::fprintf(stderr, "pelmora: %s\n", error.c_str());
        return 2;
    }
    window.Attach(scene);
    scene.Load();

    const bool several = frames.size() > 1;
    std::vector<std::uint8_t> pixels;
    std::vector<double> frameMs;
    frameMs.reserve(static_cast<std::size_t>(frames.back()));
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    int result = 0;
    // Index of the next frame to save. It moves on only at a match, so the list must rise strictly
    // from 1: with {5, 5, 10} it would wait on the second 5 and never reach 10.
    std::size_t next = 0;
    for (int frame = 1; frame <= frames.back(); ++frame) {
        if (!window.PumpEvents(scene)) break;  // Ctrl-C or SIGTERM arrive as a quit
        const Uint64 start = SDL_GetPerformanceCounter();
        scene.Step(1.0f / 60.0f);
        window.renderer()->ReadPixels(1, 1, pixels);  // waits for the GPU, so the time is the whole frame
        // The clock is read before any saving, so writing a PNG does not count in the frame's
        // time.
        frameMs.push_back(static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 / freq);
        if (frames[next] == frame) {
            ++next;
            const int w = window.drawableWidth(), h = window.drawableHeight();
            const std::string path = ScreenCapture::FramePath(options.file, frame, several);
            if (!window.renderer()->ReadPixels(w, h, pixels) || !ScreenCapture::SavePng(path, pixels, w, h, error)) {
                std::fprintf(stderr, "pelmora: screenshot of frame %d: %s\n", frame, error.c_str());
                result = 1;
            } else {
                Log::Info("Screenshot: frame %d written to %s (%dx%d)", frame, path.c_str(), w, h);
            }
        }
        window.Present();
    }
    if (frameMs.size() > 10) {
        std::vector<double> steady(frameMs.begin() + 10, frameMs.end());  // the first frames upload and warm up
        // Puts only the middle value in place, without a full sort. 60 frames leave 50 after the
        // skip, and index 25 is the upper of the two middle ones. The counts logged with it are
        // the last frame's.
        std::nth_element(steady.begin(), steady.begin() + static_cast<std::ptrdiff_t>(steady.size() / 2), steady.end());
        const GlRenderer::Stats& s = window.renderer()->lastStats();
        Log::Info("Screenshot: median frame %.2f ms over %zu frames (%d meshes, %d texts, %d particles, %d lines, %d draws)",
                  steady[steady.size() / 2], steady.size(), s.meshes, s.texts, s.particles, s.lines, s.drawCalls);
    }
    window.Quit(scene);  // the last frame ends as a close does
    scene.Unload();
    scene.renderer = nullptr;
    scene.SetSettingsStore(nullptr);  // before the store goes
    return result;
}
