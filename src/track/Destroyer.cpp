#include "track/Destroyer.h"

#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"

namespace {

bool IsRenderer(Component& c) {
    return dynamic_cast<MeshRenderer*>(&c) || dynamic_cast<SpriteRenderer*>(&c) || dynamic_cast<TextMesh*>(&c) ||
           dynamic_cast<ParticleSystem*>(&c);
}

void SetRenderersEnabled(GameObject& object, bool enabled) {
    for (int i = 0; i < object.componentCount(); ++i) {
        Component& c = object.GetComponentAt(i);
        if (IsRenderer(c)) c.SetEnabled(enabled);
    }
    const Transform& t = object.transform();
    for (int i = 0; i < t.childCount(); ++i) SetRenderersEnabled(t.GetChild(i)->gameObject(), enabled);
}

}  // namespace

void Destroyer::OnTriggerEnter2D(Collider2D& other) {
    for (const std::string& tag : tags) {
        if (other.gameObject().CompareTag(tag)) {
            SetShown(false);
            return;
        }
    }
}

void Destroyer::Reset() { SetShown(true); }

void Destroyer::SetShown(bool shown) {
    SetRenderersEnabled(gameObject(), shown);
    // Inactive children count too, so that Reset finds the same collider the hit switched off.
    if (Collider2D* collider = gameObject().GetComponentInChildren<Collider2D>(true)) collider->SetEnabled(shown);
}
