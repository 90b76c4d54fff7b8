#include "app/CommandLine.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

}  // namespace

const char* CommandLine::Usage() {
    return "usage: pelmora [options]\n"
           "  --headless            run without a window: fixed 1/60 s step, null renderer and audio,\n"
           "                        scripted input, machine-readable report\n"
           "  --frames N            frames to run headless (default 600)\n"
           "  --seed S              seed of the game's random numbers (default: from the clock)\n"
           "  --input FILE          scripted input for a headless run (JSON)\n"
           "  --report FILE         write the headless report there instead of standard output\n"
           "  --data-dir DIR        persistent data folder (default $XDG_DATA_HOME/pelmora)\n"
           "  --config FILE         build settings: server hosts and leaderboard secrets (JSON;\n"
           "                        default: config.json in the data folder, if there)\n"
           "  --help                this text\n";
}

bool CommandLine::Parse(int argc, const char* const* argv, CommandLine& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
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
            out.help = true;
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            if (!ParseNumber(v, out.frames) || out.frames < 0) {
                error = "--frames needs a whole number of frames, got '" + std::string(v) + "'";
                return false;
            }
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            std::uint64_t s = 0;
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
        } else {
            error = "unknown option '" + std::string(arg) + "'";
            return false;
        }
    }
    return true;
}
