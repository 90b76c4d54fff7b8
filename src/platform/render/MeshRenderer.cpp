/*
 * Gives a renderer its own material on demand and keeps its place in the render world.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/Scene.h"

Material& MeshRenderer::material() {
    // A mismatch means sharedMaterial was reassigned since the last copy.
    if (!_instance || sharedMaterial != _instance) {
        _instance = sharedMaterial ? sharedMaterial->Clone() : std::make_shared<Material>();
        sharedMaterial = _instance;
    }
    return *_instance;
}

void MeshRenderer::OnEnable() { scene().render.Add(*this); }
void MeshRenderer::OnDisable() { scene().render.Remove(*this); }
