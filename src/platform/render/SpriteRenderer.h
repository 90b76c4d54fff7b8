// A flat picture in the object's x-y plane, facing -z (the camera): a texture tinted by
// a colour whose alpha fades it. Always drawn in the transparent pass. The picture's
// right edge lies towards the object's -x, which is screen-right in the world's view.
#pragma once

#include <memory>

#include "platform/render/Renderer.h"
#include "platform/MathTypes.h"
#include "platform/render/Texture.h"

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Texture> sprite;  // null: a plain square
    Color color = Color::White();     // tint and alpha
    Vector2 size{1.0f, 1.0f};         // world units before the object's scale
    float cornerRadius = 0.0f;        // rounded corners, world units before the scale
    // Transparent things draw in ascending order, back to front within one order
    // (a shadow under its text, say); meshes count as 0.
    int sortingOrder = 0;

    void OnEnable() override;
    void OnDisable() override;
};
