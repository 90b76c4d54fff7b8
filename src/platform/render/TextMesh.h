// Text in the world (the numbers on the head, the blocks and the pick-ups): one line
// of UTF-8 text in the object's x-y plane facing -z, reading towards the object's -x (left
// to right on screen in the world's view), centred vertically on the object. Drawn in
// the transparent pass from a large linear-filtered glyph atlas, so it stays smooth at
// any size.
#pragma once

#include <string>

#include "platform/render/Renderer.h"
#include "platform/MathTypes.h"

enum class TextAlignment { Left, Center, Right };

class TextMesh : public Renderer {
public:
    // Short texts (up to 15 bytes) are kept without a heap allocation when reassigned.
    std::string text;
    Color color = Color::White();
    float characterSize = 1.0f;  // height of a capital letter in world units, before scale
    TextAlignment alignment = TextAlignment::Center;
    // Transparent things draw in ascending order, back to front within one order
    // (a shadow under its text, say); meshes count as 0.
    int sortingOrder = 0;

    // Writes the number into text without allocating.
    void SetNumber(int value);

    void OnEnable() override;
    void OnDisable() override;
};
