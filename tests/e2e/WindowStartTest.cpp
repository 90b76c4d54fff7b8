// The window build's start on SDL's offscreen driver, with its glyphs, data, icons and
// sounds made on workers while the window opens: it reaches its first frame and logs where
// the start went, and a data file the worker could not read stops it as before.
#include <gtest/gtest.h>

#include <string>

#include "support/GameProcess.h"
#include "support/TempDir.h"

namespace {

const std::string WINDOW_ENV = "SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null";

TEST(WindowStartTest, ReachesItsFirstFrameAndLogsThePhasesOfTheStart) {
    TempDir data;
    const GameProcessResult r = RunGame("--frames 3 --data-dir " + data.path(), WINDOW_ENV);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    for (const char* line : {"Window: start-up phases: store ", "scene build ", "Window: first frame presented "}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in: " << r.out;
    }
}

TEST(WindowStartTest, ADataFileReadAheadThatIsBadStopsTheStart) {
    TempDir assets;
    std::string scene = ReadFile(std::string(PELMORA_SOURCE_DIR) + "/assets/scene.json");
    const std::size_t at = scene.find("\"holderZ\"");
    ASSERT_NE(at, std::string::npos);
    scene.replace(at, 9, "\"holderZWas\"");
    assets.Write("scene.json", scene);
    for (const char* name : {"levels.json", "skins.json"}) {
        assets.Write(name, ReadFile(std::string(PELMORA_SOURCE_DIR) + "/assets/" + name));
    }
    TempDir data;
    const GameProcessResult r =
        RunGame("--frames 3 --data-dir " + data.path(), WINDOW_ENV + " PELMORA_ASSETS=" + assets.path());
    EXPECT_EQ(r.exitCode, 2) << r.out;
    EXPECT_NE(r.out.find("'camera.holderZ'"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("first frame presented"), std::string::npos) << r.out;
}

}  // namespace
