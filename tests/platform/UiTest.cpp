// The UI toolkit: layout, rich text, groups and pointer routing without a display (the
// scene's input carries the screen size and the pointer), then the UI pass read back
// through SDL's offscreen driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/GameWindow.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiImage.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"
#include "support/UiFixture.h"

namespace {

constexpr float EPS = 1e-3f;

void ExpectRect(const UiRect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, EPS);
    EXPECT_NEAR(r.y, y, EPS);
    EXPECT_NEAR(r.width, w, EPS);
    EXPECT_NEAR(r.height, h, EPS);
}

TEST(UiLayoutTest, AnchorsAndPivots) {
    struct Case {
        const char* name;
        Vector2 anchorMin, anchorMax, pivot, pos, sizeDelta;
        UiRect expected;
    };
    const UiRect parent{100.0f, 200.0f, 1000.0f, 2000.0f};
    const Case cases[] = {
        {"centre point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {500, 1150, 200, 100}},
        {"centre offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {200, 100}, {510, 1130, 200, 100}},
        {"bottom-left pivot", {0, 0}, {0, 0}, {0, 0}, {5, 5}, {50, 60}, {105, 205, 50, 60}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 60}, {1050, 2140, 50, 60}},
        {"full stretch", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 200, 1000, 2000}},
        {"stretch with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {120, 220, 960, 1960}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 150}, {100, 2050, 1000, 150}},
        {"stretch pivot moves offset only", {0, 0}, {1, 0}, {0, 0}, {0, 30}, {0, 80}, {100, 230, 1000, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRect(RectTransform::Compute(parent, c.anchorMin, c.anchorMax, c.pivot, c.pos, c.sizeDelta),
                   c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
}

TEST(UiLayoutTest, CanvasScalesWithTheWindow) {
    struct Case {
        int w, h;
        float scale, canvasW, canvasH;
    };
    const Case cases[] = {
        {540, 960, 0.5f, 1080, 1920},
        {1080, 1920, 1.0f, 1080, 1920},
        {1920, 1080, 0.5625f, 3413.333f, 1920},  // wide: the canvas widens
        {540, 1200, 0.5f, 1080, 2400},           // taller phone: the canvas grows up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Scene scene;
        scene.input.SetScreenSize(c.w, c.h);
        GameObject& root = scene.CreateGameObject("Canvas");
        Canvas& canvas = root.AddComponent<Canvas>();
        GameObject& box = scene.CreateGameObject("Box", &root.transform());
        auto& rt = box.AddComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = {0.5f, 0.0f};
        rt.pivot = {0.5f, 0.0f};
        rt.sizeDelta = {200.0f, 100.0f};
        rt.anchoredPosition = {0.0f, 40.0f};
        scene.Load();

        EXPECT_NEAR(canvas.scaleFactor(), c.scale, EPS);
        EXPECT_NEAR(canvas.size().x, c.canvasW, 0.01f);
        EXPECT_NEAR(canvas.size().y, c.canvasH, 0.01f);
        // Bottom-centre anchored: screen-centred horizontally, 40 units above the bottom.
        const UiRect s = rt.screenRect();
        EXPECT_NEAR(s.x + s.width * 0.5f, c.w * 0.5f, 0.01f);
        EXPECT_NEAR(s.y + s.height, c.h - 40.0f * c.scale, 0.01f);
        EXPECT_NEAR(s.width, 200.0f * c.scale, 0.01f);
        // Screen and canvas points round-trip, y flipped.
        const Vector2 cp = canvas.ScreenToCanvasPoint({0.0f, static_cast<float>(c.h)});
        EXPECT_NEAR(cp.x, 0.0f, EPS);
        EXPECT_NEAR(cp.y, 0.0f, EPS);
        const Vector2 back = canvas.CanvasToScreenPoint(canvas.ScreenToCanvasPoint({12.0f, 34.0f}));
        EXPECT_NEAR(back.x, 12.0f, EPS);
        EXPECT_NEAR(back.y, 34.0f, EPS);
    }
}

TEST(UiLayoutTest, NestedRectsAndWorldPoint) {
    Scene scene;
    scene.input.SetScreenSize(540, 960);
    GameObject& root = scene.CreateGameObject("Canvas");
    Canvas& canvas = root.AddComponent<Canvas>();
    GameObject& panel = scene.CreateGameObject("Panel", &root.transform());
    auto& prt = panel.AddComponent<RectTransform>();
    prt.Stretch();
    prt.sizeDelta = {-80.0f, -80.0f};
    GameObject& child = scene.CreateGameObject("Child", &panel.transform());
    auto& crt = child.AddComponent<RectTransform>();
    crt.anchorMin = {0, 0};
    crt.anchorMax = {0.5f, 1};
    crt.pivot = {0, 0};
    crt.sizeDelta = {0, 0};
    GameObject& cam = scene.CreateGameObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().localPosition = Vector3(0, 0, -10);
    cam.AddComponent<Camera>();
    scene.Load();

    ExpectRect(crt.rect(), 40, 40, 500, 1840);
    // The pixel at the top-left of the child, in screen space (origin top-left).
    ExpectRect(crt.screenRect(), 20, 20, 250, 920);

    // A point straight ahead of the camera lands in the canvas centre.
    Vector2 p;
    ASSERT_TRUE(canvas.WorldToCanvasPoint(Vector3(0, 0, 0), p));
    EXPECT_NEAR(p.x, 540.0f, 0.01f);
    EXPECT_NEAR(p.y, 960.0f, 0.01f);
    // Up the world is up the canvas.
    ASSERT_TRUE(canvas.WorldToCanvasPoint(Vector3(0, 1, 0), p));
    EXPECT_GT(p.y, 960.0f);
    EXPECT_FALSE(canvas.WorldToCanvasPoint(Vector3(0, 0, -20), p));  // behind

    crt.SetCanvasPosition({300.0f, 500.0f});
    EXPECT_NEAR(crt.rect().x, 300.0f, EPS);
    EXPECT_NEAR(crt.rect().y, 500.0f, EPS);
}

// A panel's Transform scale and offset (what its show and press animations move) carry
// its children with it: scaled about the panel's pivot, not each about its own.
TEST(UiLayoutTest, TransformScaleAndOffsetCarryTheSubtree) {
    Scene scene;
    GameObject& root = scene.CreateGameObject("Canvas");
    root.AddComponent<Canvas>();
    GameObject& panel = scene.CreateGameObject("Panel", &root.transform());
    auto& prt = panel.AddComponent<RectTransform>();
    prt.sizeDelta = {400, 200};  // centred on the canvas: 340..740 x 860..1060
    GameObject& child = scene.CreateGameObject("Child", &panel.transform());
    auto& crt = child.AddComponent<RectTransform>();
    crt.anchorMin = crt.anchorMax = crt.pivot = {0, 0};
    crt.sizeDelta = {100, 50};  // the panel's bottom-left corner
    scene.Load();

    panel.transform().localScale = Vector3(0.5f, 0.5f, 1.0f);
    ExpectRect(prt.rect(), 440, 910, 200, 100);
    ExpectRect(crt.rect(), 440, 910, 50, 25);

    panel.transform().localPosition = Vector3(-30.0f, 10.0f, 0.0f);
    ExpectRect(crt.rect(), 410, 920, 50, 25);
    ExpectRect(crt.layoutRect(), 340, 860, 100, 50);  // the anchors' own rectangle is untouched
}

// A turn composes with the offsets and scales of the chain like they compose with each
// other: about each element's pivot, the parent's carrying the child's. Layout and hit
// testing keep the unturned rectangle.
TEST(UiLayoutTest, RotationTurnsTheDrawnSubtreeAboutThePivot) {
    Scene scene;
    scene.input.SetScreenSize(1080, 1920);  // scale 1: screen y = 1920 - canvas y
    GameObject& root = scene.CreateGameObject("Canvas");
    root.AddComponent<Canvas>();
    GameObject& panel = scene.CreateGameObject("Panel", &root.transform());
    auto& prt = panel.AddComponent<RectTransform>();
    prt.sizeDelta = {400, 200};  // pivot at the canvas centre (540, 960)
    GameObject& child = scene.CreateGameObject("Child", &panel.transform());
    auto& crt = child.AddComponent<RectTransform>();
    crt.anchorMin = crt.anchorMax = {1.0f, 0.5f};  // centred on the panel's right edge, (740, 960)
    crt.sizeDelta = {100, 50};
    scene.Load();
    auto drawnCentre = [&] {
        const UiRect r = crt.screenRect();
        return crt.screenDrawTransform().Apply({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    };
    EXPECT_TRUE(crt.screenDrawTransform().IsIdentity()) << "nothing turns";

    panel.transform().localScale = Vector3(0.5f, 0.5f, 1.0f);
    panel.transform().localRotation = math::Euler(0.0f, 0.0f, 90.0f);
    // Half of 200 to the right, turned a quarter anticlockwise: 100 above the pivot.
    Vector2 c = drawnCentre();
    EXPECT_NEAR(c.x, 540.0f, 0.01f);
    EXPECT_NEAR(c.y, 1920.0f - 1060.0f, 0.01f);
    ExpectRect(crt.rect(), 615, 947.5f, 50, 25);  // still the unturned, scaled rectangle
    EXPECT_TRUE(crt.ContainsScreenPoint({640.0f, 960.0f}));

    // The child's own quarter turn adds to its parent's: upside down, still 100 up.
    child.transform().localRotation = math::Euler(0.0f, 0.0f, 90.0f);
    const UiAffine m = crt.screenDrawTransform();
    EXPECT_NEAR(m.a, -1.0f, 1e-4f);
    EXPECT_NEAR(m.d, -1.0f, 1e-4f);
    EXPECT_NEAR(m.b, 0.0f, 1e-4f);
    c = drawnCentre();
    EXPECT_NEAR(c.x, 540.0f, 0.01f);
    EXPECT_NEAR(c.y, 860.0f, 0.01f);

    // An offset on the turned panel moves the result, unturned.
    panel.transform().localPosition = Vector3(30.0f, 0.0f, 0.0f);
    c = drawnCentre();
    EXPECT_NEAR(c.x, 570.0f, 0.01f);
    EXPECT_NEAR(c.y, 860.0f, 0.01f);
}

TEST(UiImageTest, FillCoversItsShareFromTheLeft) {
    const float fills[] = {0.0f, 0.5f, 1.0f, 1.5f, -1.0f};
    const float widths[] = {0.0f, 50.0f, 100.0f, 100.0f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        float x = 0, w = 0;
        UiImage::FillRect(10.0f, 100.0f, fills[i], x, w);
        EXPECT_FLOAT_EQ(x, 10.0f);
        EXPECT_FLOAT_EQ(w, widths[i]) << fills[i];
    }
}

TEST(RichTextTest, ParsesRuns) {
    const Color red{1, 0, 0, 1};
    const Color blue{0, 0, 1, 1};
    struct RunExp {
        std::string text;
        bool hasColor;
        Color color;
        bool bold;
    };
    struct Case {
        const char* input;
        std::string plain;
        std::vector<RunExp> runs;
    };
    const Case cases[] = {
        {"plain", "plain", {{"plain", false, Color::White(), false}}},
        {"a<b>b</b>c", "abc", {{"a", false, {}, false}, {"b", false, {}, true}, {"c", false, {}, false}}},
        {"<color=#FF0000>r<color=#0000FF>b</color>r</color>",
         "rbr",
         {{"r", true, red, false}, {"b", true, blue, false}, {"r", true, red, false}}},
        {"<b><color=#FF0000>x</color>y</b>", "xy", {{"x", true, red, true}, {"y", false, {}, true}}},
        {"<i>x</i>", "<i>x</i>", {{"<i>x</i>", false, {}, false}}},  // unknown tags stay
        {"<color=#GG0000>x", "<color=#GG0000>x", {{"<color=#GG0000>x", false, {}, false}}},  // bad colour
        {"<color=#FF00>x", "<color=#FF00>x", {{"<color=#FF00>x", false, {}, false}}},  // short colour
        {"a</b>", "a</b>", {{"a</b>", false, {}, false}}},  // close without open
        {"1 < 2", "1 < 2", {{"1 < 2", false, {}, false}}},
        {"<color=#FF0000", "<color=#FF0000", {{"<color=#FF0000", false, {}, false}}},  // unterminated
        {"<b></b>", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::string plain;
        std::vector<Label::Run> runs;
        Label::ParseRichText(c.input, plain, runs);
        EXPECT_EQ(plain, c.plain);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(plain.substr(static_cast<std::size_t>(runs[i].start), static_cast<std::size_t>(runs[i].length)),
                      c.runs[i].text);
            EXPECT_EQ(runs[i].hasColor, c.runs[i].hasColor);
            if (c.runs[i].hasColor) {
                EXPECT_EQ(runs[i].color, c.runs[i].color);
            }
            EXPECT_EQ(runs[i].bold, c.runs[i].bold);
        }
    }
}

class UiInputTest : public UiFixture {};

TEST_F(UiInputTest, OnlyTheTopOverlappingButtonClicks) {
    auto& under = Box("Under", nullptr, 100, 100, 400, 400).AddComponent<Button>();
    auto& over = Box("Over", nullptr, 300, 300, 400, 400).AddComponent<Button>();
    int underClicks = 0, overClicks = 0, overDowns = 0, overUps = 0;
    under.onClick.Subscribe([&] { ++underClicks; });
    over.onClick.Subscribe([&] { ++overClicks; });
    over.onPointerDown.Subscribe([&] { ++overDowns; });
    over.onPointerUp.Subscribe([&] { ++overUps; });

    Tap(400, 400);  // overlap: the later sibling draws on top
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(underClicks, 0);
    EXPECT_EQ(overDowns, 1);
    EXPECT_EQ(overUps, 1);
    Tap(150, 150);  // only under
    EXPECT_EQ(underClicks, 1);
    EXPECT_EQ(overClicks, 1);
    Tap(900, 1500);  // nothing
    EXPECT_EQ(underClicks + overClicks, 2);

    // A release away from the pressed button is no click, but still a pointer-up.
    const Vector2 a = Screen(400, 400), b = Screen(900, 1500);
    scene.input.PushPointerDown(a.x, a.y);
    Step();
    EXPECT_TRUE(over.isPressed());
    scene.input.PushPointerUp(b.x, b.y);
    Step();
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(overUps, 2);

    // Press and release between two frames still click.
    scene.input.PushPointerDown(a.x, a.y);
    scene.input.PushPointerUp(a.x, a.y);
    Step();
    EXPECT_EQ(overClicks, 2);

    // A disabled button does not take the press.
    over.interactable = false;
    Tap(400, 400);
    EXPECT_EQ(overClicks, 2);
}

TEST_F(UiInputTest, HigherCanvasTakesThePressWhateverItsJoinOrder) {
    for (int order : {1, -1}) {
        SCOPED_TRACE(order);
        GameObject& other = scene.CreateGameObject("Other canvas");
        auto& c = other.AddComponent<Canvas>();
        c.sortingOrder = order;
        c.SetEnabled(false);  // rejoin with the new order
        c.SetEnabled(true);
        auto& base = Box("Base", nullptr, 0, 0, 500, 500).AddComponent<Button>();
        auto& top = Box("Top", &other.transform(), 0, 0, 500, 500).AddComponent<Button>();
        int baseClicks = 0, topClicks = 0;
        base.onClick.Subscribe([&] { ++baseClicks; });
        top.onClick.Subscribe([&] { ++topClicks; });
        Tap(100, 100);
        EXPECT_EQ(topClicks, order > 0 ? 1 : 0);
        EXPECT_EQ(baseClicks, order > 0 ? 0 : 1);
        scene.Destroy(other);
        scene.Destroy(base.gameObject());
        Step();
    }
}

TEST_F(UiInputTest, PointerOverUiFollowsRaycastTargets) {
    GameObject& panel = Box("Panel", nullptr, 0, 0, 540, 960);
    auto& img = panel.AddComponent<UiImage>();
    struct Case {
        bool raycastTarget;
        Vector2 at;
        bool over;
    };
    const Case cases[] = {{true, {100, 100}, true}, {true, {800, 1500}, false}, {false, {100, 100}, false}};
    for (const Case& c : cases) {
        img.raycastTarget = c.raycastTarget;
        const Vector2 p = Screen(c.at.x, c.at.y);
        scene.input.PushPointerMove(p.x, p.y);
        Step();
        EXPECT_EQ(scene.input.IsPointerOverUi(), c.over) << c.at.x << "," << c.at.y << " target " << c.raycastTarget;
    }
}

TEST_F(UiInputTest, GroupsMultiplyAlphaAndGateInput) {
    GameObject& outer = Box("Outer", nullptr, 0, 0, 1080, 1920);
    auto& outerGroup = outer.AddComponent<CanvasGroup>();
    outerGroup.alpha = 0.5f;
    GameObject& inner = Box("Inner", &outer.transform(), 0, 0, 1080, 1920);
    auto& innerGroup = inner.AddComponent<CanvasGroup>();
    innerGroup.alpha = 0.5f;
    auto& under = Box("Under", nullptr, 100, 100, 400, 400).AddComponent<Button>();
    // An overlay drawn above the button, in the groups.
    GameObject& cover = Box("Cover", &inner.transform(), 0, 0, 600, 600);
    auto& coverButton = cover.AddComponent<Button>();
    int underClicks = 0, coverClicks = 0;
    under.onClick.Subscribe([&] { ++underClicks; });
    coverButton.onClick.Subscribe([&] { ++coverClicks; });
    // Under was created after Outer, so draw order must put Cover last: move Outer last.
    outer.transform().SetParent(nullptr);
    outer.transform().SetParent(&canvasObject->transform());

    const auto& nodes = scene.ui.BuildNodes();
    const UiWorld::Node* coverNode = nullptr;
    for (const auto& n : nodes) {
        if (n.object == &cover) coverNode = &n;
    }
    ASSERT_NE(coverNode, nullptr);
    EXPECT_NEAR(coverNode->alpha, 0.25f, EPS);
    EXPECT_EQ(nodes.back().object, &cover);

    Tap(200, 200);
    EXPECT_EQ(coverClicks, 1);
    EXPECT_EQ(underClicks, 0);

    // Not interactable: the cover reacts no more, but still takes the press.
    innerGroup.interactable = false;
    Tap(200, 200);
    EXPECT_EQ(coverClicks, 1);
    EXPECT_EQ(underClicks, 0);

    // Not blocking raycasts: taps pass through to the button beneath.
    innerGroup.blocksRaycasts = false;
    Tap(200, 200);
    EXPECT_EQ(coverClicks, 1);
    EXPECT_EQ(underClicks, 1);

    // An inner group that ignores its parents restores input.
    outerGroup.interactable = false;
    innerGroup.interactable = true;
    innerGroup.blocksRaycasts = true;
    innerGroup.ignoreParentGroups = true;
    Tap(200, 200);
    EXPECT_EQ(coverClicks, 2);
}

TEST_F(UiInputTest, ToggleAndSliderReportChanges) {
    auto& toggle = Box("Toggle", nullptr, 100, 100, 200, 200).AddComponent<Toggle>();
    auto& slider = Box("Slider", nullptr, 100, 1000, 800, 100).AddComponent<Slider>();
    std::vector<bool> toggles;
    std::vector<float> values;
    toggle.onValueChanged.Subscribe([&](bool on) { toggles.push_back(on); });
    slider.onValueChanged.Subscribe([&](float v) { values.push_back(v); });

    Tap(150, 150);
    Tap(150, 150);
    EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
    toggle.SetIsOn(false);  // unchanged: no event
    toggle.SetIsOn(true, false);  // silent
    EXPECT_EQ(toggles.size(), 2u);
    EXPECT_TRUE(toggle.isOn());

    // Press at a quarter, drag past the right end and back to the middle.
    Vector2 p = Screen(300, 1050);
    scene.input.PushPointerDown(p.x, p.y);
    Step();
    p = Screen(2000, 1050);  // off the slider: still dragging it
    scene.input.PushPointerMove(p.x, p.y);
    Step();
    p = Screen(500, 1200);
    scene.input.PushPointerMove(p.x, p.y);
    Step();
    scene.input.PushPointerUp(p.x, p.y);
    Step();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[0], 0.25f, EPS);
    EXPECT_NEAR(values[1], 1.0f, EPS);
    EXPECT_NEAR(values[2], 0.5f, EPS);
    slider.SetValue(7.0f);
    EXPECT_FLOAT_EQ(slider.value(), 1.0f);
}

TEST_F(UiInputTest, DestroyedPressedControlIsForgotten) {
    GameObject& go = Box("Button", nullptr, 0, 0, 500, 500);
    go.AddComponent<Button>();
    const Vector2 p = Screen(100, 100);
    scene.input.PushPointerDown(p.x, p.y);
    Step();
    ASSERT_NE(scene.ui.pressed(), nullptr);
    scene.Destroy(go);
    Step();
    scene.input.PushPointerUp(p.x, p.y);
    Step();  // must not touch the dead button
    EXPECT_EQ(scene.ui.pressed(), nullptr);
}

// The UI pass through the real GL back end on SDL's offscreen driver, reading pixels back.
class UiRenderTest : public ::testing::Test {
protected:
    struct Pixel {
        int r, g, b;
    };

    // A window of w x h with a main camera on a black background and an empty canvas.
    void Open(int w, int h) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        width = w;
        height = h;
        WindowSettings s;
        s.width = w;
        s.height = h;
        s.offscreen = true;
        s.resizable = false;
        s.samples = 0;
        std::string error;
        ASSERT_TRUE(window.Open(s, error)) << "no GL 3.3 context on the offscreen driver: " << error;
        ASSERT_EQ(window.drawableWidth(), w);
        window.Attach(scene);
        scene.Load();
        GameObject& cam = scene.CreateGameObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().localPosition = Vector3(0, 0, -10);
        cam.AddComponent<Camera>().backgroundColor = Color::Black();
        canvasObject = &scene.CreateGameObject("Canvas");
        canvasObject->AddComponent<Canvas>();
    }
    GameObject& Box(Transform* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 pos, Vector2 size) {
        GameObject& go = scene.CreateGameObject("Box", parent ? parent : &canvasObject->transform());
        auto& rt = go.AddComponent<RectTransform>();
        rt.anchorMin = anchorMin;
        rt.anchorMax = anchorMax;
        rt.pivot = pivot;
        rt.anchoredPosition = pos;
        rt.sizeDelta = size;
        return go;
    }
    GameObject& FullScreen(Transform* parent = nullptr) { return Box(parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}); }
    void Frame() {
        scene.Step(1.0f / 60.0f);
        ASSERT_TRUE(window.renderer()->ReadPixels(width, height, pixels));
    }
    // x, y from the top-left.
    Pixel At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4u;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    int width = 0, height = 0;
    GameWindow window;  // outlives the scene
    Scene scene;
    GameObject* canvasObject = nullptr;
    std::vector<std::uint8_t> pixels;
};

TEST_F(UiRenderTest, HalfFillCoversTheLeftHalfOverTheWorld) {
    Open(108, 192);
    // A red cube fills the centre of the 3D view; the UI must draw over it.
    GameObject& cube = scene.CreateGameObject("Cube");
    cube.transform().localScale = Vector3(4.0f);
    auto& mr = cube.AddComponent<MeshRenderer>();
    mr.mesh = PrimitiveType::Cube;
    mr.sharedMaterial = std::make_shared<Material>(Color::Red(), false);
    auto& img = FullScreen().AddComponent<UiImage>();
    img.color = Color::Green();
    img.fillAmount = 0.5f;
    Frame();
    int green = 0, left = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel p = At(x, y);
            if (p.g > 200 && p.r < 30) {
                ++green;
                if (x < width / 2) ++left;
            }
        }
    }
    EXPECT_EQ(green, width * height / 2);
    EXPECT_EQ(left, green);
    const Pixel centreRight = At(width / 2 + 2, height / 2);
    EXPECT_GT(centreRight.r, 150) << "the cube shows where the fill stops";
    EXPECT_EQ(window.renderer()->lastStats().uiImages, 1);
}

TEST_F(UiRenderTest, LaterSiblingsDrawOnTopAndGroupAlphaMultiplies) {
    Open(108, 192);
    FullScreen().AddComponent<UiImage>().color = Color::Red();
    GameObject& outer = FullScreen();
    outer.AddComponent<CanvasGroup>().alpha = 0.5f;
    GameObject& inner = FullScreen(&outer.transform());
    inner.AddComponent<CanvasGroup>().alpha = 0.5f;
    // Left half: white at 0.25 over red. Right half: an opaque blue box after it all.
    Box(&inner.transform(), {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}).AddComponent<UiImage>().color = Color::White();
    Box(nullptr, {0.5f, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}).AddComponent<UiImage>().color = Color{0, 0, 1, 1};
    Frame();
    const Pixel l = At(width / 4, height / 2);
    EXPECT_NEAR(l.r, 255, 2);
    EXPECT_NEAR(l.g, 64, 3);  // 0.25 white over red
    EXPECT_NEAR(l.b, 64, 3);
    const Pixel r = At(width * 3 / 4, height / 2);
    EXPECT_EQ(r.r, 0);
    EXPECT_EQ(r.b, 255);
}

// An image of full colour alpha whose picture has transparent parts still blends them:
// the corners of a soft disc over red stay red.
TEST_F(UiRenderTest, OpaqueColouredPictureWithTransparentPartsBlends) {
    Open(108, 192);
    FullScreen().AddComponent<UiImage>().color = Color::Red();
    auto& disc = Box(nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 800}).AddComponent<UiImage>();
    disc.color = Color::White();
    disc.sprite = Texture::SoftCircle(64);
    Frame();
    const Pixel corner = At(16, 58), middle = At(54, 96);  // the box is 80 x 80 from (14, 56)
    EXPECT_EQ(corner.r, 255);
    EXPECT_EQ(corner.g, 0) << "the disc's transparent corner shows the red under it";
    EXPECT_GT(middle.g, 200) << "the disc's middle is white";
}

// Rounded corners are cut by the shader, through fills and scroll clips alike, and a
// panel of plain and rounded images with labels on them is a draw for each kind of quad
// in it, the labels' glyphs together.
TEST_F(UiRenderTest, RoundedCornersAreCutAndAPanelIsADrawPerKindOfQuad) {
    Open(108, 192);  // scale 0.1
    // An 800 x 800 box centred on the canvas: 80 x 80 pixels from (14, 56), corners of 30.
    GameObject& panel = Box(nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 800});
    auto& img = panel.AddComponent<UiImage>();
    img.color = Color::White();
    img.cornerRadius = 300.0f;
    GameObject& strip = Box(&panel.transform(), {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 100});
    strip.AddComponent<UiImage>().color = Color{0, 0, 1, 1};
    strip.AddComponent<Label>().SetText("<b>OK</b>");
    Box(&panel.transform(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100}).AddComponent<Label>().SetText("Title");
    Frame();
    EXPECT_EQ(At(16, 58).r, 0) << "top-left corner cut";
    EXPECT_EQ(At(91, 58).r, 0) << "top-right corner cut";
    EXPECT_EQ(At(54, 96).r, 255) << "middle";
    EXPECT_EQ(At(15, 96).r, 255) << "straight left edge kept";
    EXPECT_EQ(At(54, 57).r, 255) << "straight top edge kept";
    EXPECT_EQ(window.renderer()->lastStats().drawCalls, 3) << "the rounded panel, the plain strip, both labels";

    // Half filled: the right half goes, the left corners stay round.
    img.fillAmount = 0.5f;
    Frame();
    EXPECT_EQ(At(80, 96).r, 0);
    EXPECT_EQ(At(40, 96).r, 255);
    EXPECT_EQ(At(16, 58).r, 0);
}

TEST_F(UiRenderTest, LabelInkStaysInItsRectInItsRunColours) {
    Open(216, 384);  // scale 0.2
    // Upper half: a 1080 x 400 band centred at canvas y 1400.
    GameObject& go = Box(nullptr, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 1400}, {1080, 400});
    auto& label = go.AddComponent<Label>();
    label.fontSize = 200.0f;
    label.color = Color::White();
    label.SetText("<color=#00FF00>GG</color><b>WW</b>");
    Frame();
    // The band in screen pixels: x 0..216, y from the top 384 - (1600 * 0.2) .. 384 - (1200 * 0.2).
    const int top = 384 - 320, bottom = 384 - 240;
    int greenIn = 0, whiteIn = 0, outside = 0, greenRight = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel p = At(x, y);
            const bool lit = p.g > 120;
            if (!lit) continue;
            if (y < top || y > bottom) {
                ++outside;
                continue;
            }
            if (p.r < 60) {
                ++greenIn;
                if (x > width / 2) ++greenRight;
            } else if (p.r > 120 && p.b > 120) {
                ++whiteIn;
            }
        }
    }
    EXPECT_GT(greenIn, 100);
    EXPECT_GT(whiteIn, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(greenRight, 0) << "the green run comes first, on the left";
    EXPECT_EQ(window.renderer()->lastStats().uiLabels, 1);
}

// A turned element is drawn turned, carrying its children; its fill and rounded
// corners stay in its own frame. A 600 x 200 bar (60 x 20 pixels at scale 0.1) turned
// a quarter anticlockwise stands 20 x 60 about the screen centre (54, 96).
TEST_F(UiRenderTest, TurnedBarStandsUpWithItsChildFillAndCorners) {
    Open(108, 192);
    GameObject& bar = Box(nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 200});
    auto& img = bar.AddComponent<UiImage>();
    img.color = Color::White();
    // A red tab on the bar's right end, 100 x 100 with its centre 50 inside the end.
    Box(&bar.transform(), {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {100, 100}).AddComponent<UiImage>().color = Color::Red();
    auto lit = [&](int x, int y) { return At(x, y).g > 200; };
    auto red = [&](int x, int y) { const Pixel p = At(x, y); return p.r > 200 && p.g < 60; };

    Frame();
    EXPECT_TRUE(lit(54 - 20, 96));
    EXPECT_FALSE(lit(54, 96 - 20));
    EXPECT_TRUE(red(54 + 25, 96)) << "unturned, the tab is at the right end";

    bar.transform().localRotation = math::Euler(0.0f, 0.0f, 90.0f);
    Frame();
    EXPECT_FALSE(lit(54 - 20, 96)) << "no longer lying";
    EXPECT_TRUE(lit(54, 96 + 20));
    EXPECT_TRUE(red(54, 96 - 25)) << "the right end turns up, the tab with it";
    EXPECT_FALSE(red(54 + 25, 96));

    // Half filled: the left half of the bar, which now points down.
    img.fillAmount = 0.5f;
    Frame();
    EXPECT_TRUE(lit(54, 96 + 20));
    EXPECT_FALSE(lit(54, 96 - 15)) << "the empty half, below the tab";

    // Fully rounded ends: the stood bar's corners are cut, its sides and caps kept.
    img.fillAmount = 1.0f;
    img.cornerRadius = 100.0f;
    Frame();
    EXPECT_TRUE(lit(54, 96 + 28)) << "the bottom cap's middle";
    EXPECT_FALSE(lit(45, 96 + 29)) << "the bottom-left corner is cut";
    EXPECT_TRUE(lit(45, 96 + 5)) << "the straight left side";
    EXPECT_FALSE(lit(54 - 20, 96));
}

// Wrapped lines stack downwards as a block centred in the rect, with a tag's colour
// carried across the break; unwrapped, the same text overhangs on one line.
TEST_F(UiRenderTest, WrappedLabelStacksItsLinesKeepingRunColours) {
    Open(216, 384);  // scale 0.2: the 700 x 800 rect is x 38..178, y 112..272 in pixels
    GameObject& go = Box(nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {700, 800});
    auto& label = go.AddComponent<Label>();
    label.fontSize = 150.0f;
    label.color = Color::White();
    // Any two of the words are wider than the rect: one word a line.
    label.SetText("<color=#00FF00>GGG <b>GGG</b></color> WWW");
    struct Ink {
        int count = 0, minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
        double ySum = 0;
        double y() const { return count ? ySum / count : -1; }
        void Add(int x, int y) {
            ++count;
            ySum += y;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    };
    auto measure = [&](Ink& green, Ink& white, Ink& all) {
        green = white = all = Ink{};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Pixel p = At(x, y);
                if (p.g < 120) continue;
                all.Add(x, y);
                if (p.r < 60) green.Add(x, y);
                else if (p.r > 120 && p.b > 120) white.Add(x, y);
            }
        }
    };
    Ink green, white, all;
    label.wrap = true;
    Frame();
    measure(green, white, all);
    ASSERT_GT(green.count, 100);
    ASSERT_GT(white.count, 100);
    EXPECT_GE(all.minX, 38);
    EXPECT_LE(all.maxX, 178);
    EXPECT_GT(white.minY, green.maxY) << "white on the last line, below both green ones";
    EXPECT_GT(green.maxY - green.minY, 2 * (white.maxY - white.minY)) << "green spans two lines";
    EXPECT_NEAR((all.minY + all.maxY + 1) * 0.5, 192.0, 2.0) << "the block centred on the rect";

    label.wrap = false;
    Frame();
    measure(green, white, all);
    EXPECT_NEAR(green.y(), white.y(), 3.0) << "one line";
    EXPECT_GT(all.maxX - all.minX, 140) << "overhanging the rect";
}

TEST(UiRenderScaleTest, CanvasScalesWithTheWindow) {
    // A 540 x 480 box anchored to the bottom-centre, 96 units up: its pixels follow the
    // scale, and in a wide window it stays centred.
    struct Case {
        int w, h;
    };
    for (const Case c : {Case{108, 192}, Case{216, 384}, Case{384, 192}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        GameWindow window;
        WindowSettings s;
        s.width = c.w;
        s.height = c.h;
        s.offscreen = true;
        s.resizable = false;
        s.samples = 0;
        std::string error;
        ASSERT_TRUE(window.Open(s, error)) << error;
        Scene scene;
        window.Attach(scene);
        scene.Load();
        GameObject& root = scene.CreateGameObject("Canvas");
        root.AddComponent<Canvas>();
        GameObject& box = scene.CreateGameObject("Box", &root.transform());
        auto& rt = box.AddComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = {0.5f, 0.0f};
        rt.pivot = {0.5f, 0.0f};
        rt.anchoredPosition = {0, 96};
        rt.sizeDelta = {540, 480};
        box.AddComponent<UiImage>().color = Color::White();
        scene.Step(1.0f / 60.0f);
        std::vector<std::uint8_t> px;
        ASSERT_TRUE(window.renderer()->ReadPixels(c.w, c.h, px));
        int minX = c.w, maxX = -1, minY = c.h, maxY = -1;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                if (px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(c.w) + static_cast<std::size_t>(x)) * 4u] < 128) continue;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
        const float scale = Canvas::ScaleFor(c.w, c.h);
        EXPECT_NEAR(maxX - minX + 1, 540 * scale, 1.0f);
        EXPECT_NEAR(maxY - minY + 1, 480 * scale, 1.0f);
        EXPECT_NEAR((minX + maxX + 1) * 0.5f, c.w * 0.5f, 1.0f);
        EXPECT_NEAR(maxY + 1, c.h - 96 * scale, 1.0f);
    }
}


TEST_F(UiRenderTest, BusyUiFrameAllocatesNothing) {
    Open(108, 192);
    std::vector<Label*> labels;
    for (int i = 0; i < 30; ++i) {
        GameObject& go = Box(nullptr, {0, 0}, {0, 0}, {0, 0}, {static_cast<float>(i % 5) * 200.0f, static_cast<float>(i / 5) * 300.0f},
                             {200, 100});
        go.AddComponent<UiImage>().fillAmount = 0.5f;
        if (i % 3 == 0) go.AddComponent<Button>().onClick.Subscribe([] {});
        GameObject& text = FullScreen(&go.transform());
        labels.push_back(&text.AddComponent<Label>());
    }
    auto& slider = Box(nullptr, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200}).AddComponent<Slider>();
    const Vector2 grab = canvasObject->GetComponent<Canvas>()->CanvasToScreenPoint({540, 1820});
    auto busyFrame = [&](int i) {
        for (std::size_t k = 0; k < labels.size(); ++k) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "<color=#FFCC00>%d</color> <b>x%d</b>", i * 7, static_cast<int>(k));
            labels[k]->SetText(buf);
        }
        const float x = grab.x + static_cast<float>(i % 10) * 3.0f;
        if (i % 20 == 0) scene.input.PushPointerDown(x, grab.y);
        else if (i % 20 == 10) scene.input.PushPointerUp(x, grab.y);
        else scene.input.PushPointerMove(x, grab.y);
        scene.Step(1.0f / 60.0f);
    };
    for (int i = 0; i < 40; ++i) busyFrame(i);

    AllocationCounter counter;
    for (int i = 40; i < 80; ++i) busyFrame(i);
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(window.renderer()->lastStats().uiImages, 30);
    EXPECT_EQ(window.renderer()->lastStats().uiLabels, 30);
    EXPECT_GT(slider.value(), 0.4f);
}

}  // namespace
