/*
 * Creates world objects and UI elements and returns references to them, so a builder can go on
 * setting fields or pass them to other components. The UI helpers stack up: Rect makes the object
 * and places it, Fill and Text give it something to draw, and the cards, rows and buttons combine
 * these. No helper looks for an existing object of the same name, so calling one twice asks the
 * scene for a second object.
 */
#include "scene/SceneKit.h"

#include <string_view>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiImage.h"
#include "scene/ScreenIcons.h"
#include "ui/AnimatingButton.h"
#include "ui/ButtonAnimation.h"
#include "ui/UIElementGroup.h"

namespace kit {

// Each call makes a new material. Objects that should share one have to be given the same pointer,
// as the scenery posts are.
std::shared_ptr<Material> Mat(const Color& c, bool lit) { return std::make_shared<Material>(c, lit); }

// The parent is given at creation and the position is set afterwards, so at is read in the
// parent's space.
GameObject& Make(Scene& scene, const char* name, const Vector3& at, Transform* parent) {
    GameObject& go = scene.CreateGameObject(name, parent);
    go.transform().localPosition = at;
    return go;
}

GameObject& Child(GameObject& parent, const char* name, const Vector3& at) {
    return Make(parent.scene(), name, at, &parent.transform());
}

// The text itself stays unset; the caller fills it in through the returned reference.
TextMesh& ChildText(GameObject& parent, const char* name, const Vector3& at, float size, const Color& color, int order) {
    auto& text = Child(parent, name, at).AddComponent<TextMesh>();
    text.characterSize = size;
    text.color = color;
    text.sortingOrder = order;
    return text;
}

// The particle limit equals the burst count, so the whole burst fits. The colour is left to the
// caller, unlike in Burst, which sets yellow.
ParticleSystem& Sparks(GameObject& go, int count, float speed, float size, float lifetime) {
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.maxParticles = count;
    ps.burstCount = count;
    ps.startSpeed = speed;
    ps.startSize = size;
    ps.startLifetime = lifetime;
    ps.drag = 3.0f;
    ps.playOnAwake = true;
    ps.sortingOrder = 4;
    return ps;
}

ParticleSystem& Burst(Scene& scene, const char* name, GameObject& holder, float y, int count, float speed, float size,
                      float lifetime) {
    GameObject& burst = scene.CreateGameObject(name, &holder.transform());
    // Cancels the holder's own depth, so the burst ends up at world z -1 whatever the camera
    // distance. With the holder at z -10 the local z is 10 - 1 = 9, and -10 + 9 = -1. This counts
    // on a holder without rotation, scale or an offset parent, and on its z staying as it was at
    // build time.
    burst.transform().localPosition = Vector3(0.0f, y, -holder.transform().localPosition.z - 1.0f);
    auto& particles = burst.AddComponent<ParticleSystem>();
    particles.maxParticles = count;
    particles.burstCount = count;
    particles.startSpeed = speed;
    particles.startSize = size;
    particles.startLifetime = lifetime;
    particles.startColor = YELLOW;
    particles.sortingOrder = 8;
    return particles;
}

// Both anchors are the same point, so size is the element's real size and not an addition to a
// stretched one. With anchor {0.5, 1}, position {0, -40} and the middle pivot, the element's
// centre lies 40 units below the middle of the parent's top edge.
RectTransform& Rect(Scene& scene, const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
                    Vector2 pivot) {
    GameObject& go = scene.CreateGameObject(name, &parent);
    auto& rt = go.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.pivot = pivot;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return rt;
}

// The zero anchor, position and size serve only to get the object made; Stretch then sets its
// extent from the parent.
RectTransform& Full(Scene& scene, const char* name, Transform& parent) {
    RectTransform& rt = Rect(scene, name, parent, {0, 0}, {0, 0}, {0, 0});
    rt.Stretch();
    return rt;
}

// Adds a new image at each call, so call it once per object. To change the look later, keep the
// returned reference.
UiImage& Fill(RectTransform& rt, const Color& color, float radius, bool takesPresses) {
    auto& img = rt.gameObject().AddComponent<UiImage>();
    img.color = color;
    img.cornerRadius = radius;
    img.raycastTarget = takesPresses;
    return img;
}

// The element is square. Icons painted in plain white get their hue from color alone, while a
// picture with colours of its own needs white here to keep them.
UiImage& Picture(Scene& scene, const char* name, Transform& parent, Vector2 anchor, Vector2 position, float size,
                 const std::shared_ptr<Texture>& sprite, const Color& color) {
    UiImage& img = Fill(Rect(scene, name, parent, anchor, position, {size, size}), color);
    img.sprite = sprite;
    return img;
}

Label& Text(Scene& scene, const char* name, Transform& parent, const char* text, Vector2 anchor, Vector2 position, float width,
            float size, const Color& color, Label::Alignment align) {
    // The box is 1.4 times the font size high, which leaves room above and below the letters: a
    // size of 110 gives a height of 154.
    RectTransform& rt = Rect(scene, name, parent, anchor, position, {width, size * 1.4f});
    auto& label = rt.gameObject().AddComponent<Label>();
    label.SetText(text);
    label.fontSize = size;
    label.color = color;
    label.alignment = align;
    return label;
}

RectTransform& Card(Scene& scene, const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
                    float alpha) {
    RectTransform& rt = Rect(scene, name, parent, anchor, position, size);
    Fill(rt, WithAlpha(CARD, alpha), 48.0f);
    return rt;
}

// With the default hiddenScale of 1 the hidden and shown scales are equal, so the group does not
// change size. A CanvasGroup already on the object is kept, and no second one is added.
UIElementGroup& Group(GameObject& go, float show, float hide, const Vector3& hiddenScale) {
    auto& group = go.AddComponent<UIElementGroup>();
    // Made now, not at the screen's first showing in play (its group would make it then).
    if (!go.GetComponent<CanvasGroup>()) go.AddComponent<CanvasGroup>();
    group.showDuration = show;
    group.hideDuration = hide;
    group.hiddenScale = hiddenScale;
    group.shownScale = Vector3(1.0f);
    return group;
}

// No click handler is attached, so the caller has to subscribe to onClick on the returned button.
// The caption's box is as wide as the whole button, so a long caption can reach into the rounded
// ends.
AnimatingButton& PillButton(Scene& scene, const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
                            const Color& color, const char* caption, float captionSize, const Color& captionColor) {
    RectTransform& rt = Rect(scene, name, parent, anchor, position, size);
    Fill(rt, color, PILL, true);
    auto& button = rt.gameObject().AddComponent<AnimatingButton>();
    rt.gameObject().AddComponent<ButtonAnimation>().newScale = 0.94f;
    Text(scene, "Caption", rt.transform(), caption, {0.5f, 0.5f}, {0, 0}, size.x, captionSize, captionColor);
    return button;
}

GameObject& RoundButton(Scene& scene, const char* name, Transform& parent, Vector2 position, const char* caption) {
    // The anchor is fixed at the parent's bottom middle, so position counts from there. A square
    // of 150 with a radius far above 75 becomes a circle.
    RectTransform& rt = Rect(scene, name, parent, {0.5f, 0}, position, {150, 150});
    Fill(rt, WithAlpha(CARD, 0.92f), PILL, true);
    rt.gameObject().AddComponent<AnimatingButton>();
    rt.gameObject().AddComponent<ButtonAnimation>().newScale = 0.92f;
    Text(scene, "Caption", rt.transform(), caption, {0.5f, 0.5f}, {0, 0}, 150, 34, INK);
    return rt.gameObject();
}

// The scale goes from 1 up to 1.06 at half the period and back to 1; a period of 2 peaks at 1. The
// first and last keys must stay equal, or the size would jump at each restart.
void Pulse(GameObject& go, float period) {
    auto& anim = go.AddComponent<UiAnimator>();
    anim.AddClip("Pulse", period);
    anim.AddTrack("Pulse", UiAnimator::Property::Scale,
                  FloatCurve({Keyframe{0.0f, 1.0f}, Keyframe{period * 0.5f, 1.06f}, Keyframe{period, 1.0f}}));
    // The loop comes from triggering the clip again when it ends. The handler ignores which clip
    // finished, so another clip added to this animator would start the pulse too.
    anim.onFinished.Subscribe([&anim](std::string_view) { anim.SetTrigger("Pulse"); });
    anim.SetTrigger("Pulse");
}

// Both icons share one place and the new-best one starts off, so the star shows first. Whoever
// switches them has to turn one off as the other goes on, or they overlap. The three references
// are outputs and are overwritten.
void BestRow(Scene& scene, Transform& parent, Vector2 anchor, Vector2 position, const ScreenIcons& icons,
             Ref<GameObject>& newIcon, Ref<GameObject>& regularIcon, Ref<Label>& number) {
    RectTransform& row = Rect(scene, "Best", parent, anchor, position, {520, 120});
    Fill(row, WithAlpha(DEEP, 0.55f), PILL);
    Transform& r = row.transform();
    newIcon = &Picture(scene, "NewBestIcon", r, {0, 0.5f}, {70, 2}, 84, icons.crown, YELLOW).gameObject();
    regularIcon = &Picture(scene, "BestIcon", r, {0, 0.5f}, {70, 0}, 76, icons.star, MUTED).gameObject();
    newIcon->SetActive(false);
    Text(scene, "Caption", r, "BEST", {0, 0.5f}, {210, 0}, 160, 40, MUTED, Label::Alignment::Left);
    // Right-aligned in a box whose edge lies 190 - 150 = 40 units inside the row's end, so a
    // longer score grows to the left, toward the caption.
    number = &Text(scene, "Score", r, "0", {1, 0.5f}, {-190, 0}, 300, 64, INK, Label::Alignment::Right);
}

}  // namespace kit
