/*
 * Gives a block's renderer its material and fades that material's colour in place, so whatever
 * else shares the material fades with it.
 */
#include "track/ColorChanger.h"

#include "platform/Scene.h"
#include "platform/TweenManager.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

void ColorChanger::Material(const std::shared_ptr<::Material>& material) {
    if (MeshRenderer* renderer = _meshRenderer.Get()) renderer->sharedMaterial = material;
    _material = material;
}

void ColorChanger::ChangeColor(const Color& color) {
    _currentColor = color;
    // The target colour is recorded even with no material to fade.
    if (!_material) return;
    // The tween keeps the material it started on, even if the block is repainted meanwhile.
    std::shared_ptr<::Material> material = _material;
    scene()
        .tweens.DoColor([material] { return material->color; }, [material](Color c) { material->color = c; }, color,
                        _animationDuration)
        .SetLink(*this)
        .SetTarget(material.get());
}
