#include "track/PowerUp.h"

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"

namespace {
constexpr int BADGE_CHILD = 2;
}  // namespace

SpriteRenderer* PowerUp::FindBadge() const {
    const Transform& t = transform();
    SpriteRenderer* badge = nullptr;
    if (t.childCount() > BADGE_CHILD) badge = t.GetChild(BADGE_CHILD)->gameObject().GetComponent<SpriteRenderer>();
    if (!badge) {
        Log::Error("PowerUp on '%s': no sprite renderer on child %d; no badge shown", gameObject().name.c_str(), BADGE_CHILD);
    }
    return badge;
}

GameState* PowerUp::FindGameState() const {
    GameObject* gm = scene().Find("GameManager");
    GameState* state = gm ? gm->GetComponent<GameState>() : nullptr;
    if (!state) Log::Error("PowerUp: no GameState on an object named GameManager; game over does not end the booster");
    return state;
}

LevelManager* PowerUp::FindLevelManager() const {
    GameObject* lm = scene().Find("LevelManager");
    LevelManager* manager = lm ? lm->GetComponent<LevelManager>() : nullptr;
    if (!manager) Log::Error("PowerUp: no LevelManager on an object named LevelManager; level-up does not end the booster");
    return manager;
}

GameObject* PowerUp::FindChainHead() const {
    GameObject* head = scene().FindWithTag("PlayerChainHead");
    if (!head) Log::Error("PowerUp: no object tagged PlayerChainHead; its colour is not kept");
    return head;
}

Material* PowerUp::ChainHeadMaterial(GameObject* chainHead) {
    if (!chainHead) return nullptr;
    const MeshRenderer* r = chainHead->GetComponentInChildren<MeshRenderer>();
    return r ? r->sharedMaterial.get() : nullptr;
}

void PowerUp::ShowBadge(SpriteRenderer* badge, const std::shared_ptr<Texture>& sprite, const Color& tint) {
    if (!badge) return;
    badge->sprite = sprite;
    badge->color = tint;
    badge->SetEnabled(true);
}

void PowerUp::ClearBadge(SpriteRenderer* badge) {
    if (!badge) return;
    badge->sprite = nullptr;
    badge->color = Color::White();
    // Without a sprite the renderer would draw a plain square.
    badge->SetEnabled(false);
}
