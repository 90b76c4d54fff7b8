// The window loop on SDL's offscreen driver: SDL events pushed into a running loop
// reach the scene as application hooks and input, and frame timing follows the rules.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/GameWindow.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace {

// Records the hooks and, in its Update, runs whatever the test scheduled for a frame.
class LoopSpy : public Component {
public:
    std::vector<std::string> calls;
    std::vector<float> deltas;
    std::function<void(int frame, LoopSpy& self)> onFrame;

    void Update() override {
        const int frame = scene().time.frameCount;
        deltas.push_back(scene().time.unscaledDeltaTime);
        if (scene().input.GetKeyDown(KeyCode::Escape)) calls.push_back("key Escape @" + std::to_string(frame));
        if (scene().input.GetKeyDown(KeyCode::A)) calls.push_back("key A @" + std::to_string(frame));
        if (scene().input.GetKeyDown(KeyCode::Z)) calls.push_back("key Z @" + std::to_string(frame));
        if (scene().input.GetKeyDown(KeyCode::F10)) calls.push_back("key F10 @" + std::to_string(frame));
        if (scene().input.GetKeyDown(KeyCode::F12)) calls.push_back("key F12 @" + std::to_string(frame));
        if (scene().input.GetPointerDown()) {
            const Vector2 p = scene().input.pointerPosition();
            calls.push_back("down " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)));
        }
        if (onFrame) onFrame(frame, *this);
    }
    // The clocks when a pause hook ran.
    struct Moment {
        int frame;
        double time, unscaledTime;
        double wall, cpu;  // seconds of the steady clock and of this thread's CPU
    };
    std::vector<Moment> pauses;

    void OnApplicationPause(bool paused) override {
        calls.push_back(paused ? "pause true" : "pause false");
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        pauses.push_back({scene().time.frameCount, scene().time.time, scene().time.unscaledTime, wall,
                          static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9});
    }
    void OnApplicationQuit() override { calls.push_back("quit"); }
};

void PushWindowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    SDL_PushEvent(&e);
}

void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

void PushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowSettings s;
        s.width = 90;
        s.height = 160;
        s.offscreen = true;
        s.samples = 0;
        std::string error;
        ASSERT_TRUE(window.Open(s, error)) << "no window on the offscreen driver: " << error;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // whatever opening the window queued
        spy = &scene.CreateGameObject("Spy").AddComponent<LoopSpy>();
        scene.Load();
    }

    GameWindow window;
    Scene scene;
    LoopSpy* spy = nullptr;
};

// One close request is one quit, however often the caller pumps afterwards (SDL turns
// Ctrl-C into SDL_QUIT, and the screenshot loop pumps every frame).
TEST_F(WindowTest, QuitHooksRunOnceWhenEventsArePumpedAgain) {
    PushQuit();
    EXPECT_FALSE(window.PumpEvents(scene));
    EXPECT_FALSE(window.PumpEvents(scene));
    EXPECT_FALSE(window.PumpEvents(scene));
    EXPECT_EQ(spy->calls, (std::vector<std::string>{"quit"}));
}

// Focus loss and minimising pause the game once; while it is away no frame runs and
// neither clock moves, and it comes back where it was, without the time away in its
// next frame. The window comes back on another thread's events, as a desktop sends them.
TEST_F(WindowTest, PausedWindowStandsStillUntilRestoredAndResumesWhereItWas) {
    constexpr auto AWAY = std::chrono::milliseconds(300);
    spy->onFrame = [](int frame, LoopSpy&) {
        if (frame == 3) {
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
            PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);  // the same pause: heard once
            PushWindowEvent(SDL_WINDOWEVENT_HIDDEN);     // minimised without a window manager
        }
        if (frame == 6) PushQuit();
    };
    std::atomic<bool> done{false};
    std::thread desktop([&] {
        std::this_thread::sleep_for(AWAY);
        PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
        PushWindowEvent(SDL_WINDOWEVENT_SHOWN);         // already resumed
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        // A loop that never resumes would hang the test: close it instead.
        for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) PushQuit();
    });
    const int frames = window.Run(scene, 100);
    done = true;
    desktop.join();

    EXPECT_EQ(frames, 6) << "the loop ends at the quit";
    EXPECT_EQ(spy->calls, (std::vector<std::string>{"pause true", "pause false", "quit"}));
    ASSERT_EQ(spy->pauses.size(), 2u);
    const LoopSpy::Moment& away = spy->pauses[0];
    const LoopSpy::Moment& back = spy->pauses[1];
    EXPECT_EQ(away.frame, 3);
    EXPECT_EQ(back.frame, away.frame) << "no frame ran while paused";
    EXPECT_EQ(back.time, away.time);
    EXPECT_EQ(back.unscaledTime, away.unscaledTime);
    EXPECT_GE(back.wall - away.wall, 0.25);
    // Waiting, not spinning: the main thread slept through the time away.
    EXPECT_LT(back.cpu - away.cpu, 0.1) << "the paused loop kept the CPU busy";
    ASSERT_EQ(spy->deltas.size(), 6u);
    EXPECT_LT(spy->deltas[3], 0.1f) << "the time away counted into the next frame";
}

TEST_F(WindowTest, WindowCloseQuitsToo) {
    spy->onFrame = [](int frame, LoopSpy&) {
        if (frame == 1) PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    };
    EXPECT_EQ(window.Run(scene, 100), 1);
    EXPECT_EQ(spy->calls, std::vector<std::string>{"quit"});
}

TEST_F(WindowTest, KeysAndPointerReachInputInTheNextFrame) {
    spy->onFrame = [](int frame, LoopSpy&) {
        if (frame != 1) return;
        PushKey(SDLK_ESCAPE);
        PushKey(SDLK_a);
        PushKey(SDLK_z);
        PushKey(SDLK_q);  // not a game key
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 30;
        e.button.y = 100;
        SDL_PushEvent(&e);
    };
    window.Run(scene, 3);
    const std::vector<std::string> expected = {"key Escape @2", "key A @2", "key Z @2", "down 30,100"};
    EXPECT_EQ(spy->calls, expected);
    EXPECT_EQ(scene.input.screenWidth(), 90);
    EXPECT_EQ(scene.input.screenHeight(), 160);
}

void PushControllerButton(Uint8 button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = button;
    e.cbutton.state = SDL_PRESSED;
    SDL_PushEvent(&e);
}

// Every way a player taps or goes back, one per frame: Space and Enter tap like A, a
// controller's A taps and its B is the back key; other buttons do nothing. The
// development keys F10 and F12 come through under their own names.
TEST_F(WindowTest, TapAndBackKeysAndControllerButtonsMapToTheGameKeys) {
    struct Case {
        const char* name;
        std::function<void()> push;
        const char* heard;  // nullptr: nothing
    };
    const std::vector<Case> cases = {
        {"Space", [] { PushKey(SDLK_SPACE); }, "key A"},
        {"Enter", [] { PushKey(SDLK_RETURN); }, "key A"},
        {"keypad Enter", [] { PushKey(SDLK_KP_ENTER); }, "key A"},
        {"device back", [] { PushKey(SDLK_AC_BACK); }, "key Escape"},
        {"F10, the statistics overlay", [] { PushKey(SDLK_F10); }, "key F10"},
        {"F12, a screenshot", [] { PushKey(SDLK_F12); }, "key F12"},
        {"controller A", [] { PushControllerButton(SDL_CONTROLLER_BUTTON_A); }, "key A"},
        {"controller B", [] { PushControllerButton(SDL_CONTROLLER_BUTTON_B); }, "key Escape"},
        {"controller X", [] { PushControllerButton(SDL_CONTROLLER_BUTTON_X); }, nullptr},
        {"controller start", [] { PushControllerButton(SDL_CONTROLLER_BUTTON_START); }, nullptr},
    };
    for (const Case& c : cases) {
        spy->calls.clear();
        c.push();
        ASSERT_TRUE(window.PumpEvents(scene));
        scene.Step(1.0f / 60.0f);
        const std::vector<std::string> expected =
            c.heard ? std::vector<std::string>{std::string(c.heard) + " @" + std::to_string(scene.time.frameCount)}
                    : std::vector<std::string>{};
        EXPECT_EQ(spy->calls, expected) << c.name;
    }
}

TEST_F(WindowTest, F11TogglesFullScreen) {
    ASSERT_FALSE(window.fullscreen());
    PushKey(SDLK_F11);
    ASSERT_TRUE(window.PumpEvents(scene));
    EXPECT_TRUE(window.fullscreen());
    PushKey(SDLK_F11);
    ASSERT_TRUE(window.PumpEvents(scene));
    EXPECT_FALSE(window.fullscreen());
    scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(spy->calls.empty()) << "F11 is no game key";
}

TEST_F(WindowTest, LongFrameIsCappedAtAThirdOfASecond) {
    spy->onFrame = [](int frame, LoopSpy&) {
        if (frame == 2) SDL_Delay(450);
    };
    window.Run(scene, 4);
    ASSERT_EQ(spy->deltas.size(), 4u);
    EXPECT_FLOAT_EQ(spy->deltas[2], GameWindow::MAX_FRAME_SECONDS);
    EXPECT_LT(spy->deltas[3], 0.2f);
}

TEST_F(WindowTest, TargetFrameRatePacesTheLoop) {
    scene.time.targetFrameRate = 20;
    const Uint64 start = SDL_GetTicks64();
    window.Run(scene, 6);
    const Uint64 elapsed = SDL_GetTicks64() - start;
    EXPECT_GE(elapsed, 290u) << "six frames at 20 per second";
    // A busy machine may run late, never early.
    for (std::size_t i = 2; i < spy->deltas.size(); ++i) EXPECT_GE(spy->deltas[i], 0.045f);
}

// The default window (resizable, multisampling chosen for the driver): after a resize
// the input reports the new size and the UI lays itself out for it. (The offscreen
// driver keeps its first surface, so the pixels of a resized frame cannot be read.)
TEST(WindowResizeTest, InputAndCanvasFollowTheNewSize) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowSettings s;
    s.width = 90;
    s.height = 160;
    s.offscreen = true;
    GameWindow window;
    std::string error;
    ASSERT_TRUE(window.Open(s, error)) << error;
    EXPECT_TRUE(window.samples() == 0 || window.samples() == 4) << window.samples();
    Scene scene;
    window.Attach(scene);
    scene.Load();
    GameObject& root = scene.CreateGameObject("Canvas");
    Canvas& canvas = root.AddComponent<Canvas>();
    GameObject& box = scene.CreateGameObject("Box", &root.transform());
    auto& rt = box.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0.5f, 0.0f};
    rt.sizeDelta = {540, 480};

    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 180, 320);
    ASSERT_TRUE(window.PumpEvents(scene));
    EXPECT_EQ(scene.input.screenWidth(), 180);
    EXPECT_EQ(scene.input.screenHeight(), 320);
    scene.Step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(canvas.scaleFactor(), 1.0f / 6.0f);
    const UiRect r = rt.screenRect();
    EXPECT_NEAR(r.width, 90.0f, 0.01f);
    EXPECT_NEAR(r.x, 45.0f, 0.01f);
    EXPECT_NEAR(r.y + r.height, 320.0f, 0.01f);
}

struct OptionCase {
    std::vector<const char*> args;
    bool ok;
    std::vector<int> frames;
    const char* errorPart;
};

TEST(RunModeOptionsTest, ScreenshotAndWindowOptionsParseOrFailWithAMessage) {
    const OptionCase cases[] = {
        {{"--screenshot", "s.png"}, true, {}, ""},
        {{"--screenshot", "s.png", "--screenshot-frames", "30,5,30"}, true, {5, 30}, ""},
        {{"--fullscreen", "--showcase"}, true, {}, ""},
        {{"--screenshot", "s.png", "--screenshot-frames", "0"}, false, {}, "--screenshot-frames"},
        {{"--screenshot", "s.png", "--screenshot-frames", "3,"}, false, {}, "--screenshot-frames"},
        {{"--screenshot", "s.png", "--screenshot-frames", "two"}, false, {}, "--screenshot-frames"},
        {{"--screenshot-frames", "3"}, false, {}, "needs --screenshot"},
        {{"--screenshot"}, false, {}, "needs a value"},
        {{"--headless", "--screenshot", "s.png"}, false, {}, "--headless"},
        // The window takes a frame budget and writes the report when it quits.
        {{"--frames", "10", "--report", "r.json"}, true, {}, ""},
        {{"--window", "--bot", "--frames", "10"}, true, {}, ""},
        // Options that would be ignored are refused.
        {{"--screenshot", "s.png", "--frames", "10"}, false, {}, "not --screenshot"},
        {{"--screenshot", "s.png", "--report", "r.json"}, false, {}, "not --screenshot"},
        {{"--window", "--headless"}, false, {}, "--window cannot run --headless"},
        {{"--window", "--screenshot", "s.png"}, false, {}, "--window cannot run with --screenshot"},
        {{"--window", "--bot", "--runs", "2"}, false, {}, "shows one run"},
        {{"--input", "taps.json"}, false, {}, "--input belongs to --headless or --screenshot"},
        {{"--screenshot", "s.png", "--input", "taps.json"}, true, {}, ""},
        {{"--headless", "--showcase"}, false, {}, "--showcase needs the window"},
        {{"--headless", "--fullscreen"}, false, {}, "--fullscreen needs the window"},
        {{"--fullscreen", "--screenshot", "s.png"}, false, {}, "--fullscreen has no meaning"},
        {{"--headless", "--frames", "10", "--report", "r.json"}, true, {}, ""},
    };
    for (const OptionCase& c : cases) {
        std::vector<const char*> argv = {"pelmora"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandLine cl;
        std::string error;
        const bool ok = CommandLine::Parse(static_cast<int>(argv.size()), argv.data(), cl, error);
        const std::string label = c.args.empty() ? "" : c.args.back();
        EXPECT_EQ(ok, c.ok) << label << ": " << error;
        if (ok) {
            EXPECT_EQ(cl.screenshotFrames, c.frames) << label;
        } else {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << label << ": " << error;
        }
    }
}

}  // namespace
