// Scroll views and UI animators without a display: the scene's input carries the screen
// size, the pointer and the wheel; the scene is stepped by hand at 1/60 s.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/FloatCurve.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/GameWindow.h"
#include "platform/render/GlRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiWorld.h"
#include "support/UiFixture.h"

namespace {

constexpr float EPS = 1e-2f;
constexpr int ROWS = 10;
constexpr float ROW_HEIGHT = 100.0f;
// The viewport in reference units: bottom-left corner and size. The content is ten rows
// tall, so it scrolls by 600 at most.
constexpr float VIEW_X = 100.0f, VIEW_Y = 500.0f, VIEW_W = 600.0f, VIEW_H = 400.0f;
constexpr float MAX_SCROLL = ROWS * ROW_HEIGHT - VIEW_H;

// The UI fixture's canvas holding a scroll view of image rows.
class UiScrollTest : public UiFixture {
protected:
    // Content pinned to the viewport's top; rows stacked down from it.
    void BuildScrollView() {
        GameObject& view = Box("Viewport", nullptr, VIEW_X, VIEW_Y, VIEW_W, VIEW_H);
        view.AddComponent<UiImage>();
        scroll = &view.AddComponent<ScrollRect>();
        GameObject& content = scene.CreateGameObject("Content", &view.transform());
        auto& crt = content.AddComponent<RectTransform>();
        crt.anchorMin = {0, 1};
        crt.anchorMax = {1, 1};
        crt.pivot = {0.5f, 1};
        crt.sizeDelta = {0, ROWS * ROW_HEIGHT};
        scroll->content = &crt;
        for (int i = 0; i < ROWS; ++i) {
            GameObject& row = scene.CreateGameObject("Row", &content.transform());
            auto& rt = row.AddComponent<RectTransform>();
            rt.anchorMin = {0, 1};
            rt.anchorMax = {1, 1};
            rt.pivot = {0.5f, 1};
            rt.anchoredPosition = {0, -i * ROW_HEIGHT};
            rt.sizeDelta = {0, ROW_HEIGHT - 4};
            row.AddComponent<UiImage>();
            rows.push_back(&row);
        }
    }

    void Drag(Vector2 from, Vector2 to) {
        const Vector2 a = Screen(from.x, from.y), b = Screen(to.x, to.y);
        scene.input.PushPointerDown(a.x, a.y);
        Step();
        scene.input.PushPointerMove(b.x, b.y);
        Step();
        scene.input.PushPointerUp(b.x, b.y);
        Step();
    }
    // A tap here moves the pointer in between, as a finger does.
    void Tap(float x, float y) { Drag({x, y}, {x, y}); }

    ScrollRect* scroll = nullptr;
    std::vector<GameObject*> rows;
};

TEST_F(UiScrollTest, DragMovesTheContentAndClampsAtBothEnds) {
    struct Case {
        const char* name;
        float startOffset;
        float dragUp;  // reference units, positive lifts the content
        float expected;
    };
    const Case cases[] = {
        {"up within range", 0, 250, 250},
        {"down within range", 500, -200, 300},
        {"past the bottom end", 100, 2000, MAX_SCROLL},
        {"past the top end", 300, -900, 0},
        {"pull at the top stays", 0, -150, 0},
    };
    BuildScrollView();
    const float cx = VIEW_X + VIEW_W * 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->SetScrollOffset(c.startOffset);
        ASSERT_NEAR(scroll->scrollOffset(), c.startOffset, EPS);
        // The press lands on a row image: the scroll view above it takes the drag.
        Drag({cx, VIEW_Y + 100}, {cx, VIEW_Y + 100 + c.dragUp});
        EXPECT_NEAR(scroll->scrollOffset(), c.expected, EPS);
        // The content's top never drops into the viewport nor its bottom rises into it.
        const UiRect content = scroll->content->rect();
        EXPECT_GE(content.max().y, VIEW_Y + VIEW_H - EPS);
        EXPECT_LE(content.min().y, VIEW_Y + EPS);
    }
}

TEST_F(UiScrollTest, ContentShorterThanTheViewportDoesNotMove) {
    BuildScrollView();
    scroll->content->sizeDelta.y = VIEW_H * 0.5f;
    EXPECT_NEAR(scroll->maxScroll(), 0.0f, EPS);
    Drag({VIEW_X + 50, VIEW_Y + VIEW_H - 20}, {VIEW_X + 50, VIEW_Y + VIEW_H + 300});
    EXPECT_NEAR(scroll->scrollOffset(), 0.0f, EPS);
}

TEST_F(UiScrollTest, WheelScrollsOnlyOverTheViewport) {
    struct Case {
        const char* name;
        bool overView;
        std::vector<float> notches;  // pushed before one frame each
        float expected;
    };
    const float step = 80.0f;
    const std::vector<Case> cases = {
        {"towards the user shows what is below", true, {-2}, 2 * step},
        {"back up again", true, {-3, 1}, 2 * step},
        {"notches of one frame add up", true, {-1.5f}, 1.5f * step},
        {"clamped at the bottom", true, {-100}, MAX_SCROLL},
        {"clamped at the top", true, {-1, 50}, 0},
        {"outside the viewport nothing moves", false, {-3}, 0},
    };
    BuildScrollView();
    scroll->wheelStep = step;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->SetScrollOffset(0);
        const Vector2 p = c.overView ? Screen(VIEW_X + 10, VIEW_Y + 10) : Screen(VIEW_X + 10, VIEW_Y - 100);
        scene.input.PushPointerMove(p.x, p.y);
        for (float n : c.notches) {
            scene.input.PushWheel(n);
            Step();
        }
        EXPECT_NEAR(scroll->scrollOffset(), c.expected, EPS);
        // Latched for one frame only.
        Step();
        EXPECT_EQ(scene.input.wheelDelta(), 0.0f);
        EXPECT_NEAR(scroll->scrollOffset(), c.expected, EPS);
    }
}

TEST_F(UiScrollTest, InputAddsWheelNotchesOfOneFrame) {
    scene.input.PushWheel(1.0f);
    scene.input.PushWheel(-3.0f);
    Step();
    EXPECT_FLOAT_EQ(scene.input.wheelDelta(), -2.0f);
    Step();
    EXPECT_FLOAT_EQ(scene.input.wheelDelta(), 0.0f);
}

TEST_F(UiScrollTest, ClippedRowsTakeNoPresses) {
    // Under the spot where row 7 hangs below the viewport lies a plain button.
    auto& behind = Box("Behind", nullptr, VIEW_X, VIEW_Y - 400, VIEW_W, 400).AddComponent<Button>();
    BuildScrollView();
    auto& rowButton = rows[7]->AddComponent<Button>();
    int behindClicks = 0, rowClicks = 0;
    behind.onClick.Subscribe([&] { ++behindClicks; });
    rowButton.onClick.Subscribe([&] { ++rowClicks; });

    const float x = VIEW_X + 50;
    const float rowMid = VIEW_Y + VIEW_H - 7.5f * ROW_HEIGHT;  // well below the viewport
    ASSERT_LT(rowMid, VIEW_Y);
    Tap(x, rowMid);
    EXPECT_EQ(rowClicks, 0);
    EXPECT_EQ(behindClicks, 1);
    scene.ui.BuildNodes();
    EXPECT_EQ(scene.ui.ControlAt(Screen(x, rowMid)), &behind);

    // Scrolled into view the same row takes the press.
    scroll->SetScrollOffset(MAX_SCROLL);
    const float shownMid = rowMid + MAX_SCROLL;
    ASSERT_GT(shownMid, VIEW_Y);
    Tap(x, shownMid);
    EXPECT_EQ(rowClicks, 1);
    EXPECT_EQ(behindClicks, 1);

    // Without clipping the hanging row would have covered the button behind.
    scroll->SetScrollOffset(0);
    scroll->clipContent = false;
    Tap(x, rowMid);
    EXPECT_EQ(rowClicks, 2);
    EXPECT_EQ(behindClicks, 1);
}

// A press on a button in a row stays a tap through a small wobble; once it travels past
// the threshold the press is called off and the view scrolls the whole way from where
// it began. A slider in a row keeps its own drag.
TEST_F(UiScrollTest, DragFromAButtonInARowScrollsAndCallsTheClickOff) {
    BuildScrollView();
    auto& button = rows[1]->AddComponent<Button>();
    int clicks = 0;
    button.onClick.Subscribe([&] { ++clicks; });
    GameObject& sliderObject = Box("Slider", &rows[0]->transform(), 0, 0, VIEW_W, ROW_HEIGHT - 4);
    auto& slider = sliderObject.AddComponent<Slider>();
    const float x = VIEW_X + 100;
    const float buttonY = VIEW_Y + VIEW_H - 1.5f * ROW_HEIGHT, sliderY = VIEW_Y + VIEW_H - 0.5f * ROW_HEIGHT;
    const float threshold = UiWorld::DRAG_THRESHOLD / canvas->scaleFactor();  // reference units

    struct Case {
        const char* name;
        float y, dragUp;
        int clicks;
        float scrolled;
    };
    const Case cases[] = {
        {"wobble within the threshold is a tap", buttonY, threshold * 0.8f, 1, 0},
        {"past the threshold scrolls instead", buttonY, 200, 0, 200},
        {"a slider keeps its drag", sliderY, 200, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->SetScrollOffset(0);
        clicks = 0;
        Drag({x, c.y}, {x, c.y + c.dragUp});
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_NEAR(scroll->scrollOffset(), c.scrolled, EPS);
        EXPECT_FALSE(button.isPressed());
    }
    EXPECT_NEAR(slider.value(), 100.0f / VIEW_W, EPS) << "the slider followed the press";
}

class UiAnimatorTest : public SceneFixture {
protected:
    void SetUp() override {
        scene.Load();
        GameObject& panel = scene.CreateGameObject("Panel");
        rect = &panel.AddComponent<RectTransform>();
        rect->anchoredPosition = {0, 100};
        rect->sizeDelta = {400, 200};
        animator = &panel.AddComponent<UiAnimator>();
        ASSERT_TRUE(animator->AddClip("Show", 0.5f));
        ASSERT_TRUE(animator->AddTrack("Show", UiAnimator::Property::Alpha, FloatCurve::Linear(0, 0, 0.5f, 1)));
        ASSERT_TRUE(animator->AddTrack("Show", UiAnimator::Property::PositionY, FloatCurve::Linear(0, -200, 0.5f, 0)));
        ASSERT_TRUE(animator->AddTrack("Show", UiAnimator::Property::Scale, FloatCurve::Linear(0, 0.5f, 0.5f, 1)));
        group = panel.GetComponent<CanvasGroup>();
        ASSERT_NE(group, nullptr);
        animator->onFinished.Subscribe([this](std::string_view name) { finished.emplace_back(name); });
    }

    RectTransform* rect = nullptr;
    UiAnimator* animator = nullptr;
    CanvasGroup* group = nullptr;
    std::vector<std::string> finished;
};

TEST_F(UiAnimatorTest, TriggerPlaysOnUnscaledTimeWhilePaused) {
    scene.time.timeScale = 0.0f;
    ASSERT_TRUE(animator->SetTrigger("Show"));
    // The first values apply at once, so nothing flashes at its final state.
    EXPECT_NEAR(group->alpha, 0.0f, EPS);
    EXPECT_NEAR(rect->anchoredPosition.y, -100.0f, EPS);
    EXPECT_NEAR(rect->sizeDelta.x, 200.0f, EPS);

    Step(15);  // 0.25 s of real time
    EXPECT_TRUE(animator->isPlaying());
    EXPECT_NEAR(group->alpha, 0.5f, EPS);
    EXPECT_NEAR(rect->anchoredPosition.y, 0.0f, 0.5f);
    EXPECT_NEAR(rect->sizeDelta.y, 150.0f, 0.5f);
    EXPECT_TRUE(finished.empty());

    Step(20);
    EXPECT_FALSE(animator->isPlaying());
    EXPECT_NEAR(group->alpha, 1.0f, EPS);
    EXPECT_NEAR(rect->anchoredPosition.y, 100.0f, EPS);
    EXPECT_NEAR(rect->sizeDelta.x, 400.0f, EPS);
    Step(30);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], "Show");
}

TEST_F(UiAnimatorTest, ScaledTimeStandsStillWhilePaused) {
    animator->useUnscaledTime = false;
    scene.time.timeScale = 0.0f;
    animator->SetTrigger("Show");
    Step(60);
    EXPECT_TRUE(animator->isPlaying());
    EXPECT_NEAR(group->alpha, 0.0f, EPS);
    EXPECT_TRUE(finished.empty());
    scene.time.timeScale = 1.0f;
    Step(31);
    EXPECT_EQ(finished.size(), 1u);
}

TEST_F(UiAnimatorTest, RetriggerRestartsAndBadNamesAreRefused) {
    animator->SetTrigger("Show");
    Step(20);
    // Cut short and started again: it finishes once, a full clip after the restart.
    animator->SetTrigger("Show");
    EXPECT_NEAR(group->alpha, 0.0f, EPS);
    Step(25);
    EXPECT_TRUE(finished.empty());
    Step(10);
    EXPECT_EQ(finished.size(), 1u);
    // The base survives replays: positions do not drift.
    EXPECT_NEAR(rect->anchoredPosition.y, 100.0f, EPS);

    EXPECT_FALSE(animator->SetTrigger("Hide"));
    EXPECT_FALSE(animator->AddClip("Show", 1.0f));
    EXPECT_FALSE(animator->AddClip("", 1.0f));
    EXPECT_FALSE(animator->AddClip("Zero", 0.0f));
    EXPECT_FALSE(animator->AddTrack("Nope", UiAnimator::Property::Alpha, FloatCurve::Constant(1)));
    EXPECT_FALSE(animator->isPlaying());
}

// The UI pass through the GL back end on SDL's offscreen driver: what hangs outside the
// viewport is not drawn.
TEST(UiScrollRenderTest, ContentIsCutAtTheViewport) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    constexpr int W = 108, H = 192;  // canvas scale 0.1
    GameWindow window;                // outlives the scene
    Scene scene;
    WindowSettings ws;
    ws.width = W;
    ws.height = H;
    ws.offscreen = true;
    ws.resizable = false;
    ws.samples = 0;
    std::string error;
    ASSERT_TRUE(window.Open(ws, error)) << "no GL 3.3 context on the offscreen driver: " << error;
    window.Attach(scene);
    scene.Load();
    GameObject& cam = scene.CreateGameObject("Main Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<Camera>().backgroundColor = Color::Black();
    GameObject& canvasObject = scene.CreateGameObject("Canvas");
    canvasObject.AddComponent<Canvas>();

    // The viewport covers screen rows 48..96; the red content is four times as tall.
    GameObject& view = scene.CreateGameObject("Viewport", &canvasObject.transform());
    auto& vrt = view.AddComponent<RectTransform>();
    vrt.anchorMin = vrt.anchorMax = vrt.pivot = {0, 0};
    vrt.anchoredPosition = {0, 960};
    vrt.sizeDelta = {1080, 480};
    auto& scroll = view.AddComponent<ScrollRect>();
    GameObject& content = scene.CreateGameObject("Content", &view.transform());
    auto& crt = content.AddComponent<RectTransform>();
    crt.anchorMin = {0, 1};
    crt.anchorMax = {1, 1};
    crt.pivot = {0.5f, 1};
    crt.sizeDelta = {0, 1920};
    content.AddComponent<UiImage>().color = Color::Red();
    scroll.content = &crt;
    scroll.SetScrollOffset(480);  // hangs out above and below

    std::vector<std::uint8_t> pixels;
    auto redAt = [&](int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * W + W / 2) * 4u;
        return pixels[i] > 200 && pixels[i + 1] < 30;
    };
    struct Case {
        const char* name;
        bool clip;
        bool above, inside, below;
    };
    const Case cases[] = {
        {"clipped", true, false, true, false},
        {"unclipped", false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll.clipContent = c.clip;
        scene.Step(1.0f / 60.0f);
        ASSERT_TRUE(window.renderer()->ReadPixels(W, H, pixels));
        EXPECT_EQ(redAt(40), c.above);
        EXPECT_TRUE(redAt(49));
        EXPECT_EQ(redAt(72), c.inside);
        EXPECT_TRUE(redAt(95));
        EXPECT_EQ(redAt(104), c.below);
    }
}

}  // namespace
