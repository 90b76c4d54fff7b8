// Key screens of the real game (start screen, a run, the game over, the skin shop, the
// leaderboard) rendered by the binary's --screenshot on the offscreen driver and held to
// the reference images in tests/e2e/screens/: a renderer change must draw the same pixels.
// The references are of Mesa's llvmpipe; on another driver the test is skipped.
// PELMORA_WRITE_REFERENCES=1 rewrites them from the current build (check them by eye).
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "support/GameProcess.h"
#include "support/OfflineServices.h"
#include "support/TempDir.h"

namespace {

struct Screen {
    const char* name;  // reference file tests/e2e/screens/NAME.png
    const char* args;
    int frame;
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

// Frames where the screen is fully up (not mid-fade); each run is deterministic by seed.
const Screen SCREENS[] = {
    {"start", "--bot --seed 2", 1},
    {"run", "--bot --seed 2", 300},
    {"game_over", "--bot --bot-blunders 60 --seed 1", 265},
    {"skins", "--screen skins --seed 3", 30},
    {"leaderboard", "--screen leaderboard --seed 3", 30},
};

// Same driver, same pixels: llvmpipe is exact run to run. The slack only absorbs a
// rounding step on a few edge pixels, should a build's float maths differ slightly.
constexpr int CHANNEL_SLACK = 2;
constexpr double MAX_SLACK_SHARE = 0.001;

class ScreensRenderTest : public ::testing::TestWithParam<Screen> {};

TEST_P(ScreensRenderTest, MatchesTheReference) {
    const Screen& s = GetParam();
    TempDir dir;
    const std::string shot = dir.File("shot.png");
    // Every service at a closed port: what a server on the default port answers (the
    // leaderboard's list, an ad) must not change the pixels.
    const std::string config = dir.File("offline.json");
    std::ofstream(config) << "{\"statisticsHost\":\"" << CLOSED_HOST << "\",\"leaderboardHost\":\"" << CLOSED_HOST
                          << "\",\"adsHost\":\"" << CLOSED_HOST << "\",\"remoteConfigHost\":\"" << CLOSED_HOST
                          << "\",\"identityHost\":\"" << CLOSED_HOST << "\"}";
    const GameProcessResult r = RunGame(std::string(s.args) + " --config '" + config + "' --data-dir '" + dir.path() + "' --screenshot '" + shot +
                                            "' --screenshot-frames " + std::to_string(s.frame),
                                        "SDL_VIDEODRIVER=offscreen");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    if (r.out.find("llvmpipe") == std::string::npos) GTEST_SKIP() << "the references are of llvmpipe";
    const std::string reference = std::string(PELMORA_SOURCE_DIR) + "/tests/e2e/screens/" + s.name + ".png";
    if (std::getenv("PELMORA_WRITE_REFERENCES")) {
        std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote " << reference;
    }
    SDL_Surface* got = IMG_Load(shot.c_str());
    SDL_Surface* want = IMG_Load(reference.c_str());
    ASSERT_NE(got, nullptr) << shot << ": " << IMG_GetError();
    ASSERT_NE(want, nullptr) << reference << ": " << IMG_GetError();
    SDL_Surface* a = SDL_ConvertSurfaceFormat(got, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* b = SDL_ConvertSurfaceFormat(want, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(got);
    SDL_FreeSurface(want);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->w, b->w);
    ASSERT_EQ(a->h, b->h);
    int slack = 0, wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < a->h; ++y) {
        const auto* pa = static_cast<const std::uint8_t*>(a->pixels) + y * a->pitch;
        const auto* pb = static_cast<const std::uint8_t*>(b->pixels) + y * b->pitch;
        for (int x = 0; x < a->w; ++x) {
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(pa[x * 4 + c] - pb[x * 4 + c]));
            if (worst == 0) continue;
            if (worst <= CHANNEL_SLACK) {
                ++slack;
                continue;
            }
            if (wrong++ == 0) firstX = x, firstY = y;
        }
    }
    const int pixels = a->w * a->h;
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    EXPECT_EQ(wrong, 0) << s.name << ": " << wrong << " pixels differ, the first at (" << firstX << ", " << firstY << ")";
    EXPECT_LE(slack, static_cast<int>(pixels * MAX_SLACK_SHARE)) << s.name << ": " << slack << " pixels off by a rounding step";
}

INSTANTIATE_TEST_SUITE_P(KeyScreens, ScreensRenderTest, ::testing::ValuesIn(SCREENS),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

}  // namespace
