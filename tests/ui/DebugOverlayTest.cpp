// The development overlays: the statistics overlay's pause and its restore of the saved
// time scale (slow motion included), its button texts and keys, the frame-rate panel's
// numbers without allocation, and the screenshot tool's file, overwrite and refusals.
#include <gtest/gtest.h>

#if PELMORA_DEVELOPMENT_BUILD

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "flow/LevelManager.h"
#include "online/FacebookManager.h"
#include "platform/DataFolder.h"
#include "platform/GameObject.h"
#include "platform/HeapAllocations.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/GameWindow.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "scene/DebugOverlayBuilder.h"
#include "support/AllocationCounter.h"
#include "support/GameSceneRig.h"
#include "support/QuietLog.h"
#include "support/SceneFixture.h"
#include "support/TempDir.h"
#include "ui/FpsPanel.h"
#include "ui/ScreenCapturer.h"
#include "ui/StatisticsUI.h"

namespace {

// Clicks a button from inside a frame's Update, where the UI's clicks arrive: before the
// frame's tweens advance with the time step the frame began with.
class ClickInUpdate : public Component {
public:
    Button* button = nullptr;
    void Update() override {
        if (!button) return;
        Button* b = button;
        button = nullptr;
        b->onClick.Invoke();
    }
};

// Records heap allocations the way the game binary's operator new does.
class AllocatesInUpdate : public Component {
public:
    int perFrame = 0;
    void Update() override {
        for (int i = 0; i < perFrame; ++i) HeapAllocations::Record();
    }
};

class FixedCountsRenderer : public IFrameRenderer {
public:
    void Render(Scene&) override {}
    FrameCounts lastFrameCounts() const override { return {7, 42}; }
};

class DebugOverlayTest : public SceneFixture {
protected:
    void SetUp() override {
        scene.input.SetScreenSize(540, 960);
        GameObject& canvasObject = scene.CreateGameObject("Canvas");
        canvasObject.AddComponent<RectTransform>();
        canvasObject.AddComponent<Canvas>();
        levels = &scene.CreateGameObject("LevelManager").AddComponent<LevelManager>();
        overlay = BuildDebugOverlay(scene, canvasObject.transform(), *levels, nullptr);
        clicker = &scene.CreateGameObject("Clicker").AddComponent<ClickInUpdate>();
        scene.Load();
        Step();
        ui = overlay.statistics;
    }

    void Click(Ref<Button>& button) {
        clicker->button = button.Get();
        Step();
    }
    void Press(KeyCode key) {
        scene.input.PushKeyDown(key);
        Step();
    }
    std::string ButtonText() { return ui->buttonText.Get()->text(); }

    QuietLog log;  // the lone LevelManager misses its partners
    LevelManager* levels = nullptr;
    DebugOverlay overlay;
    ClickInUpdate* clicker = nullptr;
    StatisticsUI* ui = nullptr;
};

TEST_F(DebugOverlayTest, HiddenAtStartAndF10ShowsAndHidesTheOverlay) {
    ASSERT_NE(ui, nullptr);
    EXPECT_FALSE(ui->isOverlayVisible());
    EXPECT_FALSE(ui->isTextPanelOpen());
    EXPECT_FALSE(ui->fpsPanel.Get()->activeSelf());
    EXPECT_EQ(ButtonText(), "Show Statistics");
    Press(KeyCode::F10);
    EXPECT_TRUE(ui->isOverlayVisible());
    Press(KeyCode::F10);
    EXPECT_FALSE(ui->isOverlayVisible());
}

// Whatever the scale when the panel opens (normal, a slow motion, another pause), the
// game stands still while it is open and closing gives back that scale, not 1.
TEST_F(DebugOverlayTest, OpenPanelPausesAndClosingRestoresTheScaleItFound) {
    for (float before : {1.0f, 0.25f, 0.0f}) {
        scene.time.timeScale = before;
        Press(KeyCode::F10);
        Click(ui->showStatisticsButton);
        EXPECT_TRUE(ui->isTextPanelOpen()) << before;
        EXPECT_EQ(ButtonText(), "Hide Statistics");
        const double clock = scene.time.time;
        Step(10);
        EXPECT_EQ(scene.time.timeScale, 0.0f) << before;
        EXPECT_EQ(scene.time.time, clock) << "scaled time ran while paused, from " << before;
        Click(ui->showStatisticsButton);
        EXPECT_FALSE(ui->isTextPanelOpen());
        EXPECT_EQ(ButtonText(), "Show Statistics");
        EXPECT_FLOAT_EQ(scene.time.timeScale, before);
        Press(KeyCode::F10);
    }
}

// A slow motion eases the scale on scaled time, like the perfect transition's. Opened in
// the middle of it, the panel must hold the pause although the tween still advances in
// the click's own frame, and closing must hand the scale back to the tween, which then
// finishes its way to 1.
TEST_F(DebugOverlayTest, SlowMotionSurvivesThePanel) {
    Time* time = &scene.time;
    scene.tweens.DoFloat([time] { return time->timeScale; }, [time](float v) { time->timeScale = v; }, 1.0f, 1.0f)
        .SetTarget(time)
        .SetEase(Ease::Linear);
    time->timeScale = 0.2f;
    Step(10);
    const float slow = time->timeScale;
    ASSERT_GT(slow, 0.2f);
    ASSERT_LT(slow, 0.5f);

    Press(KeyCode::F10);
    Click(ui->showStatisticsButton);
    Step(30);
    EXPECT_EQ(time->timeScale, 0.0f) << "the slow motion wrote over the pause";

    Click(ui->showStatisticsButton);
    EXPECT_GT(time->timeScale, 0.2f);
    EXPECT_LT(time->timeScale, 0.6f) << "closing did not give back the slow motion";
    Step(240);
    EXPECT_FLOAT_EQ(time->timeScale, 1.0f) << "the slow motion did not finish after the panel";
}

TEST_F(DebugOverlayTest, HidingTheOverlayWithThePanelOpenResumesTheGame) {
    scene.time.timeScale = 0.5f;
    Press(KeyCode::F10);
    Click(ui->showStatisticsButton);
    ASSERT_EQ(scene.time.timeScale, 0.0f);
    Press(KeyCode::F10);
    EXPECT_FALSE(ui->isOverlayVisible());
    EXPECT_FALSE(ui->isTextPanelOpen());
    EXPECT_FLOAT_EQ(scene.time.timeScale, 0.5f);
    EXPECT_EQ(ButtonText(), "Show Statistics");
}

TEST_F(DebugOverlayTest, FpsButtonFlipsThePanelWhichOutlivesTheOverlay) {
    Press(KeyCode::F10);
    Click(ui->showFPS);
    EXPECT_TRUE(ui->fpsPanel.Get()->activeInHierarchy());
    Press(KeyCode::F10);
    EXPECT_TRUE(ui->fpsPanel.Get()->activeInHierarchy()) << "hiding the buttons took the numbers too";
    Press(KeyCode::F10);
    Click(ui->showFPS);
    EXPECT_FALSE(ui->fpsPanel.Get()->activeInHierarchy());
}

TEST_F(DebugOverlayTest, StatisticsTextSaysWhetherLoggedInButNeverTheToken) {
    const auto savedId = FacebookManager::userID;
    const auto savedToken = FacebookManager::tokenString;
    FacebookManager::userID = "1234";
    FacebookManager::tokenString = "SECRET-TOKEN-XYZ";
    levels->CurrentLevelIndex(4);
    scene.settings().SetInt("playedGames", 17);
    Press(KeyCode::F10);
    Click(ui->showStatisticsButton);
    const std::string text = ui->statisticsText.Get()->text();
    FacebookManager::userID = savedId;
    FacebookManager::tokenString = savedToken;
    EXPECT_NE(text.find("level index 4"), std::string::npos) << text;
    EXPECT_NE(text.find("games played 17"), std::string::npos) << text;
    EXPECT_NE(text.find("logged in: yes"), std::string::npos) << text;
    EXPECT_EQ(text.find("SECRET-TOKEN-XYZ"), std::string::npos) << text;
}

TEST_F(DebugOverlayTest, FpsPanelShowsTheNumbersAndAllocatesNothingItself) {
    FixedCountsRenderer renderer;
    scene.renderer = &renderer;
    auto& allocator = scene.CreateGameObject("Allocator").AddComponent<AllocatesInUpdate>();
    allocator.perFrame = 3;
    Press(KeyCode::F10);
    Click(ui->showFPS);
    Step(60);
    const std::string text = overlay.fps->label.Get()->text();
    EXPECT_NE(text.find("16.7 ms  60 fps"), std::string::npos) << text;
    EXPECT_NE(text.find("draws 7  drawn 42"), std::string::npos) << text;
    EXPECT_NE(text.find("objects " + std::to_string(scene.objectCount())), std::string::npos) << text;
    EXPECT_NE(text.find("allocs/frame 3 (peak 3)"), std::string::npos) << text;
    EXPECT_EQ(overlay.fps->lastFrameAllocations(), 3);

    allocator.perFrame = 0;
    Step(30);  // the label's storage has seen its longest text
    {
        AllocationCounter counter;
        Step(120);  // eight label writes
        EXPECT_EQ(counter.count(), 0);
    }
    EXPECT_NE(overlay.fps->label.Get()->text().find("allocs/frame 0"), std::string::npos);
    scene.renderer = nullptr;
}

// The real GL back end on SDL's offscreen driver, and a data folder of the test's own.
class ScreenCapturerTest : public SceneFixture {
protected:
    static constexpr int W = 90;
    static constexpr int H = 160;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowSettings s;
        s.width = W;
        s.height = H;
        s.offscreen = true;
        s.resizable = false;
        s.samples = 0;
        std::string error;
        ASSERT_TRUE(window.Open(s, error)) << "no GL 3.3 context on the offscreen driver: " << error;
        window.Attach(scene);
        GameObject& cam = scene.CreateGameObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().localPosition = Vector3(0, 0, -10);
        camera = &cam.AddComponent<Camera>();
        capturer = &scene.CreateGameObject("Capturer").AddComponent<ScreenCapturer>();
        DataFolder::SetOverride(data.path());
        scene.Load();
    }
    void TearDown() override { DataFolder::SetOverride(""); }

    std::string ShotPath(const std::string& prefix) const { return data.File("ScreenShots/" + prefix + "_90x160.png"); }
    // The centre pixel's red of a saved PNG, or nothing when it cannot be read.
    static std::optional<int> CentreRed(const std::string& path, int& width, int& height) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return std::nullopt;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!rgba) return std::nullopt;
        width = rgba->w;
        height = rgba->h;
        const auto* px = static_cast<const Uint8*>(rgba->pixels) + (rgba->h / 2) * rgba->pitch + (rgba->w / 2) * 4;
        const int red = px[0];
        SDL_FreeSurface(rgba);
        return red;
    }
    int FilesInShots() const {
        int n = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(data.File("ScreenShots"), ec)) n += e.is_regular_file();
        return n;
    }

    GameWindow window;  // outlives the scene
    TempDir data;
    Camera* camera = nullptr;
    ScreenCapturer* capturer = nullptr;
};

TEST_F(ScreenCapturerTest, F12SavesTheFinishedFrameAndASecondShotOverwritesIt) {
    camera->backgroundColor = {1.0f, 0.0f, 0.0f, 1.0f};
    scene.input.PushKeyDown(KeyCode::F12);
    Step();
    EXPECT_FALSE(capturer->shoot);
    ASSERT_EQ(capturer->lastSavedPath(), ShotPath("store"));
    int w = 0, h = 0;
    EXPECT_EQ(CentreRed(ShotPath("store"), w, h), 255);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);

    camera->backgroundColor = {0.0f, 0.0f, 1.0f, 1.0f};
    capturer->shoot = true;
    Step();
    EXPECT_EQ(capturer->shotsSaved(), 2);
    EXPECT_EQ(CentreRed(ShotPath("store"), w, h), 0) << "the second shot did not replace the first";
    EXPECT_EQ(FilesInShots(), 1);
}

TEST_F(ScreenCapturerTest, OnlyPrefixesThatStayInTheFolderAreUsed) {
    QuietLog log;
    for (const char* bad : {"../escape", "a/b", "..", "shot.png", "with space", "/abs"}) {
        capturer->prefix = bad;
        capturer->shoot = true;
        Step();
        EXPECT_EQ(capturer->shotsSaved(), 0) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(data.File("escape_90x160.png")));
    EXPECT_FALSE(log.lines.empty());
    capturer->prefix = "promo-2_B";
    capturer->shoot = true;
    Step();
    EXPECT_EQ(capturer->lastSavedPath(), ShotPath("promo-2_B"));
    EXPECT_TRUE(std::filesystem::exists(ShotPath("promo-2_B")));
}

TEST_F(ScreenCapturerTest, AFailedWriteIsLoggedAndTheNextShotWorks) {
    QuietLog log;
    // A file where the folder should be: the folder cannot be made.
    data.Write("ScreenShots", "not a folder");
    capturer->shoot = true;
    Step();
    EXPECT_EQ(capturer->shotsSaved(), 0);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().find("ScreenCapturer"), std::string::npos) << log.lines.back();

    std::filesystem::remove(data.File("ScreenShots"));
    capturer->shoot = true;
    Step();
    EXPECT_EQ(capturer->shotsSaved(), 1);
}

// The shipped scene carries the overlay and the capturer, and the keys reach them.
TEST(DebugOverlaySceneTest, TheShippedSceneHasTheToolsOnTheirKeys) {
    QuietLog log;
    Scene scene;
    std::string error;
    ASSERT_TRUE(BuildShippedScene(scene, error)) << error;
    scene.Step(1.0f / 60.0f);
    StatisticsUI* ui = scene.FindObjectOfType<StatisticsUI>();
    ScreenCapturer* capturer = scene.FindObjectOfType<ScreenCapturer>();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(capturer, nullptr);
    EXPECT_FALSE(ui->isOverlayVisible());

    scene.input.PushKeyDown(KeyCode::F10);
    scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(ui->isOverlayVisible());
    const std::string text = ui->BuildStatisticsText();
    EXPECT_NE(text.find("level index 0"), std::string::npos) << text;
    EXPECT_NE(text.find("row 0 of "), std::string::npos) << text;
    EXPECT_NE(text.find("session score 0"), std::string::npos) << text;

    // No renderer in this scene: the shot is refused with a line, and play goes on.
    scene.input.PushKeyDown(KeyCode::F12);
    scene.Step(1.0f / 60.0f);
    EXPECT_EQ(capturer->shotsSaved(), 0);
    scene.Step(1.0f / 60.0f);
    scene.Unload();
}

}  // namespace

#endif  // PELMORA_DEVELOPMENT_BUILD
