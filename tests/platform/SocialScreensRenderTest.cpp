// The login dialog, the account panel and the toast drawn by the real GL back end on
// SDL's offscreen driver at 540 x 960: the scrim dims the game, the card sits in the
// middle with its fields and buttons, the toast's pill shows near the bottom and fades
// by itself on unscaled time. PELMORA_SHOT_DIR=folder also writes the frames as PNGs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Toast.h"
#include "platform/render/Camera.h"
#include "platform/render/GameWindow.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/ScreenCapture.h"
#include "platform/social/HouseAccountPanel.h"
#include "platform/social/HouseLoginDialog.h"
#include "platform/social/SocialCardKit.h"
#include "platform/ui/TextField.h"
#include "support/QuietLog.h"

namespace {

constexpr int W = 540;
constexpr int H = 960;

// Channels are ints, so sums and differences of bytes neither wrap nor lose their sign.
struct Pixel {
    int r, g, b;
};

class SocialScreensRenderTest : public ::testing::Test {
protected:
    // The driver is chosen before Open, because SDL reads the variable when its video starts. A
    // fatal failure here keeps gtest from running the test body, so the tests can rely on an open
    // window.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowSettings s;
        s.width = W;
        s.height = H;
        s.offscreen = true;
        s.resizable = false;
        std::string error;
        ASSERT_TRUE(window.Open(s, error)) << error;
        window.Attach(scene);
        scene.Load();
        GameObject& cam = scene.CreateGameObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().localPosition = Vector3(0, 0, -10);
        cam.AddComponent<Camera>().backgroundColor = Color{0.95f, 0.85f, 0.1f, 1.0f};  // the "game": bright yellow
    }
    // Reads the pixels back after the step, so a change made before the call is what At then sees.
    // The assertion leaves only this method, not the test that called it.
    void Frame(const char* shot) {
        scene.Step(1.0f / 60.0f);
        ASSERT_TRUE(window.renderer()->ReadPixels(W, H, pixels));
        if (const char* dir = std::getenv("PELMORA_SHOT_DIR")) {
            std::string error;
            ScreenCapture::SavePng(std::string(dir) + "/" + shot + ".png", pixels, W, H, error);
        }
    }
    // Four bytes a pixel, rows counted from the top: At(5, 5) starts at byte (5 * 540 + 5) * 4 =
    // 10820. Needs a Frame first, x below W and y below H.
    Pixel At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)) * 4u;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Compares each channel by itself. The colour is scaled and cut to an int, so a green of 0.85
    // becomes 216 and a tolerance of 20 accepts 196 to 236.
    static bool Near(Pixel p, Color c, int tol = 16) {
        return std::abs(p.r - static_cast<int>(c.r * 255)) <= tol && std::abs(p.g - static_cast<int>(c.g * 255)) <= tol &&
               std::abs(p.b - static_cast<int>(c.b * 255)) <= tol;
    }

    QuietLog log;
    GameWindow window;
    // Declared after the window, so it is destroyed before the window it is attached to.
    Scene scene;
    std::vector<std::uint8_t> pixels;
};

TEST_F(SocialScreensRenderTest, TheLoginDialogCoversTheGameWithItsCard) {
    HouseLoginDialog& dialog = HouseLoginDialog::Open(scene, {});
    dialog.nameField().SetText("<b>Zoë</b>");
    Frame("login_register");
    const Pixel corner = At(5, 5);
    // The undimmed red is about 242, so the two bounds rule out both a missing scrim and a black
    // one.
    EXPECT_LT(corner.r, 140) << "the scrim dims the game";
    EXPECT_GT(corner.r, 40) << "but the game still shows through";
    EXPECT_TRUE(Near(At(W / 2, 480), SocialCardKit::CARD)) << "the card between the field and the buttons";
    EXPECT_TRUE(Near(At(W / 2 - 120, 590), SocialCardKit::GREEN, 24)) << "the LOG IN button";
    EXPECT_TRUE(Near(At(W / 2 + 100, 370), SocialCardKit::FIELD, 24)) << "the name field";
    dialog.nameField().SetText("A");
    dialog.Submit();
    Frame("login_error");
    dialog.SwitchMode();
    Frame("login_with_code");
    dialog.SwitchMode();
    dialog.nameField().SetText("Zoë");
    dialog.Submit();
    Frame("login_busy");
    EXPECT_EQ(dialog.mode(), HouseLoginDialog::Mode::Busy);
    dialog.ShowCode("Zoë", "ABCD-EFGH");
    Frame("login_code");
    dialog.Close();
    Frame("login_closed");
    EXPECT_TRUE(Near(At(5, 5), Color{0.95f, 0.85f, 0.1f, 1.0f}, 20)) << "closed, the game is back";
}

TEST_F(SocialScreensRenderTest, TheAccountPanelShowsTheName) {
    HouseAccountPanel& panel = HouseAccountPanel::Open(scene, "Ann", {});
    panel.ShowCode("ABCD-EFGH");
    Frame("account_panel");
    EXPECT_TRUE(Near(At(W / 2, 230), SocialCardKit::CARD)) << "the card is drawn";
    EXPECT_LT(At(5, 5).r, 140);
    panel.Close();
}

TEST_F(SocialScreensRenderTest, TheToastShowsNearTheBottomAndFadesOnUnscaledTime) {
    Frame("toast_none");
    // The background is one flat colour, so this sample also stands for the pill's column 92
    // pixels to the left. Its channels add up to about 484, which leaves the pill less than about
    // 184.
    const Pixel before = At(W / 2, H - 160);
    Toast::Show("login failed");
    scene.time.timeScale = 0.0f;  // the game may be paused under it
    Frame("toast_up");
    EXPECT_EQ(Toast::Current(), "login failed");
    const Pixel pill = At(W / 2 - 92, H - 160);
    EXPECT_LT(pill.r + pill.g + pill.b, before.r + before.g + before.b - 300) << "a dark pill over the game";
    EXPECT_TRUE(Near(At(W / 2, H / 2), Color{0.95f, 0.85f, 0.1f, 1.0f}, 20)) << "the rest of the game untouched";
    // Steps past the toast's whole life with the time scale still 0, so a toast counting scaled
    // time would never go. The two extra frames cover the fraction lost in the cast.
    for (int i = 0; i < static_cast<int>(Toast::SHOW_SECONDS * 60) + 2; ++i) scene.Step(1.0f / 60.0f);
    Frame("toast_gone");
    EXPECT_EQ(Toast::Current(), "");
    EXPECT_TRUE(Near(At(W / 2 - 92, H - 160), Color{0.95f, 0.85f, 0.1f, 1.0f}, 20));
}

}  // namespace
