// Shows a toggle's state as a picture: target shows onState while the toggle is on and
// offState while it is off, from the first frame on.
#pragma once

#include <memory>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/render/Texture.h"

class Toggle;
class UiImage;

class ToggleButtonSpriteChanger : public Component {
public:
    Ref<Toggle> toggleButton;  // scene; none: the one on this object
    Ref<UiImage> target;       // scene; none: nothing shown
    std::shared_ptr<Texture> onState;
    std::shared_ptr<Texture> offState;

    void Start() override;

private:
    void Apply(bool isOn);
};
