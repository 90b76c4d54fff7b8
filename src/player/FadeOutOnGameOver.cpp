#include "player/FadeOutOnGameOver.h"

#include <memory>

#include "flow/GameState.h"
#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"

void FadeOutOnGameOver::Start() {
    GameObject* gm = scene().FindWithTag("GameManager");
    if (GameState* state = gm ? gm->GetComponent<GameState>() : nullptr) {
        Listen(state->OnRequestGameOverEvent, &FadeOutOnGameOver::FadeOut);
    } else {
        Log::Error("FadeOutOnGameOver on '%s': no GameState on an object tagged GameManager; it will not fade",
                   gameObject().name.c_str());
    }
}

void FadeOutOnGameOver::Awake() {
    // Collected once: pooled obstacles are reused in play and never change shape.
    gameObject().GetComponentsInChildren(_colliders, true);
    gameObject().GetComponentsInChildren(_meshes, true);
    gameObject().GetComponentsInChildren(_sprites, true);
}

void FadeOutOnGameOver::FadeOut() {
    // A pooled obstacle out of play has nothing to fade; Reset readies it when reused.
    if (!gameObject().activeInHierarchy()) return;
    for (Collider2D* c : _colliders) c->SetEnabled(false);
    for (MeshRenderer* r : _meshes) {
        std::shared_ptr<Material> material = r->sharedMaterial;
        if (!material) continue;
        // The material is held by the tween: a renderer may drop it while the fade runs.
        // Keyed by the material, which other obstacles share, so Reset can find every fade of it.
        scene()
            .tweens.DoAlpha([material] { return material->color; }, [material](Color c) { material->color = c; }, 0.0f,
                            fadeDuration)
            .SetLink(*this)
            .SetTarget(material.get())
            .OnComplete([this] { gameObject().SetActive(false); });
    }
    for (SpriteRenderer* sr : _sprites) sr->SetEnabled(false);
}

void FadeOutOnGameOver::Reset() {
    for (Collider2D* c : _colliders) c->SetEnabled(true);
    for (MeshRenderer* r : _meshes) {
        if (!r->sharedMaterial) continue;
        // A fade of the shared material still running (this obstacle's or another's) would
        // make the reused obstacle invisible: finish them now (the dying ones deactivate),
        // then show the material again.
        scene().tweens.KillTweensOf(r->sharedMaterial.get(), true);
        r->sharedMaterial->color.a = 1.0f;
    }
    for (SpriteRenderer* sr : _sprites) sr->SetEnabled(false);
}
