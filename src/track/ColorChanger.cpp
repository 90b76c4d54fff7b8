#include "track/ColorChanger.h"

#include "platform/render/Material.h"

void ColorChanger::Material(const std::shared_ptr<::Material>& material) { _material = material; }
void ColorChanger::ChangeColor(const Color& color) { _currentColor = color; }
