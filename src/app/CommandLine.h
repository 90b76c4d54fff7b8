// The game's command line: parsed once in main() into plain options. Unknown options
// and bad values are errors with a message, never silently ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    bool headless = false;
    bool help = false;
    int frames = 600;                 // headless: frames to run (the window: only when given)
    bool framesGiven = false;         // --frames was on the line
    bool bot = false;                 // headless with the bot playing
    int runs = 1;                     // bot: runs, seeds seed .. seed + runs - 1
    int games = 1;                    // bot series: game overs each run plays through
    float botBlunders = 0.0f;         // bot: taps without looking per minute of play
    int startLevel = -1;              // headless: level index to start at (-1: as stored)
    int levelCheck = 0;               // > 0: attempts per level row of the level check
    std::optional<std::uint64_t> seed;  // none: seeded from the clock
    std::string inputFile;            // headless: scripted input (JSON)
    std::string reportFile;           // headless: where the report goes ("" = stdout); window: none
    std::string dataDir;              // persistent data folder override
    std::string configFile;           // build settings (server hosts, leaderboard secrets)
    bool window = false;              // --window: the window even with --bot
    bool fullscreen = false;          // window: fill the desktop
    std::string screen;               // a menu screen to open at start ("skins"); "" = none
    bool showcase = false;            // the scene of every rendering primitive instead of the game
    std::string screenshotFile;       // offscreen run writing PNGs ("" = none)
    std::vector<int> screenshotFrames;  // frames to capture, ascending (empty: the default frame)

    // False with a message in error for unknown options or bad values.
    static bool Parse(int argc, const char* const* argv, CommandLine& out, std::string& error);
    static const char* Usage();
};
