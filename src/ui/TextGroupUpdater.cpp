/*
 * Mirrors text, numbers and alpha to two meshes so that they read as one, with the main mesh as
 * the one read back. Start can also fade the pair out.
 */
#include "ui/TextGroupUpdater.h"

#include "platform/Scene.h"
#include "platform/render/TextMesh.h"

void TextGroupUpdater::SetText(std::string_view text) {
    if (TextMesh* m = mainTextMesh.Get()) m->text.assign(text);
    if (TextMesh* s = shadowTextMesh.Get()) s->text.assign(text);
}

void TextGroupUpdater::SetNumber(int value) {
    if (TextMesh* m = mainTextMesh.Get()) m->SetNumber(value);
    if (TextMesh* s = shadowTextMesh.Get()) s->SetNumber(value);
}

// The result is a reference, so the case without a mesh needs a string that outlives the call.
const std::string& TextGroupUpdater::GetText() const {
    static const std::string EMPTY;
    const TextMesh* m = mainTextMesh.Get();
    return m ? m->text : EMPTY;
}

// Replaces the main mesh's alpha too, which a running fade then picks up or overwrites at its next
// step.
void TextGroupUpdater::SetColor(const Color& color) {
    if (TextMesh* m = mainTextMesh.Get()) m->color = color;
}

void TextGroupUpdater::SetAlpha(float alpha) {
    if (TextMesh* m = mainTextMesh.Get()) m->color.a = alpha;
    if (TextMesh* s = shadowTextMesh.Get()) s->color.a = alpha;
}

void TextGroupUpdater::Start() {
    if (!shouldAnimateAlpha || !mainTextMesh) return;
    // Runs from the main mesh's current alpha to 0 in one second; SetAlpha takes the shadow along.
    scene()
        .tweens.DoFloat([this] { return mainTextMesh ? mainTextMesh->color.a : 0.0f; }, [this](float a) { SetAlpha(a); },
                        0.0f, 1.0f)
        .SetEase(Ease::InSine)
        .SetLink(*this)
        .SetTarget(this);  // so a pool handing the object out again can end it
}
