/*
 * Builds a demonstration scene that puts the renderer's and the UI's features side by side: a
 * track with blocks, a snake, pick-ups and obstacles, a title, particles and a panel of widgets.
 * BuildShowcase places the objects through small helpers and then hands the moving parts to a
 * ShowcaseDirector, which animates them every frame. The director and the meshes share material
 * objects, so one colour written by the director shows on all meshes that use that material.
 * BuildUiPanel adds the widgets, which react through their own callbacks and do not touch the
 * track.
 */
#include "app/Showcase.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/DebugLines.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiImage.h"

namespace {

// The track stands in the x-y plane; -z is "up" from the floor, towards the camera.
constexpr float FLOOR_Z = 0.8f;
// The lanes lie at x = 2 and x = -2, mirrored about the block line at x = 0. TraceSwing relies on
// this when it finds the other lane by negating x.
constexpr float LANE_X = 2.0f;
constexpr float BLOCK_SIZE = 1.7f;
constexpr int BLOCK_COUNT = 5;
// With blocks of 1.7 the gap is 0.45. The five centres come to y = -4.2, -2.05, 0.1, 2.25 and 4.4.
constexpr float BLOCK_PITCH = 2.15f;  // block size plus the gap a perfect swing passes
constexpr float FIRST_BLOCK_Y = -4.2f;

// Splits 0xRRGGBB into channels from 0 to 1, with alpha given apart. 0xffb547 gives 255, 181 and
// 71, so about 1.0, 0.71 and 0.28. Bits above the lowest 24 are masked away.
Color Hex(unsigned rgb, float a = 1.0f) {
    return Color{static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                 static_cast<float>(rgb & 0xff) / 255.0f, a};
}

// The order matters: the director fades from each entry to the next and from the last back to the
// first.
const std::array<Color, 5> BLOCK_PALETTE = {Hex(0xff6b6b), Hex(0xffb547), Hex(0x3fd69d), Hex(0x45a6ff), Hex(0xa685ff)};

// The position is local to the parent, so it equals the world position only for objects without
// one or under a holder that sits at the origin.
GameObject& Make(Scene& scene, const char* name, const Vector3& position, Transform* parent = nullptr) {
    GameObject& go = scene.CreateGameObject(name, parent);
    go.transform().localPosition = position;
    return go;
}

// The scale is set on the object itself, so anything parented to it would be scaled too. Labels
// are therefore placed beside their mesh under a common parent. The material is kept by pointer,
// not copied, and stays shared between all meshes given the same one.
MeshRenderer& AddMesh(GameObject& go, PrimitiveType type, const std::shared_ptr<Material>& material, const Vector3& scale) {
    go.transform().localScale = scale;
    auto& r = go.AddComponent<MeshRenderer>();
    r.mesh = type;
    r.sharedMaterial = material;
    return r;
}

// A number drawn twice, main and a soft shadow just behind it, as the game draws its numbers.
TextMesh& AddLabel(Scene& scene, Transform& parent, const char* text, const Vector3& at, float size, const Color& color) {
    // The sideways offset grows with the text: at size 0.75 it is 0.03 in x and 0.0525 in y. The
    // 0.004 in z moves the shadow away from the camera, and its lower sorting order also keeps it
    // behind the main text. Only the main text is returned, so a caller that wants the shadow has
    // to look it up under the parent.
    GameObject& shadow = Make(scene, "LabelShadow", at + Vector3(-0.04f * size, -0.07f * size, 0.004f), &parent);
    auto& s = shadow.AddComponent<TextMesh>();
    s.text = text;
    s.characterSize = size;
    s.color = Color{0.02f, 0.03f, 0.08f, 0.45f};
    s.sortingOrder = 1;
    GameObject& main = Make(scene, "Label", at, &parent);
    auto& t = main.AddComponent<TextMesh>();
    t.text = text;
    t.characterSize = size;
    t.color = color;
    t.sortingOrder = 2;
    return t;
}

// Animates the showcase: the shared block colour cycles, the block with its own
// material pulses, a burst goes off along the block line every half second (each
// lives longer than that, so over 200 particles are always alive), and the head's planned swing is
// traced with debug lines.
class ShowcaseDirector : public Component {
public:
    // Both materials must be set before the first Update, which writes to them unchecked. The Ref
    // members are tested before use, so each of those effects can be left out.
    std::shared_ptr<Material> blockMaterial;
    std::shared_ptr<Material> railAccent;
    Ref<Transform> ownBlock;
    Ref<Transform> head;
    Ref<SpriteRenderer> glow;
    Ref<ParticleSystem> burst;
    std::array<Vector3, BLOCK_COUNT> blockPositions{};

    void Start() override { Burst(); }

    void Update() override {
        const float t = static_cast<float>(scene().time.time);
        // The whole part of phase picks the colour and the fraction blends towards the next, about
        // 2.9 seconds for each. At t = 4 the phase is 1.4: entry 1 fades into entry 2 with f =
        // 0.4, which the smoothing f * f * (3 - 2 * f) turns into 0.352. The smoothing makes the
        // fade start and end gently, so the change of pair does not show as a jerk.
        const float phase = t * 0.35f;
        const int i = static_cast<int>(phase) % static_cast<int>(BLOCK_PALETTE.size());
        const float f = phase - std::floor(phase);
        const Color c = Lerp(BLOCK_PALETTE[static_cast<std::size_t>(i)],
                             BLOCK_PALETTE[static_cast<std::size_t>((i + 1) % BLOCK_PALETTE.size())], f * f * (3 - 2 * f));
        // Written to the shared objects, so the blocks and rail posts that use them change
        // together without being visited one by one.
        blockMaterial->color = c;
        railAccent->color = c;
        if (ownBlock) {
            // The pulse runs between 0.94 and 1.06 of the block size, about 1.6 to 1.8, in x and y
            // only. The depth stays fixed so that the block's top does not rise through the number
            // placed 0.01 in front of it.
            const float s = BLOCK_SIZE * (1.0f + 0.06f * std::sin(t * 5.0f));
            ownBlock->localScale = Vector3(s, s, BLOCK_SIZE);
        }
        // Swings the alpha between 0.3 and 0.6, replacing the one the glow was built with.
        if (glow) glow->color.a = 0.45f + 0.15f * std::sin(t * 4.0f);
        _sinceBurst += scene().time.deltaTime;
        // Burst sets the timer back to zero instead of subtracting the half second, so a long
        // frame gives one burst and the time left over is dropped.
        if (_sinceBurst >= 0.5f) Burst();
        if (head) TraceSwing(head->position());
    }

private:
    void Burst() {
        _sinceBurst = 0.0f;
        if (!burst) return;
        burst->transform().localPosition = blockPositions[static_cast<std::size_t>(_nextBlock)];
        // The block's top is at z = 0.8 - 1.7 = -0.9, so the burst starts at -1.0, on the camera's
        // side of it. Setting local coordinates is enough because the burst object has no parent.
        burst->transform().localPosition.z = FLOOR_Z - BLOCK_SIZE - 0.1f;  // over the block's top
        burst->startColor = Lerp(blockMaterial->color, Color::White(), 0.2f);
        burst->Emit(125);
        // Starting from 1, the bursts visit blocks 1, 2, 3, 4 and 0 and then repeat.
        _nextBlock = (_nextBlock + 1) % BLOCK_COUNT;
    }

    // The Hermite swing from the head's lane to the other, crossing the block line in
    // the gap above the second block.
    void TraceSwing(const Vector3& from) {
        // Ends in the mirrored lane, 3.6 further up. From the head at (2, -5) that is (-2, -1.4).
        const Vector3 to(-from.x, from.y + 3.6f, from.z);
        // Both tangents point straight up the track, so the curve leaves one lane and joins the
        // other without a kink. As they are equal, they cancel at u = 0.5 and the curve crosses x
        // = 0 halfway up, at y = -3.2.
        const Vector3 t0(0, 3.0f, 0), t1(0, 3.0f, 0);
        Vector3 prev = from;
        constexpr int STEPS = 24;
        for (int s = 1; s <= STEPS; ++s) {
            const float u = static_cast<float>(s) / STEPS, u2 = u * u, u3 = u2 * u;
            const Vector3 p = (2 * u3 - 3 * u2 + 1) * from + (u3 - 2 * u2 + u) * t0 + (-2 * u3 + 3 * u2) * to + (u3 - u2) * t1;
            // Drawing the odd steps alone makes 12 dashes out of 24 segments. prev still has to
            // advance on the even steps, or a dash would also cover the space before it.
            if (s % 2 == 1) Debug::DrawLine(scene(), prev, p, Color{0.6f, 1.0f, 1.0f, 1.0f});
            prev = p;
        }
        // The gap the swing threads, boxed.
        const float y = FIRST_BLOCK_Y + BLOCK_PITCH * 0.5f, h = BLOCK_PITCH - BLOCK_SIZE, w = BLOCK_SIZE * 0.5f;
        const float z = FLOOR_Z - BLOCK_SIZE - 0.01f;
        const Color k{1.0f, 1.0f, 1.0f, 0.6f};
        Debug::DrawLine(scene(), {w, y - h * 0.5f, z}, {-w, y - h * 0.5f, z}, k);
        Debug::DrawLine(scene(), {w, y + h * 0.5f, z}, {-w, y + h * 0.5f, z}, k);
    }

    float _sinceBurst = 0.0f;
    int _nextBlock = 1;
};

// UI elements are placed by their bottom-left corner in the parent, in reference units.
RectTransform& UiBox(Scene& scene, const char* name, Transform& parent, float x, float y, float w, float h) {
    // Anchors and pivot share the parent's bottom-left corner, so x and y are plain offsets and w
    // and h the real size. Boxes that must stretch with their parent override these values
    // afterwards.
    GameObject& go = scene.CreateGameObject(name, &parent);
    auto& rt = go.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
    rt.anchoredPosition = {x, y};
    rt.sizeDelta = {w, h};
    return rt;
}

constexpr float PILL = 1000.0f;  // a corner radius past half the height rounds the ends fully

UiImage& UiFill(RectTransform& rt, const Color& color, float cornerRadius = 0.0f) {
    auto& img = rt.gameObject().AddComponent<UiImage>();
    img.color = color;
    img.cornerRadius = cornerRadius;
    return img;
}

Label& UiText(Scene& scene, Transform& parent, const char* text, float x, float y, float w, float h, float size,
              Label::Alignment align, const Color& color = Color::White()) {
    RectTransform& rt = UiBox(scene, "Text", parent, x, y, w, h);
    auto& l = rt.gameObject().AddComponent<Label>();
    l.SetText(text);
    l.fontSize = size;
    l.alignment = align;
    l.color = color;
    return l;
}

// A panel along the bottom of the screen with every widget; it slides in on unscaled time.
void BuildUiPanel(Scene& scene) {
    const Color ink = Hex(0xf4f1e6), muted = Hex(0x9fb0e8), deep = Hex(0x0b1024);
    const Color cardColor = Hex(0x161d38);

    GameObject& canvasObject = scene.CreateGameObject("Canvas");
    canvasObject.AddComponent<RectTransform>();
    canvasObject.AddComponent<Canvas>();
    Transform& root = canvasObject.transform();

    RectTransform& panel = UiBox(scene, "Panel", root, 40, 40, 1000, 600);
    UiFill(panel, Hex(0x0b1024, 0.95f), 44);
    Transform& p = panel.transform();
    UiFill(UiBox(scene, "Accent", p, 40, 584, 920, 6), Hex(0xffd23f));
    UiText(scene, p, "<color=#FFD23F><b>PELMORA</b></color> widgets", 50, 500, 600, 70, 58, Label::Alignment::Left, ink);
    UiText(scene, p, "<color=#3FD69D>v0.1</color>", 790, 500, 160, 70, 40, Label::Alignment::Right, muted);

    // Left column: buttons, a toggle and a slider.
    struct ButtonSpec {
        const char* text;
        float x;
        unsigned color;
    };
    // The second button starts 20 units after the first ends: 50 + 235 = 285, then 305. The text
    // box has the button's full size, so centring the text in it centres it on the button.
    for (const ButtonSpec& b : {ButtonSpec{"<b>PLAY</b>", 50, 0x3fd69d}, ButtonSpec{"<b>SKINS</b>", 305, 0x45a6ff}}) {
        RectTransform& rt = UiBox(scene, "Button", p, b.x, 360, 235, 104);
        UiFill(rt, Hex(b.color), PILL);
        rt.gameObject().AddComponent<Button>();
        UiText(scene, rt.transform(), b.text, 0, 0, 235, 104, 46, Label::Alignment::Center, deep);
    }

    // Each setting on a card of its own.
    UiFill(UiBox(scene, "SoundCard", p, 40, 232, 510, 100), cardColor, 22).raycastTarget = false;
    // The card is only a backdrop, so it is kept out of pointer hits and leaves them to the
    // widgets placed over it.
    UiFill(UiBox(scene, "MusicCard", p, 40, 112, 510, 100), cardColor, 22).raycastTarget = false;
    UiText(scene, p, "Sound", 64, 237, 300, 90, 46, Label::Alignment::Left, ink);
    RectTransform& toggleRt = UiBox(scene, "Toggle", p, 400, 245, 140, 64);
    UiImage& track = UiFill(toggleRt, Hex(0x3fd69d), PILL);
    auto& toggle = toggleRt.gameObject().AddComponent<Toggle>();
    // The knob is 52 wide in a track of 140, so x = 82 leaves a margin of 6 on the right when on,
    // and x = 6 the same on the left when off. The callback below uses the same two numbers and
    // has to change with them.
    RectTransform& knob = UiBox(scene, "Knob", toggleRt.transform(), 82, 6, 52, 52);
    UiFill(knob, ink, PILL);
    // Set before the callback is subscribed, so the callback does not run for it. The track colour
    // and knob position above are already those of the on state and must match it.
    toggle.SetIsOn(true, false);
    // The captured references stay valid for as long as the toggle can call this, because the
    // track image is on the toggle's own object and the knob is its child.
    toggle.onValueChanged.Subscribe([&track, &knob](bool on) {
        track.color = on ? Hex(0x3fd69d) : Hex(0x3a4470);
        knob.anchoredPosition.x = on ? 82.0f : 6.0f;
    });

    UiText(scene, p, "Music", 64, 117, 300, 90, 46, Label::Alignment::Left, ink);
    RectTransform& sliderRt = UiBox(scene, "Slider", p, 236, 147, 286, 30);
    UiFill(sliderRt, Hex(0x3a4470), PILL);
    auto& slider = sliderRt.gameObject().AddComponent<Slider>();
    UiImage& fill = UiFill(UiBox(scene, "Fill", sliderRt.transform(), 0, 0, 286, 30), Hex(0xffd23f), PILL);
    fill.raycastTarget = false;
    // The handle is taller than the bar, so y = (30 - 54) / 2 = -12 centres it on it. Its x is set
    // below, once the value is known.
    RectTransform& handle = UiBox(scene, "Handle", sliderRt.transform(), 0, -12, 54, 54);
    UiFill(handle, ink, PILL).raycastTarget = false;
    slider.onValueChanged.Subscribe([&fill, &handle](float v) {
        fill.fillAmount = v;
        // Subtracting half the handle's width puts its centre at the value. At 0.65 that is 185.9
        // - 27 = 158.9, and at 0 the handle reaches 27 units past the left end.
        handle.anchoredPosition.x = v * 286.0f - 27.0f;
    });
    slider.SetValue(0.65f, false);
    // Fill and handle are placed by hand for the starting value with the callback's formula, so a
    // change to the bar's width has to be made in both places.
    fill.fillAmount = 0.65f;
    handle.anchoredPosition.x = 0.65f * 286.0f - 27.0f;
    UiText(scene, p, "Drag, wheel or tap a widget", 50, 30, 500, 60, 32, Label::Alignment::Left, muted);

    // Right column: a scroll view of levels, more rows than fit.
    RectTransform& view = UiBox(scene, "Levels", p, 590, 40, 370, 424);
    UiFill(view, cardColor, 22);
    view.gameObject().AddComponent<ScrollRect>().wheelStep = 60.0f;
    RectTransform& content = UiBox(scene, "Content", view.transform(), 0, 0, 0, 0);
    // Tied to the view's top edge with the pivot at the top and stretched over its width, so the
    // content hangs down from the top however tall it is. The zero width in sizeDelta means no
    // difference from the view.
    content.anchorMin = {0, 1};
    content.anchorMax = {1, 1};
    content.pivot = {0.5f, 1};
    constexpr int LEVELS = 9;
    constexpr float ROW = 96.0f;
    // Nine rows of 96 make 864 units in a view 424 high, so about four and a half rows show at
    // once.
    content.sizeDelta = {0, LEVELS * ROW};
    view.gameObject().GetComponent<ScrollRect>()->content = &content;
    static const char* const LEVEL_TEXT[LEVELS] = {
        "<b>1</b>  Warm-up",       "<b>2</b>  Two lanes",      "<b>3</b>  <color=#FFB547>Combo</color>",
        "<b>4</b>  Pick-ups",      "<b>5</b>  Walls",          "<b>6</b>  <color=#FF6B6B>Rush</color>",
        "<b>7</b>  Long line",     "<b>8</b>  Night run",      "<b>9</b>  <color=#A685FF>Finale</color>"};
    for (int i = 0; i < LEVELS; ++i) {
        RectTransform& row = UiBox(scene, "Row", content.transform(), 0, 0, 0, ROW - 8);
        row.anchorMin = {0, 1};
        row.anchorMax = {1, 1};
        row.pivot = {0.5f, 1};
        // Each row hangs from the content's top, 4 units into its slot. Row 2 starts at -196 and
        // ends at -284, and row 3 starts at -292, which leaves 8 between them.
        row.anchoredPosition = {0, -static_cast<float>(i) * ROW - 4.0f};
        row.sizeDelta = {-16, ROW - 8};
        UiFill(row, i % 2 ? Hex(0x27325c) : Hex(0x1f2850), 16);
        UiText(scene, row.transform(), LEVEL_TEXT[i], 24, 0, 322, ROW - 8, 38, Label::Alignment::Left, ink);
    }
    // Sized so part of a row peeks out at the bottom and the list reads as scrollable.

    auto& anim = panel.gameObject().AddComponent<UiAnimator>();
    anim.AddClip("Show", 0.6f);
    // The fade ends at 0.4 seconds, before the slide does at 0.6, so the panel is already opaque
    // while it settles.
    anim.AddTrack("Show", UiAnimator::Property::Alpha, FloatCurve::Linear(0.0f, 0.0f, 0.4f, 1.0f));
    anim.AddTrack("Show", UiAnimator::Property::PositionY, FloatCurve::EaseInOut(0.0f, -240.0f, 0.6f, 0.0f));
    anim.SetTrigger("Show");
}

}  // namespace

// Runs as the scene builder, before the scene is loaded. It has no failing path, so it always
// returns true and leaves the error text alone.
bool BuildShowcase(Scene& scene, std::string& /*error*/) {
    scene.time.targetFrameRate = 60;

    GameObject& holder = Make(scene, "CameraHolder", Vector3(0.0f, 2.8f, 0.0f));  // follows the run in the game
    // The position is relative to the holder, so the camera stands at y = -6.2 and z = -10 in the
    // world. Moving the holder carries the camera and the title hung on it along.
    GameObject& camObject = Make(scene, "Main Camera", Vector3(0.0f, -9.0f, -10.0f), &holder.transform());
    camObject.tag = "MainCamera";
    camObject.transform().SetLocalEulerAngles(Vector3(-30.0f, 0.0f, 0.0f));  // looks up the track
    auto& camera = camObject.AddComponent<Camera>();
    camera.fieldOfView = 60.0f;
    camera.backgroundColor = Hex(0x121830);

    // Floor, lanes and rails.
    GameObject& track = Make(scene, "Track", Vector3(0.0f));
    Transform* tr = &track.transform();
    auto floorMat = std::make_shared<Material>(Hex(0x1d2545), false);
    auto laneMat = std::make_shared<Material>(Hex(0x27325c), false);
    auto lineMat = std::make_shared<Material>(Hex(0x161d38), false);
    AddMesh(Make(scene, "Floor", {0, 4, FLOOR_Z}, tr), PrimitiveType::Quad, floorMat, {7.4f, 40, 1});
    // Lanes and block line lie 0.01 nearer to the camera than the floor, as surfaces at the same
    // depth would flicker. They can share that depth because they do not overlap: the lanes begin
    // at 1.0 from the middle and the line ends at 0.25.
    for (float x : {LANE_X, -LANE_X}) AddMesh(Make(scene, "Lane", {x, 4, FLOOR_Z - 0.01f}, tr), PrimitiveType::Quad, laneMat, {2.0f, 40, 1});
    AddMesh(Make(scene, "BlockLine", {0, 4, FLOOR_Z - 0.01f}, tr), PrimitiveType::Quad, lineMat, {0.5f, 40, 1});
    auto railMat = std::make_shared<Material>(Hex(0xc8d0ee));
    auto railAccent = std::make_shared<Material>(BLOCK_PALETTE[0]);
    for (int i = 0; i < 20; ++i) {
        const float y = -9.5f + 1.25f * static_cast<float>(i);
        for (float x : {3.55f, -3.55f}) {
            // Posts run from y = -9.5 to 14.25, and the odd ones take the accent material that
            // changes colour with the blocks. The centre lies half the post's depth of 0.44 above
            // the floor, so the post stands on it.
            AddMesh(Make(scene, "RailPost", {x, y, FLOOR_Z - 0.22f}, tr), PrimitiveType::Cube, i % 2 ? railAccent : railMat,
                    {0.42f, 0.42f, 0.44f});
        }
    }

    // The block line: one shared material, one block with its own.
    auto blockMat = std::make_shared<Material>(BLOCK_PALETTE[0]);
    blockMat->name = "Block";
    GameObject& blocks = Make(scene, "Blocks", Vector3(0.0f));
    const std::array<const char*, BLOCK_COUNT> values = {"7", "12", "3", "25", "9"};
    std::array<Vector3, BLOCK_COUNT> blockPositions{};
    Transform* ownBlock = nullptr;
    for (int i = 0; i < BLOCK_COUNT; ++i) {
        const Vector3 at(0, FIRST_BLOCK_Y + BLOCK_PITCH * static_cast<float>(i), FLOOR_Z - BLOCK_SIZE * 0.5f);
        blockPositions[static_cast<std::size_t>(i)] = at;
        GameObject& block = Make(scene, "Block", at, &blocks.transform());
        MeshRenderer& r = AddMesh(block, PrimitiveType::Cube, blockMat, Vector3(BLOCK_SIZE));
        Color text = Color::White();
        if (i == 3) {
            // Uses material() and not the shared one, so this block keeps its light colour while
            // the others cycle. The text is darkened to stay readable on it.
            r.material().color = Hex(0xf4f1e6);
            text = Hex(0x1b2140);
            // Set for one index only and dereferenced further down, so that index has to stay
            // below BLOCK_COUNT.
            ownBlock = &block.transform();
        }
        // Parented to the group and not to the block, whose scale would enlarge the number and
        // make it pulse. It sits 0.01 in front of the block's top, at z = -0.91.
        AddLabel(scene, blocks.transform(), values[static_cast<std::size_t>(i)], at + Vector3(0, 0, -BLOCK_SIZE * 0.5f - 0.01f),
                 0.75f, text);
    }

    // The snake: head in the lane at +x (the left of the screen), body trailing behind.
    auto snakeMat = std::make_shared<Material>(Hex(0xffd23f));
    GameObject& head = Make(scene, "Head", {LANE_X, -5.0f, FLOOR_Z - 0.6f});
    AddMesh(head, PrimitiveType::Sphere, snakeMat, Vector3(1.2f));
    GameObject& headUi = Make(scene, "HeadNumber", Vector3(0.0f));
    AddLabel(scene, headUi.transform(), "18", {LANE_X, -5.0f, FLOOR_Z - 1.25f}, 0.5f, Hex(0x1b2140));
    for (int i = 1; i <= 10; ++i) {
        // Each ball is 0.82 further back and 0.03 smaller than the one before: from y = -5.82 and
        // size 1.02 to y = -13.2 and size 0.75. Half the size in z keeps them all resting on the
        // floor.
        const float y = -5.0f - 0.82f * static_cast<float>(i);
        const float s = 1.05f - 0.03f * static_cast<float>(i);
        AddMesh(Make(scene, "Body", {LANE_X, y, FLOOR_Z - s * 0.5f}), PrimitiveType::Sphere, snakeMat, Vector3(s));
    }
    // At z = 0.78 the glow lies just over the lane surface at 0.79, so the lane does not cover it.
    GameObject& glowObject = Make(scene, "HeadGlow", {LANE_X, -5.0f, FLOOR_Z - 0.02f});
    auto& glow = glowObject.AddComponent<SpriteRenderer>();
    glow.sprite = Texture::SoftCircle(128);
    glow.color = Hex(0xffd23f, 0.55f);
    glow.size = Vector2(2.8f, 2.8f);

    // Pick-ups in both lanes.
    auto pickupMat = std::make_shared<Material>(Hex(0x46e0c8));
    GameObject& pickups = Make(scene, "Pickups", Vector3(0.0f));
    struct Pickup {
        float x, y;
        const char* value;
    };
    const std::array<Pickup, 7> pickupList = {{{-LANE_X, -7.6f, "8"},
                                               {-LANE_X, -5.2f, "4"},
                                               {-LANE_X, -2.4f, "2"},
                                               {-LANE_X, 0.5f, "5"},
                                               {-LANE_X, 3.1f, "6"},
                                               {LANE_X, -1.1f, "3"},
                                               {LANE_X, 1.6f, "1"}}};
    for (const Pickup& p : pickupList) {
        const Vector3 at(p.x, p.y, FLOOR_Z - 0.45f);
        AddMesh(Make(scene, "Pickup", at, &pickups.transform()), PrimitiveType::Sphere, pickupMat, Vector3(0.9f));
        AddLabel(scene, pickups.transform(), p.value, at + Vector3(0, 0, -0.5f), 0.42f, Hex(0x10223a));
    }

    // Obstacles, with a warning marker ahead of one of them.
    auto obstacleMat = std::make_shared<Material>(Hex(0xff4d6d));
    auto capMat = std::make_shared<Material>(Hex(0xf4f1e6));
    // Only x and y are read from these vectors; the height comes from FLOOR_Z below.
    for (const Vector3& at : {Vector3(LANE_X, 4.7f, 0), Vector3(-LANE_X, 5.7f, 0)}) {
        GameObject& o = Make(scene, "Obstacle", {at.x, at.y, FLOOR_Z - 0.7f});
        o.transform().SetLocalEulerAngles(Vector3(90.0f, 0.0f, 0.0f));  // stands up from the floor
        AddMesh(o, PrimitiveType::Cylinder, obstacleMat, {1.3f, 1.4f, 1.3f});
        GameObject& cap = Make(scene, "ObstacleCap", {at.x, at.y, FLOOR_Z - 1.45f});
        cap.transform().SetLocalEulerAngles(Vector3(90.0f, 0.0f, 0.0f));
        AddMesh(cap, PrimitiveType::Cylinder, capMat, {1.0f, 0.12f, 1.0f});
    }
    GameObject& warning = Make(scene, "Warning", {LANE_X, 3.2f, FLOOR_Z - 0.02f});
    auto& marker = warning.AddComponent<SpriteRenderer>();
    marker.cornerRadius = 0.27f;
    marker.color = Hex(0xff4d6d, 0.45f);
    marker.size = Vector2(1.8f, 0.9f);

    // Title on a banner that hangs in front of the camera, so it faces it square on.
    GameObject& banner = Make(scene, "TitleBanner", {0, 4.95f, 10.0f}, &camObject.transform());
    auto& bannerSprite = banner.AddComponent<SpriteRenderer>();
    bannerSprite.cornerRadius = 0.35f;
    bannerSprite.color = Hex(0x0b1024, 0.72f);
    bannerSprite.size = Vector2(4.6f, 1.4f);
    bannerSprite.sortingOrder = 3;
    // The camera looks along its own +z, so 9.98 puts the title just in front of the banner at 10.
    // The shadows, 0.004 deeper, still clear it.
    GameObject& title = Make(scene, "Title", {0, 4.95f, 9.98f}, &camObject.transform());
    // AddLabel gives its texts orders 1 and 2, which are below the banner's 3. The main texts are
    // raised to 5 here, and the loop after this one finds the shadows as the children that are not
    // at 5, so it has to come second.
    for (TextMesh* t : {&AddLabel(scene, title.transform(), "PELMORA", {0, 0.18f, 0}, 0.52f, Hex(0xf4f1e6)),
                        &AddLabel(scene, title.transform(), "render showcase", {0, -0.42f, 0}, 0.22f, Hex(0x9fb0e8))}) {
        t->sortingOrder = 5;
    }
    for (int i = 0; i < title.transform().childCount(); ++i) {
        TextMesh* t = title.transform().GetChild(i)->gameObject().GetComponent<TextMesh>();
        if (t && t->sortingOrder != 5) t->sortingOrder = 4;
    }

    // Particles: a burst from a block every second, and a trail behind the head.
    GameObject& burstObject = Make(scene, "BlockBurst", Vector3(0.0f));
    auto& burst = burstObject.AddComponent<ParticleSystem>();
    // A burst of 125 every half second with a life of 1.1 seconds leaves at most three alive
    // together, 375 particles, which fits under this limit. A longer life or a larger burst needs
    // more room.
    burst.maxParticles = 400;
    burst.startLifetime = 1.1f;
    burst.startSpeed = 8.5f;
    burst.startSize = 0.3f;
    burst.drag = 2.2f;
    burst.randomSeed = 7;
    GameObject& trailObject = Make(scene, "HeadSparkles", {LANE_X, -5.0f, FLOOR_Z - 0.7f});
    auto& trail = trailObject.AddComponent<ParticleSystem>();
    // 120 particles a second living 0.9 seconds come to about 108 at a time, below the limit.
    trail.maxParticles = 160;
    trail.startColor = Hex(0xfff6d8, 0.85f);
    trail.startLifetime = 0.9f;
    trail.startSpeed = 2.2f;
    trail.startSize = 0.2f;
    trail.flat = false;
    trail.emissionRate = 120.0f;
    trail.loop = true;
    trail.playOnAwake = true;
    trail.randomSeed = 11;

    GameObject& director = Make(scene, "ShowcaseDirector", Vector3(0.0f));
    // The fields have to be filled before the scene loads and Start runs, since Start already
    // fires a burst that reads the block material and the block positions.
    auto& d = director.AddComponent<ShowcaseDirector>();
    d.blockMaterial = blockMat;
    d.railAccent = railAccent;
    d.ownBlock = *ownBlock;
    d.head = head.transform();
    d.glow = glow;
    d.burst = burst;
    d.blockPositions = blockPositions;

    BuildUiPanel(scene);
    return true;
}
