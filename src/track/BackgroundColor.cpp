/*
 * Picks a random colour from the list and tweens the sprite from its present colour to the pick,
 * once at start and again on each call of ChangeBackgroundColor.
 */
#include "track/BackgroundColor.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"

void BackgroundColor::Start() {
    if (const auto* renderer = gameObject().GetComponent<MeshRenderer>()) _material = renderer->sharedMaterial;
    if (!colors.empty()) _newColor = colors.front();
    ChangeBackgroundColor();
}

void BackgroundColor::ChangeBackgroundColor() {
    if (colors.empty()) {
        Log::Error("BackgroundColor: no colours to choose from; the background keeps its colour");
        return;
    }
    // The upper bound is exclusive: three colours give an index from 0 to 2.
    const int index = scene().random.Range(0, static_cast<int>(colors.size()));
    _newColor = colors[static_cast<std::size_t>(index)];
    SpriteRenderer* sprite = spriteRenderer.Get();
    if (!sprite) return;
    // The callbacks hold a raw sprite pointer, so the tween is linked to the sprite's lifetime.
    scene()
        .tweens.DoColor([sprite] { return sprite->color; }, [sprite](Color c) { sprite->color = c; }, _newColor, duration)
        .SetLink(*sprite);
}
