/*
 * Sets up the track's blocks and the effects of destroying or narrowly passing them, copying the
 * numbers from the tuning into components on the game manager. The generator gets its materials
 * first and then a block template built from them. The effects are stored as functions that dress
 * an empty object when one is needed, so they run after this builder has returned. The destruction
 * wave, the particle manager and the player's transition handler must already exist, because they
 * are looked up and used without a null check.
 */
#include "scene/BlockLineBuilder.h"

#include <memory>

#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "scene/GameSceneTuning.h"
#include "scene/SceneKit.h"
#include "scene/TrackScene.h"
#include "scene/TrackTemplates.h"
#include "track/BlockGenerator.h"
#include "track/BlockParticleManager.h"
#include "track/ParticleBgAnimator.h"
#include "track/PerfectTransitionHandler.h"
#include "track/PerfectWave.h"
#include "track/StringWave.h"
#include "ui/SoundManager.h"
#include "ui/VibrationManager.h"

using namespace kit;

void BuildBlockLine(const GameSceneTuning& t, const TrackLinks& links, const std::shared_ptr<Texture>& soft) {
    const GameSceneTuning::Blocks& b = t.blocks;
    GameObject& gm = links.gameManager;
    auto& blocks = gm.AddComponent<BlockGenerator>();
    blocks.player = &links.player;
    blocks.gameState = &links.gameState;
    blocks.initialBlockCount = b.count;
    blocks.maxDistanceFromCamera = b.maxDistanceFromCamera;
    blocks._neighbourBlockDistance = b.spacing;
    blocks._blockColorGreen = b.green;
    blocks._blockColorYellow = b.yellow;
    blocks._blockColorRed = b.red;
    blocks._blockMaterialGreen = Mat(b.green);
    blocks._blockMaterialYellow = Mat(b.yellow);
    blocks._blockMaterialRed = Mat(b.red);
    BlockLook look;
    look.size = b.size;
    look.colliderSize = b.colliderSize;
    look.numberSize = b.numberSize;
    look.numberColor = b.numberColor;
    // The template starts out with the green material, so this line has to follow the creation of
    // the three materials above.
    look.material = blocks._blockMaterialGreen;
    look.turnDuration = b.turnDuration;
    // Half of the time at which the normal transition curve ends: a curve ending at 0.4 gives a
    // lead of 0.2.
    look.tapZoneLead = t.normalCurve.end * 0.5f;
    blocks.block = MakeBlockTemplate(look);

    auto* wave = gm.GetComponent<StringWave>();
    wave->vibrationManager = &links.vibration;
    wave->WaveCurve = b.waveCurve;

    // Explosions: sparks in the block's colour and a glow that turns and fades.
    auto explosion = [soft, b](int count) {
        // The returned function holds its own count and a shared reference to the glow texture, so
        // it stays valid after this builder's locals are gone.
        return [soft, count](GameObject& root) {
            root.name = "Explosion";
            root.transform().localPosition = Vector3(0.0f, 0.0f, -0.3f);
            Sparks(root, count, 7.0f, 0.35f, 0.7f);
            // The offset is relative to the root: -0.3 + 0.2 puts the glow at -0.1, deeper than
            // the sparks in front of it.
            GameObject& bg = Child(root, "Bg", {0, 0, 0.2f});
            auto& glow = bg.AddComponent<SpriteRenderer>();
            glow.sprite = soft;
            glow.size = Vector2(3.2f, 3.2f);
            glow.color = Color{1, 1, 1, 0.55f};
            glow.sortingOrder = 3;
            bg.AddComponent<ParticleBgAnimator>().fadeDuration = 0.45f;
        };
    };
    auto* particles = gm.GetComponent<BlockParticleManager>();
    particles->soundManager = &links.sound;
    particles->playerLiveCalculator = &links.live;
    particles->destroyParticleTemplate = explosion(b.explosionParticles);
    // A combo block bursts with twice the particles: a setting of 20 gives 20 for a plain block
    // and 40 here.
    particles->comboBlockParticleTemplate = explosion(b.explosionParticles * 2);
    particles->comboTrasholdInSeconds = b.comboThreshold;

    // The perfect transition's sparks and points.
    auto& perfect = gm.AddComponent<PerfectWave>();
    perfect.perfectWaveParticleCount = b.frictionParticles;
    perfect.playerController = &links.controller;
    perfect.score = b.perfectScore;
    perfect.blockFrictionParticle = [](GameObject& root) {
        root.name = "FrictionSparks";
        root.transform().localPosition = Vector3(0.0f, 0.0f, -0.4f);
        auto& ps = Sparks(root, 18, 5.0f, 0.22f, 0.45f);
        // Set on the finished system so that the sparks wait for an explicit start instead of
        // going off as soon as the object wakes.
        ps.playOnAwake = false;
    };
    links.player.GetComponent<PerfectTransitionHandler>()->soundManager = &links.sound;
}
