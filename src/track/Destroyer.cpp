#include "track/Destroyer.h"

#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/render/Renderer.h"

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
