// How a surface looks: a colour (alpha included), an optional texture and whether the
// scene light shades it. Renderers hold materials by shared pointer, so one change to a
// shared material reaches every renderer that uses it; MeshRenderer::material() gives
// an object its own copy.
#pragma once

#include <memory>
#include <string>

#include "platform/MathTypes.h"
#include "platform/render/Texture.h"

class Material {
public:
    Material() = default;
    explicit Material(const Color& c, bool isLit = true) : color(c), lit(isLit) {}

    std::string name;
    Color color = Color::White();
    std::shared_ptr<Texture> mainTexture;  // null: the plain colour
    bool lit = true;                       // false: the colour shows as it is

    // Drawn in the transparent pass (blended, back to front) rather than the opaque one.
    bool transparent() const { return color.a < 0.999f || (mainTexture && mainTexture->hasAlpha()); }
    // A new material with the same values (the texture stays shared).
    std::shared_ptr<Material> Clone() const;
};
