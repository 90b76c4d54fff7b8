// A coloured or textured rectangle filling its RectTransform, with optional rounded
// corners (so panels and pills need no stretched textures), optionally cut from the
// left by fillAmount (health bars, progress). Drawn by the frame renderer's UI pass;
// as a raycast target it swallows presses so taps on a panel do not reach the game.
// (Named UiImage: Image is the decoded CPU picture.)
#pragma once

#include <memory>

#include "platform/Component.h"
#include "platform/MathTypes.h"
#include "platform/render/Texture.h"

class UiImage : public Component {
public:
    Color color = Color::White();     // tint and alpha
    std::shared_ptr<Texture> sprite;  // null: plain colour
    float fillAmount = 1.0f;          // 0..1 of the width shown, from the left
    float cornerRadius = 0.0f;        // rounded corners, in reference units (drawn crisp)
    bool raycastTarget = true;

    // The shown part of rect for fill (clamped to 0..1), in rect's own space.
    static void FillRect(float x, float width, float fill, float& outX, float& outWidth);
};
