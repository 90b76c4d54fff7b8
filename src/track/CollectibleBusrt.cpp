#include "track/CollectibleBusrt.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ObjectPool.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

void CollectibleBusrt::Awake() {
    _renderer = gameObject().GetComponentInChildren<MeshRenderer>(true);
    if (const MeshRenderer* r = _renderer.Get(); r && r->sharedMaterial) {
        _builtColor = r->sharedMaterial->color;
        _builtTexture = r->sharedMaterial->mainTexture;
    }
}

void CollectibleBusrt::OnEnable() {
    // Its own material, so the template's (shared by every ball) keeps its alpha; the
    // last use faded this one out.
    if (MeshRenderer* r = _renderer.Get()) {
        Material& m = r->material();
        m.color = _builtColor;
        m.mainTexture = _builtTexture;
    }
}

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
        .SetTarget(this)
        .OnComplete([this] { DestroySelf(); });
}

void CollectibleBusrt::DestroySelf() { ObjectPool::Release(gameObject()); }
