// Blows up destroyed blocks: an explosion in the block's colour leaning the way it was
// pushed, the block hidden, and destructions in quick succession counted as a combo
// worth level points. Explosions come from pools made once from the two templates.
#pragma once

#include <memory>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/ObjectPool.h"
#include "platform/Scene.h"

class GameObject;
class Material;
class PlayerLiveCalculator;
class SoundManager;
class Texture;

class BlockParticleManager : public Component {
public:
    Ref<SoundManager> soundManager;                    // scene
    Ref<PlayerLiveCalculator> playerLiveCalculator;    // scene: the head's
    Template comboBlockParticleTemplate;               // scene
    Template destroyParticleTemplate;                  // scene
    float comboTrasholdInSeconds = 0.5f;               // scene

    int ComboCount() const { return _comboCount; }

    // Explosions up at once per template that the pool holds from the start.
    static constexpr int EXPLOSION_POOL_SIZE = 16;

    void Awake() override;
    void Start() override;
    void OnBlockDestroy(GameObject& block);
    void RunParticleOnBlockDestroy(const Template& particle, const Vector3& position,
                                   const std::shared_ptr<Material>& material);
    void RunParticleOnCombo(const Vector3& position, const std::shared_ptr<Material>& material);
    void DestroyBlock(GameObject& block);

protected:
    int _comboCount = 0;

private:
    // One pool per explosion template, with the sparks' look as built.
    struct Explosions {
        ObjectPool pool;
        std::shared_ptr<Texture> sparkTexture;
        Color sparkColor = Color::White();
        void Fill(Scene& scene, const Template& tpl);
    };

    // Takes one explosion (no sound) and has it put back once its sparks and glow are over.
    void MakeExplosion(const Template& particle, const Vector3& position, const std::shared_ptr<Material>& material);
    void RemoveWhenSpent(GameObject& explosion);

    Explosions _destroyExplosions, _comboExplosions;
    float _previousBlockDestroyTime = 0.0f;  // scaled game time
};
