/*
 * Turns a destroyed block into a burst of sparks, a sound and a combo count. Awake fills two
 * explosion pools, and Start subscribes to the wave's destroy event. OnBlockDestroy then reads the
 * block's material, chooses the normal or combo effect by the time since the previous one, and
 * hides the block. Each explosion taken from a pool is tinted, placed and handed back after its
 * computed lifetime.
 */
#include "track/BlockParticleManager.h"

#include <algorithm>

#include "platform/Collider2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "player/PlayerLiveCalculator.h"
#include "track/ParticleBgAnimator.h"
#include "track/StringWave.h"
#include "ui/SoundManager.h"

namespace {

constexpr float GLOW_TURN_DEGREES = 10.0f;

}  // namespace

void BlockParticleManager::Explosions::Fill(Scene& scene, const Template& tpl) {
    if (!tpl) return;
    pool.Fill(scene, tpl, EXPLOSION_POOL_SIZE);
    // The sparks size their particle storage on first emission: here, not in play.
    for (int i = 0; i < pool.size(); ++i) {
        if (auto* sparks = pool.at(i)->GetComponent<ParticleSystem>()) {
            sparks->Emit(1);
            sparks->Clear();
        }
    }
    // Remembers the untouched look of the sparks. Pooled explosions are tinted in use, so
    // MakeExplosion needs it to reset them.
    if (const auto* sparks = pool.at(0)->GetComponent<ParticleSystem>()) {
        sparkTexture = sparks->texture;
        sparkColor = sparks->startColor;
    }
}

void BlockParticleManager::Awake() {
    _destroyExplosions.Fill(scene(), destroyParticleTemplate);
    _comboExplosions.Fill(scene(), comboBlockParticleTemplate);
}

void BlockParticleManager::Start() {
    GameObject* gm = scene().FindWithTag("GameManager");
    if (StringWave* wave = gm ? gm->GetComponent<StringWave>() : nullptr) {
        Listen(wave->onBlockDestroy, &BlockParticleManager::OnBlockDestroy);
    }
}

void BlockParticleManager::OnBlockDestroy(GameObject& block) {
    const Vector3 position = block.transform().position();
    // The block's look: the line paints it through the View's renderer.
    static const std::shared_ptr<Material> NO_MATERIAL;
    // Points at the renderer's own shared pointer to avoid a copy; the static empty one stands in
    // when the block has no such renderer.
    const std::shared_ptr<Material>* material = &NO_MATERIAL;
    if (Transform* content = block.transform().Find("Content")) {
        if (Transform* view = content->Find("View")) {
            if (MeshRenderer* renderer = view->gameObject().GetComponentInChildren<MeshRenderer>()) {
                material = &renderer->sharedMaterial;
            }
        }
    }
    const auto now = static_cast<float>(scene().time.time);
    // The window runs from the previous destroyed block, not from the combo's start. With a
    // threshold of 0.5 s, blocks at 10.0, 10.3 and 10.7 after a pause give a normal explosion,
    // then combos 1 and 2; one at 11.5 resets the count to 0.
    if (now - _previousBlockDestroyTime <= comboTrasholdInSeconds) {
        RunParticleOnBlockDestroy(comboBlockParticleTemplate, position, *material);
        ++_comboCount;
        if (PlayerLiveCalculator* live = playerLiveCalculator.Get()) live->UpdateGameScore(_comboCount);
    } else {
        RunParticleOnBlockDestroy(destroyParticleTemplate, position, *material);
        _comboCount = 0;
    }
    _previousBlockDestroyTime = now;
    DestroyBlock(block);
}

void BlockParticleManager::RunParticleOnBlockDestroy(const Template& particle, const Vector3& position,
                                                     const std::shared_ptr<Material>& material) {
    if (SoundManager* sound = soundManager.Get()) sound->PlayBlockExplosion();
    MakeExplosion(particle, position, material);
}

void BlockParticleManager::RunParticleOnCombo(const Vector3& position, const std::shared_ptr<Material>& material) {
    MakeExplosion(comboBlockParticleTemplate, position, material);
    if (SoundManager* sound = soundManager.Get()) sound->PlayBlockComboExplosion();
}

void BlockParticleManager::MakeExplosion(const Template& particle, const Vector3& position,
                                         const std::shared_ptr<Material>& material) {
    if (!particle) return;
    // The pool is chosen by address, so callers must pass the member template itself; a copy of
    // the combo template would draw from the destroy pool.
    Explosions& explosions = &particle == &comboBlockParticleTemplate ? _comboExplosions : _destroyExplosions;
    GameObject* taken = explosions.pool.Take();
    // With no explosion to hand out the effect is left out, and the block is still hidden by the
    // caller.
    if (!taken) return;
    GameObject& explosion = *taken;
    Transform& root = explosion.transform();
    // Adds to the pose the pool hands over, so an offset held there is kept.
    root.localPosition += position;
    // Blocks pushed to +x (and those still at 0) throw their sparks the other way.
    if (position.x >= 0.0f) root.localRotation = root.localRotation * math::AngleAxis(-180.0f, Vector3(0, 0, 1));
    if (auto* sparks = explosion.GetComponent<ParticleSystem>()) {
        // Reset first: an earlier use may have left another block's colour or texture, which would
        // show when this block has no material.
        sparks->texture = explosions.sparkTexture;
        sparks->startColor = explosions.sparkColor;
        if (material) {
            sparks->startColor = material->color;
            // The sparks draw themselves: of the block's material they can take the texture.
            if (material->mainTexture) sparks->texture = material->mainTexture;
        }
    }
    if (Transform* bg = root.Find("Bg")) {
        GameObject& glow = bg->gameObject();
        if (auto* sprite = glow.GetComponent<SpriteRenderer>(); sprite && material) {
            // Takes the block's colour but keeps the glow's own alpha.
            sprite->color = Color{material->color.r, material->color.g, material->color.b, sprite->color.a};
        }
        if (auto* animator = glow.GetComponent<ParticleBgAnimator>()) {
            animator->rotateZAngle = position.x < 0.0f ? GLOW_TURN_DEGREES : -GLOW_TURN_DEGREES;
        }
        // The glow is put back on the track's centre line in world space. This has to follow the
        // root's move and turn, which carry the child along.
        const Vector3 p = bg->position();
        bg->SetPosition(Vector3(0.0f, p.y, p.z));
    }
    RemoveWhenSpent(explosion);
}

void BlockParticleManager::RemoveWhenSpent(GameObject& explosion) {
    // The templates do not remove themselves: the explosion goes once its last spark
    // and its glow can have ended, on the same scaled time they run on.
    float lifetime = 0.0f;
    if (const auto* sparks = explosion.GetComponent<ParticleSystem>()) {
        // Continuous sparks can be born until the duration ends, so 1 s plus a lifetime of 0.5 s
        // gives 1.5 s; without an emission rate only the 0.5 s counts. A longer glow fade extends
        // it.
        lifetime = (sparks->emissionRate > 0.0f ? sparks->duration : 0.0f) + sparks->startLifetime;
    }
    if (const Transform* bg = explosion.transform().Find("Bg")) {
        if (const auto* animator = bg->gameObject().GetComponent<ParticleBgAnimator>()) {
            lifetime = std::max(lifetime, animator->fadeDuration);
        }
    }
    // The delayed call holds a lease rather than a bare pointer and releases only if the lease
    // still yields the explosion.
    Invoke(
        [use = ObjectPool::Lease(&explosion)] {
            if (GameObject* e = use.Get()) ObjectPool::Release(*e);
        },
        lifetime);
}

// The object itself stays alive, because the block line keeps it in its pool and will place it
// again.
void BlockParticleManager::DestroyBlock(GameObject& block) {
    SetRenderersEnabled(block, false);  // the line switches them on again when it recycles the block
    if (auto* collider = block.GetComponent<Collider2D>()) collider->SetEnabled(false);
}
