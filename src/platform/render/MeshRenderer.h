// Draws one procedural primitive with a material at its object's transform. Joins the
// scene's RenderWorld while enabled and active, so switching it (or the object) off
// hides it at once.
#pragma once

#include <memory>

#include "platform/render/Renderer.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

class MeshRenderer : public Renderer {
public:
    MeshRenderer() = default;
    MeshRenderer(PrimitiveType type, std::shared_ptr<Material> material)
        : mesh(type), sharedMaterial(std::move(material)) {}

    PrimitiveType mesh = PrimitiveType::Cube;
    // May be shared with other renderers; null draws plain white.
    std::shared_ptr<Material> sharedMaterial;

    // This renderer's own material: the first call copies sharedMaterial (or makes a
    // white one) and puts the copy in sharedMaterial, so later changes touch only this
    // object. Assigning another sharedMaterial afterwards makes the next call copy again.
    Material& material();

    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Material> _instance;
};
