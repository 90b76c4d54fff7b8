// The skins' surfaces, made by code: one pattern texture per look (laid on the sphere's
// u around, v pole to pole) and the shop icon, a little picture of the snake. The skin
// catalogue calls it while loading; the shop and popups show the icons with a UiImage.
#pragma once

#include <memory>
#include <string_view>

#include "platform/MathTypes.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"

class SkinLooks {
public:
    enum class Pattern { Solid, Gradient, Stripes, Spiral, Dots, Checker, Scales, Zigzag, Glow, Metallic };

    // One surface: a pattern in two colours. Glow is drawn unlit, the rest take the light.
    struct Look {
        Pattern pattern = Pattern::Solid;
        Color first = Color::White();
        Color second = Color::White();
    };

    static constexpr int TEXTURE_WIDTH = 128;  // around the sphere
    static constexpr int TEXTURE_HEIGHT = 64;  // pole to pole
    static constexpr int ICON_SIZE = 128;

    // "solid", "gradient", ... to the pattern; false for any other name.
    static bool ParsePattern(std::string_view name, Pattern& out);
    // The accepted names, for messages: "solid, gradient, ...".
    static const char* PatternNames();

    static std::shared_ptr<Texture> MakeTexture(const Look& look);
    // A material that shows the texture as it is (white tint).
    static std::shared_ptr<Material> MakeMaterial(const Look& look, std::string_view name);
    // The head with eyes and four body segments trailing down-left, on transparent; the
    // segments turned by the skin's playerBodyRotation (degrees) as in the game.
    static std::shared_ptr<Texture> MakeIcon(const Look& head, const Look& body, const Vector3& bodyRotation);

    // The look's colour at (u, v) in [0, 1]: what the texture holds there.
    static Color Sample(const Look& look, float u, float v);
};
