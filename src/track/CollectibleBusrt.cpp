#include "track/CollectibleBusrt.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/MeshRenderer.h"

void CollectibleBusrt::Start() {
    _renderer = gameObject().GetComponentInChildren<MeshRenderer>();
    if (!_renderer) {
        // Nothing to fade; the ball must still go.
        Log::Error("CollectibleBusrt on '%s': no MeshRenderer to fade", gameObject().name.c_str());
        Invoke([this] { DestroySelf(); }, duration);
        return;
    }
    // Its own material, so the template's (shared by every ball) keeps its alpha.
    _renderer->material();
    scene()
        .tweens
        .DoAlpha([this] { return _renderer ? _renderer->material().color : Color::Clear(); },
                 [this](Color c) {
                     if (MeshRenderer* r = _renderer.Get()) r->material().color = c;
                 },
                 0.0f, duration)
        .SetLink(*this)
        .OnComplete([this] { DestroySelf(); });
}

void CollectibleBusrt::DestroySelf() { scene().Destroy(gameObject()); }
