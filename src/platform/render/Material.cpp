/*
 * Copies every field, then marks the copy's name as an instance.
 */
#include "platform/render/Material.h"

std::shared_ptr<Material> Material::Clone() const {
    auto copy = std::make_shared<Material>(*this);
    copy->name += " (Instance)";
    return copy;
}
