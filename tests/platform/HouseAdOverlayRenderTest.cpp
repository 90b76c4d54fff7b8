// The house-ad overlay drawn by the real GL back end on SDL's offscreen driver at the
// game's 540 x 960: the scrim hides the game, the card, CTA and banner show the
// creative's colours where the layout puts them. PELMORA_SHOT_DIR=folder also writes
// the frames as PNGs to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ads/HouseAdOverlay.h"
#include "platform/render/Camera.h"
#include "platform/render/GameWindow.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/ScreenCapture.h"

namespace {

// The window, the pixel read-back and the index arithmetic in At share these two sizes, so a
// sampled point is a window pixel, with y counted down from the top edge.
constexpr int W = 540;
constexpr int H = 960;

struct Pixel {
    int r, g, b;
};

// A stand-in creative picture: a diagonal gradient with a bright disc.
std::shared_ptr<Texture> Picture(int w, int h) {
    // The disc term adds to all three channels where the distance from (0.5, 0.45), in fractions
    // of the size, is under 0.25. At its centre the colour is 0.75, 0.935, 0.85; the top left
    // corner has 0.15, 0.2, 0.55.
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
            const float d = std::hypot(u - 0.5f, v - 0.45f);
            const float disc = d < 0.25f ? 1.0f : 0.0f;
            t->SetPixel(x, y, Color{0.15f + 0.5f * u + 0.35f * disc, 0.2f + 0.3f * v + 0.6f * disc, 0.55f + 0.3f * disc, 1});
        }
    }
    t->MarkDirty();
    return t;
}

// Built by hand, so the overlay is drawn without a server or a load. The tests sample the
// background and accent set here, and the 5 s duration fixes how many frames the rewarded test
// needs.
HouseAdFill Fill(const char* format) {
    HouseAdFill f;
    f.id = "0123456789abcdef0123456789abcdef";
    f.format = format;
    f.title = "Neon skins are here";
    f.body = "Unlock glowing snakes by finishing challenges.";
    f.cta = "See the skins";
    f.link = "http://127.0.0.1:8787/ads/landing/skins-neon";
    Color::FromHex("#20233A", f.background);
    Color::FromHex("#FF5A7A", f.accent);
    f.duration = 5.0f;
    f.texture = Picture(320, 320);
    return f;
}

class HouseAdOverlayRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL picks its video driver when video starts, so this has to come before the window
        // opens. The last argument replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowSettings s;
        s.width = W;
        s.height = H;
        s.offscreen = true;
        s.resizable = false;
        std::string error;
        // A fatal failure here makes gtest skip the test body, so no test runs with overlay still
        // null.
        ASSERT_TRUE(window.Open(s, error)) << error;
        window.Attach(scene);
        scene.Load();
        GameObject& cam = scene.CreateGameObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().localPosition = Vector3(0, 0, -10);
        // In bytes this is 242, 217, 26, the 0xF2, 0xD9, 0x1A the tests look for where the game
        // should show, or should not.
        cam.AddComponent<Camera>().backgroundColor = Color{0.95f, 0.85f, 0.1f, 1.0f};  // the "game": bright yellow
        overlay = &HouseAdOverlay::Ensure(scene);
    }
    // Steps one more frame before reading back, which counts towards the running time of a video.
    // A failed assertion leaves this helper, not the test that called it.
    void Frame(const char* shot) {
        scene.Step(1.0f / 60.0f);
        ASSERT_TRUE(window.renderer()->ReadPixels(W, H, pixels));
        if (const char* dir = std::getenv("PELMORA_SHOT_DIR")) {
            std::string error;
            ScreenCapture::SavePng(std::string(dir) + "/" + shot + ".png", pixels, W, H, error);
        }
    }
    Pixel At(int x, int y) const {
        // Four bytes per pixel, rows from the top: At(5, 5) starts at byte (5 * 540 + 5) * 4 =
        // 10820. The fourth byte is skipped, and the point must lie inside the frame.
        const std::size_t i = (static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)) * 4u;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    static bool Near(Pixel p, int r, int g, int b, int tol = 30) {
        return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
    }

    // Members are destroyed in reverse order, so the scene goes before the window it is attached
    // to.
    GameWindow window;
    Scene scene;
    HouseAdOverlay* overlay = nullptr;
    std::vector<std::uint8_t> pixels;
};

TEST_F(HouseAdOverlayRenderTest, InterstitialCardCoversTheGame) {
    overlay->ShowFullScreen(HouseAdOverlay::Kind::Interstitial, Fill("interstitial"), {}, 1);
    Frame("house_interstitial");
    // The uncovered game would read about 242 in red here.
    EXPECT_LT(At(5, 5).r, 40) << "the scrim hides the game";
    EXPECT_TRUE(Near(At(110, 795), 0xFF, 0x5A, 0x7A)) << "the CTA in the accent colour";
    EXPECT_TRUE(Near(At(60, 640), 0x20, 0x23, 0x3A, 12)) << "the card in the background colour";
    overlay->Close();
}

TEST_F(HouseAdOverlayRenderTest, RewardedVideoFillsTheScreenWithItsProgress) {
    overlay->ShowFullScreen(HouseAdOverlay::Kind::Rewarded, Fill("rewarded"), {}, 1);
    // With the step in Frame this makes 151 frames, about 2.5 s of the 5, so the bar is near its
    // middle: past x = 135 but short of x = 530.
    for (int i = 0; i < 150; ++i) scene.Step(1.0f / 60.0f);
    Frame("house_rewarded");
    EXPECT_FALSE(Near(At(W / 2, H / 2), 0xF2, 0xD9, 0x1A)) << "the picture covers the game";
    EXPECT_TRUE(Near(At(W / 4, H - 3), 0xFF, 0x5A, 0x7A)) << "the progress bar has passed a quarter";
    EXPECT_FALSE(Near(At(W - 10, H - 3), 0xFF, 0x5A, 0x7A)) << "but not its end";
    // Brings the total to 312 frames, or 5.2 s, just past the end of the video.
    for (int i = 0; i < 160; ++i) scene.Step(1.0f / 60.0f);
    Frame("house_rewarded_earned");
    EXPECT_TRUE(overlay->rewardEarned());
    EXPECT_TRUE(Near(At(W - 10, H - 3), 0xFF, 0x5A, 0x7A)) << "the bar full at the end";
    overlay->Close();
}

TEST_F(HouseAdOverlayRenderTest, BannerStripsTheBottomOnly) {
    overlay->ShowBanner(Fill("banner"), {}, 2);
    Frame("house_banner");
    EXPECT_TRUE(Near(At(W / 2, 200), 0xF2, 0xD9, 0x1A)) << "the game stays visible above";
    EXPECT_TRUE(Near(At(372, 900), 0x20, 0x23, 0x3A, 12)) << "the strip in the background colour";
}

}  // namespace
