// Entry point: parses the command line and runs the game headless (until the window
// loop exists, the windowed start runs the same headless demonstration).
#include <chrono>
#include <cstdio>
#include <string>

#include "app/CommandLine.h"
#include "app/Demo.h"
#include "app/HeadlessRunner.h"
#include "online/BuildSettings.h"
#include "platform/DataFolder.h"
#include "platform/Random.h"

int main(int argc, char** argv) {
    CommandLine cl;
    std::string error;
    if (!CommandLine::Parse(argc, argv, cl, error)) {
        std::fprintf(stderr, "pelmora: %s\n%s", error.c_str(), CommandLine::Usage());
        return 2;
    }
    if (cl.help) {
        std::fputs(CommandLine::Usage(), stdout);
        return 0;
    }
    if (!cl.dataDir.empty()) DataFolder::SetOverride(cl.dataDir);
    BuildSettings settings;
    if (!BuildSettings::LoadForStart(cl.configFile, DataFolder::Path(), settings, error)) {
        std::fprintf(stderr, "pelmora: bad build settings: %s\n", error.c_str());
        return 2;
    }
    BuildSettings::SetCurrent(settings);

    HeadlessOptions options;
    options.frames = cl.frames;
    options.seed = cl.seed ? *cl.seed : Random::ClockSeed();
    options.inputFile = cl.inputFile;
    options.reportFile = cl.reportFile;
    options.dataDir = cl.dataDir;
    if (!cl.headless) {
        std::fprintf(stderr, "pelmora: the game window is not built yet; running the headless demonstration\n");
    }
    DemoGame demo;
    return RunHeadless(options, demo);
}
