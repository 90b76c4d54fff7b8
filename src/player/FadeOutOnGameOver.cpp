#include "player/FadeOutOnGameOver.h"

#include <memory>
#include <vector>

#include "flow/GameState.h"
#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"

void FadeOutOnGameOver::Start() {
    GameObject* gm = scene().FindWithTag("GameManager");
    _gameState = gm ? gm->GetComponent<GameState>() : nullptr;
    if (GameState* state = _gameState.Get()) {
        _requestHandle = state->OnRequestGameOverEvent.Subscribe(this, &FadeOutOnGameOver::FadeOut);
    } else {
        Log::Error("FadeOutOnGameOver on '%s': no GameState on an object tagged GameManager; it will not fade",
                   gameObject().name.c_str());
    }
}

void FadeOutOnGameOver::OnDestroy() {
    if (GameState* state = _gameState.Get()) state->OnRequestGameOverEvent.Unsubscribe(_requestHandle);
    _requestHandle = {};
}

void FadeOutOnGameOver::FadeOut() {
    // A pooled obstacle out of play has nothing to fade; Reset readies it when reused.
    if (!gameObject().activeInHierarchy()) return;

    std::vector<Collider2D*> colliders;
    gameObject().GetComponentsInChildren(colliders, true);
    for (Collider2D* c : colliders) c->SetEnabled(false);

    std::vector<MeshRenderer*> meshes;
    gameObject().GetComponentsInChildren(meshes, true);
    for (MeshRenderer* r : meshes) {
        std::shared_ptr<Material> material = r->sharedMaterial;
        if (!material) continue;
        // The material is held by the tween: a renderer may drop it while the fade runs.
        scene()
            .tweens.DoAlpha([material] { return material->color; }, [material](Color c) { material->color = c; }, 0.0f,
                            fadeDuration)
            .SetLink(*this)
            .SetTarget(this)
            .OnComplete([this] { gameObject().SetActive(false); });
    }

    std::vector<SpriteRenderer*> sprites;
    gameObject().GetComponentsInChildren(sprites, true);
    for (SpriteRenderer* s : sprites) s->SetEnabled(false);
}

void FadeOutOnGameOver::Reset() {
    // A fade still running would finish by deactivating the obstacle in its new use.
    scene().tweens.KillTweensOf(this);

    std::vector<Collider2D*> colliders;
    gameObject().GetComponentsInChildren(colliders, true);
    for (Collider2D* c : colliders) c->SetEnabled(true);

    std::vector<MeshRenderer*> meshes;
    gameObject().GetComponentsInChildren(meshes, true);
    for (MeshRenderer* r : meshes) {
        if (r->sharedMaterial) r->sharedMaterial->color.a = 1.0f;
    }

    std::vector<SpriteRenderer*> sprites;
    gameObject().GetComponentsInChildren(sprites, true);
    for (SpriteRenderer* s : sprites) s->SetEnabled(false);
}
