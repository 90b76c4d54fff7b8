/*
 * Turns argv into the fields of CommandLine in two stages. Parse first walks the arguments left to
 * right, converting each value and stopping at the first bad one, then tests the options against
 * each other, so their order on the line does not matter to those tests. Between the tests it
 * derives options: a level check switches the bot on, and a bot with neither window nor screenshot
 * becomes headless. The later tests read these derived values, so their order counts.
 */
#include "app/CommandLine.h"

#include "app/GameRun.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// Succeeds only when the whole text is one decimal number that fits T. Empty text, a leading space
// or plus sign, and overflow are refused by from_chars. On failure out may still have changed:
// "12x" stores 12 and returns false.
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

// "30,60,90" into ascending, distinct frame numbers (each at least 1).
bool ParseFrameList(std::string_view text, std::vector<int>& out) {
    // A repeated option therefore replaces the earlier list instead of adding to it.
    out.clear();
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        int frame = 0;
        // An empty item is no number, so "30,,60" fails here; by then out already holds 30.
        if (!ParseNumber(item, frame) || frame < 1) return false;
        out.push_back(frame);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
        // Without this test the loop would end normally on the empty rest and "30," would pass as
        // "30".
        if (text.empty()) return false;  // a trailing comma
    }
    if (out.empty()) return false;
    // unique drops only neighbouring equals, so the sort has to come first: "60,30,60" becomes 30,
    // 60, 60 and then 30, 60.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

}  // namespace

// One string literal with static lifetime, so the caller frees nothing. The defaults are typed
// into the text by hand: a default changed in the struct, such as the 600 frames, must be changed
// here too.
const char* CommandLine::Usage() {
    return "usage: pelmora [options]\n"
           "  --headless            run without a window: fixed 1/60 s step, null renderer and audio,\n"
           "                        scripted input, machine-readable report; sends nothing to\n"
           "                        the servers unless --config is given\n"
           "  --frames N            frames to run headless (default 600; --level-check: 7200 per\n"
           "                        attempt); in the window, quit after N frames\n"
           "  --bot                 headless with the bot playing instead of scripted input (with\n"
           "                        --screenshot or --window: the bot plays the rendered run); a run\n"
           "                        ends at its first game over (see --games); the report has a\n"
           "                        line per run and a summary (no event list)\n"
           "  --runs N              bot runs, with seeds S .. S+N-1 (default 1)\n"
           "  --games G             game overs each bot run plays through, playing again\n"
           "                        after each (default 1)\n"
           "  --bot-blunders B      the bot also taps without looking, B times a minute of\n"
           "                        play on average: a weaker player who dies (default 0)\n"
           "  --start-level L       start at level index L (0 is the first level)\n"
           "  --level-check K       K bot attempts starting at each level of the table; prints a\n"
           "                        Markdown table of the share that reaches the next level\n"
           "  --seed S              seed of the game's random numbers (default: from the clock)\n"
           "  --input FILE          scripted input for a headless or screenshot run (JSON)\n"
           "  --report FILE         write the headless report there instead of standard output; in\n"
           "                        the window, write the same report there when the game quits\n"
           "  --data-dir DIR        persistent data folder (default $XDG_DATA_HOME/pelmora): the\n"
           "                        settings store of the window, and of headless and screenshot\n"
           "                        runs that name it\n"
           "  --config FILE         build settings: server hosts and leaderboard secrets (JSON;\n"
           "                        default: config.json in the data folder, if there)\n"
           "  --window              play in the game window (the default); with --bot, watch the\n"
           "                        bot play there\n"
           "  --fullscreen          open the window full screen (F11 toggles it)\n"
           "  --screen NAME         start with a menu screen open: skins, leaderboard\n"
           "  --showcase            show every rendering primitive instead of the game\n"
           "  --screenshot FILE     render offscreen (no display needed) and write PNG files\n"
           "  --screenshot-frames LIST  frames to capture, comma separated (default 60); with\n"
           "                        several, FILE gets the frame number: shot-0030.png\n"
           "  --help                this text\n";
}

// Expects out to hold its defaults: options not on the line keep what out had, and the combination
// tests read those fields as well. When it returns false, out may be partly filled; when it
// returns true, error is untouched.
bool CommandLine::Parse(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    // Whether an option was given needs its own flag where the value cannot tell: "--runs 1"
    // leaves runs equal to its default, yet is refused without the bot. This flag lives in out
    // because the caller needs it too.
    bool& framesGiven = out.framesGiven;
    bool runsGiven = false;
    bool gamesGiven = false;
    bool blundersGiven = false;
    // The range is tested only after a successful parse, so into may already hold the refused
    // number: "--runs 0" stores 0 and returns false.
    auto count = [&](std::string_view option, std::string_view v, int lowest, int& into) {
        if (ParseNumber(v, into) && into >= lowest) return true;
        error = std::string(option) + " needs a whole number from " + std::to_string(lowest) + " up, got '" + std::string(v) + "'";
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves the loop's own index on, so that the value is not read again as an option. The
        // next argument is taken as it is, leading dash included: "--start-level -1" gets as far
        // as the range test and is refused there.
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--headless") {
            out.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad option elsewhere on the line still makes Parse
            // fail.
            out.help = true;
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            framesGiven = true;
            if (!ParseNumber(v, out.frames) || out.frames < 0) {
                error = "--frames needs a whole number of frames, got '" + std::string(v) + "'";
                return false;
            }
        } else if (arg == "--bot") {
            out.bot = true;
        } else if (arg == "--runs") {
            // The order matters: value fills v before count reads it, and whichever of the two
            // fails has set the message.
            if (!value(v) || !count(arg, v, 1, out.runs)) return false;
            runsGiven = true;
        } else if (arg == "--games") {
            if (!value(v) || !count(arg, v, 1, out.games)) return false;
            gamesGiven = true;
        } else if (arg == "--bot-blunders") {
            if (!value(v)) return false;
            int perMinute = 0;
            if (!ParseNumber(v, perMinute) || perMinute < 0 || perMinute > 600) {
                error = "--bot-blunders needs a whole number from 0 to 600, got '" + std::string(v) + "'";
                return false;
            }
            out.botBlunders = static_cast<float>(perMinute);
            blundersGiven = true;
        } else if (arg == "--start-level") {
            // With 0 as the lowest level, the default of -1 can mean "not given", and the tests
            // below use startLevel >= 0 for that. In the same way levelCheck starts from 1 and
            // keeps 0 for "not given".
            if (!value(v) || !count(arg, v, 0, out.startLevel)) return false;
        } else if (arg == "--level-check") {
            if (!value(v) || !count(arg, v, 1, out.levelCheck)) return false;
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            std::uint64_t s = 0;
            // from_chars takes no minus sign for an unsigned type, so "-1" is refused rather than
            // wrapping round to a huge seed. A seed of 0 stays distinct from no seed because the
            // field is optional.
            if (!ParseNumber(v, s)) {
                error = "--seed needs a non-negative whole number, got '" + std::string(v) + "'";
                return false;
            }
            out.seed = s;
        } else if (arg == "--input") {
            if (!value(v)) return false;
            out.inputFile = v;
        } else if (arg == "--report") {
            if (!value(v)) return false;
            out.reportFile = v;
        } else if (arg == "--data-dir") {
            if (!value(v)) return false;
            out.dataDir = v;
        } else if (arg == "--config") {
            if (!value(v)) return false;
            out.configFile = v;
        } else if (arg == "--window") {
            out.window = true;
        } else if (arg == "--fullscreen") {
            out.fullscreen = true;
        } else if (arg == "--screen") {
            if (!value(v)) return false;
            if (!GameRun::IsMenuScreen(v)) {
                error = "--screen takes " + std::string(GameRun::MenuScreenNames()) + ", got '" + std::string(v) + "'";
                return false;
            }
            out.screen = v;
        } else if (arg == "--showcase") {
            out.showcase = true;
        } else if (arg == "--screenshot") {
            if (!value(v)) return false;
            // An empty screenshotFile means "no screenshot" to all the tests below, so an empty
            // name would make the option vanish without a message.
            if (v.empty()) {
                error = "--screenshot needs a file name";
                return false;
            }
            out.screenshotFile = v;
        } else if (arg == "--screenshot-frames") {
            if (!value(v)) return false;
            // ParseFrameList shortens its own copy of the view, so the message can still quote the
            // whole list.
            if (!ParseFrameList(v, out.screenshotFrames)) {
                error = "--screenshot-frames needs frame numbers from 1 up, comma separated, got '" + std::string(v) + "'";
                return false;
            }
        } else {
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        }
    }
    // Here headless can come only from the line itself, because the bot has not switched it on
    // yet.
    if (out.window && (out.headless || !out.screenshotFile.empty())) {
        error = std::string("--window cannot run ") + (out.headless ? "--headless" : "with --screenshot");
        return false;
    }
    // The bot and its level check are headless runs of their own kind.
    if (out.levelCheck > 0) {
        if (runsGiven || out.startLevel >= 0) {
            error = "--level-check plays every level itself and takes neither --runs nor --start-level";
            return false;
        }
        // Must happen before the bot block: it lets "--level-check 5 --bot-blunders 3" pass
        // without --bot and gives the level check the bot's own tests.
        out.bot = true;
    }
    if (out.bot) {
        if (!out.inputFile.empty()) {
            error = "--bot plays by itself and takes no --input";
            return false;
        }
        // With --screenshot or --window the bot plays the rendered run instead.
        if (!out.screenshotFile.empty() && (runsGiven || out.levelCheck > 0)) {
            error = "--screenshot with --bot renders one run: no --runs or --level-check";
            return false;
        }
        if (out.window && (runsGiven || out.levelCheck > 0)) {
            error = "--window with --bot shows one run: no --runs or --level-check";
            return false;
        }
        // From here on a plain bot run counts as headless, which is why "--bot --fullscreen" is
        // refused further down.
        if (out.screenshotFile.empty() && !out.window) out.headless = true;
    } else if (blundersGiven) {
        error = "--bot-blunders belongs to --bot";
        return false;
    } else if (runsGiven || gamesGiven) {
        error = runsGiven ? "--runs belongs to --bot" : "--games belongs to --bot";
        return false;
    }
    // Relies on the derived headless: "--bot --games 3" passes, while adding --window leaves
    // headless false and is refused. Without a bot, --games has already been turned away above.
    if (gamesGiven && (out.levelCheck > 0 || !out.headless)) {
        error = "--games belongs to a headless --bot series";
        return false;
    }
    // The bot is named separately because in a window or screenshot run it is not headless, yet
    // may still choose its level.
    if (out.startLevel >= 0 && !out.headless && !out.bot) {
        error = "--start-level belongs to --headless or --bot";
        return false;
    }
    if (!out.screenshotFrames.empty() && out.screenshotFile.empty()) {
        error = "--screenshot-frames needs --screenshot FILE";
        return false;
    }
    // Only an explicit --headless can fail here, since the bot does not set it when a screenshot
    // is asked for.
    if (out.headless && !out.screenshotFile.empty()) {
        error = "--screenshot renders frames and cannot run --headless";
        return false;
    }
    // An option that would be ignored is refused, so nobody believes it took effect.
    if (!out.screenshotFile.empty() && (framesGiven || !out.reportFile.empty())) {
        error = "--frames and --report belong to --headless or the window, not --screenshot";
        return false;
    }
    // The bot has refused --input already, so this catches a player's window run.
    if (!out.inputFile.empty() && !out.headless && out.screenshotFile.empty()) {
        error = "--input belongs to --headless or --screenshot";
        return false;
    }
    if (!out.screen.empty() && (out.bot || out.showcase)) {
        error = std::string("--screen opens a menu screen for a player, not with ") + (out.bot ? "--bot" : "--showcase");
        return false;
    }
    if (out.headless && (out.showcase || out.fullscreen)) {
        error = std::string(out.showcase ? "--showcase" : "--fullscreen") + " needs the window and cannot run --headless";
        return false;
    }
    if (out.fullscreen && !out.screenshotFile.empty()) {
        error = "--fullscreen has no meaning for an offscreen --screenshot";
        return false;
    }
    return true;
}
