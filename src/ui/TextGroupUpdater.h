// A text drawn twice, main and shadow, as the numbers on the head, the blocks and the
// fliers are. Both meshes are set in the scene; either may be absent.
#pragma once

#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class TextMesh;

class TextGroupUpdater : public Component {
public:
    Ref<TextMesh> mainTextMesh;
    Ref<TextMesh> shadowTextMesh;
    bool shouldAnimateAlpha = false;

    void SetText(std::string_view text);
    // Both meshes, without allocating.
    void SetNumber(int value);
    // The main mesh's text; empty without one.
    const std::string& GetText() const;
    void SetColor(const Color& color);  // main text only
    void SetAlpha(float alpha);         // both, keeping their own colours

    void Start() override;
};
