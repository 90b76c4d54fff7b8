/*
 * Walks an object tree depth first and sets the enabled flag of each Renderer component, leaving
 * other components and the objects' active state alone.
 */
#include "platform/render/Renderer.h"

#include "platform/GameObject.h"
#include "platform/Transform.h"

void SetRenderersEnabled(GameObject& object, bool enabled) {
    for (int i = 0; i < object.componentCount(); ++i) {
        if (auto* r = dynamic_cast<Renderer*>(&object.GetComponentAt(i))) r->SetEnabled(enabled);
    }
    const Transform& t = object.transform();
    for (int i = 0; i < t.childCount(); ++i) SetRenderersEnabled(t.GetChild(i)->gameObject(), enabled);
}
