// The --screenshot run mode: renders a scene without a display (SDL's offscreen driver
// on Mesa), steps it at a fixed 1/60 s so the pictures are reproducible, and writes the
// chosen frames as PNG files. It logs the median frame time as it goes. Given a data
// folder it plays on its settings store, as the window does; else on empty settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/Window.h"

struct ScreenshotOptions {
    std::string file;         // with several frames, the frame number goes before the extension
    std::vector<int> frames;  // ascending, from 1; empty: DEFAULT_FRAME
    int width = 540;
    int height = 960;
    std::uint64_t seed = 1;
    std::string inputFile;    // scripted input, as a headless run takes it; empty: none
    std::string dataDir;      // the settings store's folder; empty: in-memory settings
    int startLevel = -1;      // >= 0: stored as the current level index before the build

    static constexpr int DEFAULT_FRAME = 60;
};

// Returns the process exit code: 0, 1 when rendering or writing failed, 2 when the
// data folder cannot be used, the scene failed to build or the input file is bad.
int RunScreenshots(const ScreenshotOptions& options, const SceneBuilder& build);
