// The pieces the social-login screens (HouseLoginDialog, HouseAccountPanel) are laid out
// with: boxes by anchor, fills, labels, pill buttons and text fields, in the game's
// palette (copied here: platform code does not reach the scene builders). Called while
// a screen builds its tree, never in a frame.
#pragma once

#include <cstddef>

#include "platform/MathTypes.h"

class Button;
class GameObject;
class Label;
class Scene;
class TextField;
class Transform;
class UiImage;

class SocialCardKit {
public:
    static constexpr Color INK{0.957f, 0.945f, 0.902f, 1.0f};
    static constexpr Color MUTED{0.624f, 0.690f, 0.910f, 1.0f};
    static constexpr Color DEEP{0.043f, 0.063f, 0.141f, 1.0f};
    static constexpr Color CARD{0.086f, 0.114f, 0.220f, 1.0f};
    static constexpr Color FIELD{0.227f, 0.267f, 0.439f, 1.0f};
    static constexpr Color BLUE{0.271f, 0.651f, 1.0f, 1.0f};
    static constexpr Color GREEN{0.247f, 0.839f, 0.616f, 1.0f};
    static constexpr Color RED{1.0f, 0.361f, 0.431f, 1.0f};
    static constexpr Color SCRIM{0.0f, 0.0f, 0.0f, 0.6f};

    // An object with a RectTransform under parent.
    static GameObject& Box(Scene& scene, Transform& parent, const char* name, Vector2 anchorMin, Vector2 anchorMax,
                           Vector2 pivot, Vector2 position, Vector2 size);
    static UiImage& Fill(GameObject& go, Color color, float radius = 0.0f, bool raycast = false);
    // A label filling a box centred at y (from the card's middle), full card width less margins.
    static Label& Text(Scene& scene, Transform& card, const char* name, float y, float height, float fontSize,
                       Color color);
    static Button& PillButton(Scene& scene, Transform& card, const char* name, Vector2 at, Vector2 size,
                              const char* caption, Color color, Label** captionOut = nullptr);
    static TextField& Field(Scene& scene, Transform& card, const char* name, float y, const char* placeholder,
                            std::size_t maxLength);
};
