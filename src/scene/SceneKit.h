// The small helpers every builder of the game scene shares: world objects and materials,
// and the UI pieces the screens are laid out with (rectangles by anchor, fills, pictures,
// labels, cards, animated groups, buttons, a pulse), in one palette. Builders call them
// while the scene is assembled, before load; nothing here runs in a frame.
#pragma once

#include <memory>

#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/ui/Label.h"

class AnimatingButton;
class GameObject;
class Material;
class ParticleSystem;
class RectTransform;
class Scene;
class TextMesh;
class Texture;
class Transform;
class UIElementGroup;
class UiImage;
struct ScreenIcons;

namespace kit {

constexpr Color Hex(unsigned rgb, float a = 1.0f) {
    return Color{static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                 static_cast<float>(rgb & 0xff) / 255.0f, a};
}
constexpr Color WithAlpha(const Color& c, float a) { return Color{c.r, c.g, c.b, a}; }

// One palette for every screen.
inline constexpr Color INK = Hex(0xf4f1e6);     // text on dark
inline constexpr Color MUTED = Hex(0x9fb0e8);   // secondary text
inline constexpr Color DEEP = Hex(0x0b1024);    // text on bright, dimming layers
inline constexpr Color CARD = Hex(0x161d38);    // panels
inline constexpr Color TRACK = Hex(0x3a4470);   // empty bar, switched-off toggles
inline constexpr Color YELLOW = Hex(0xffd23f);
inline constexpr Color GREEN = Hex(0x3fd69d);
inline constexpr Color BLUE = Hex(0x45a6ff);
inline constexpr Color RED = Hex(0xff5c6e);
constexpr float PILL = 1000.0f;  // a corner radius past half the height rounds the ends fully

// ---- World objects.

std::shared_ptr<Material> Mat(const Color& c, bool lit = true);
// A named object at a local position, under parent when given.
GameObject& Make(Scene& scene, const char* name, const Vector3& at, Transform* parent = nullptr);
GameObject& Child(GameObject& parent, const char* name, const Vector3& at);
// A child object with a 3D text of that size (of the capitals), colour and sorting order.
TextMesh& ChildText(GameObject& parent, const char* name, const Vector3& at, float size, const Color& color, int order);
// Sparks that fly out once and end, on the object itself.
ParticleSystem& Sparks(GameObject& go, int count, float speed, float size, float lifetime);
// A yellow burst of particles riding with the camera holder, y above its middle, just in
// front of the track.
ParticleSystem& Burst(Scene& scene, const char* name, GameObject& holder, float y, int count, float speed, float size,
                      float lifetime);

// ---- UI. Elements are placed by anchor (fractions of the parent) with their pivot in the
// middle unless said otherwise; sizes and positions in reference units.

RectTransform& Rect(Scene& scene, const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
                    Vector2 pivot = {0.5f, 0.5f});
RectTransform& Full(Scene& scene, const char* name, Transform& parent);
// Images drawn over the game never take its taps unless they are controls.
UiImage& Fill(RectTransform& rt, const Color& color, float radius = 0.0f, bool takesPresses = false);
UiImage& Picture(Scene& scene, const char* name, Transform& parent, Vector2 anchor, Vector2 position, float size,
                 const std::shared_ptr<Texture>& sprite, const Color& color);
Label& Text(Scene& scene, const char* name, Transform& parent, const char* text, Vector2 anchor, Vector2 position, float width,
            float size, const Color& color, Label::Alignment align = Label::Alignment::Center);
RectTransform& Card(Scene& scene, const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
                    float alpha = 0.92f);
UIElementGroup& Group(GameObject& go, float show, float hide, const Vector3& hiddenScale = Vector3(1.0f));
// A pill button with a centred caption that shrinks a little under the finger.
AnimatingButton& PillButton(Scene& scene, const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
                            const Color& color, const char* caption, float captionSize, const Color& captionColor);
// A round menu button with an icon, or a caption when it has none.
GameObject& RoundButton(Scene& scene, const char* name, Transform& parent, Vector2 position, const char* caption);
// A looping gentle pulse of a prompt's size, on unscaled time.
void Pulse(GameObject& go, float period);
// The best score row of the start and game-over screens: the new-best crown or the
// regular star, a caption and the number.
void BestRow(Scene& scene, Transform& parent, Vector2 anchor, Vector2 position, const ScreenIcons& icons,
             Ref<GameObject>& newIcon, Ref<GameObject>& regularIcon, Ref<Label>& number);

}  // namespace kit
