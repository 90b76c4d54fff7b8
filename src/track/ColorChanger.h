// Holds the material now on one block and puts it on the block's renderer; the block
// line paints through it.
#pragma once

#include <memory>

#include "platform/Component.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class Material;
class MeshRenderer;

class ColorChanger : public Component {
public:
    Ref<MeshRenderer> _meshRenderer;  // scene
    float _animationDuration = 0.3f;  // scene, seconds

    const std::shared_ptr<::Material>& Material() const { return _material; }
    // Becomes the renderer's shared material.
    void Material(const std::shared_ptr<::Material>& material);
    Color CurrentColor() const { return _currentColor; }
    // Tweens the material's colour over _animationDuration.
    void ChangeColor(const Color& color);

private:
    std::shared_ptr<::Material> _material;
    Color _currentColor;
};
