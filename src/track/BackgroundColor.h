// The track's background picture: a new colour from the scene's list at every level-up,
// faded in over a short tween. The level-up sequence calls ChangeBackgroundColor.
#pragma once

#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class Material;
class SpriteRenderer;

class BackgroundColor : public Component {
public:
    Ref<SpriteRenderer> spriteRenderer;  // scene
    float duration = 0.5f;               // seconds
    std::vector<Color> colors;           // scene, at least one

    void Start() override;
    // Any colour of the list, the current one included.
    void ChangeBackgroundColor();

private:
    std::shared_ptr<Material> _material;
    Color _newColor;
};
