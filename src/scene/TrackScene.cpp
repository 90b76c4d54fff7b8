#include "scene/TrackScene.h"

#include <memory>
#include <string>

#include "flow/GameState.h"
#include "flow/LevelProgress.h"
#include "platform/BoxCollider2D.h"
#include "platform/CircleCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Texture.h"
#include "player/FadeOutOnGameOver.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "progression/AbstractChallengeProgress.h"
#include "scene/GameScene.h"
#include "scene/TrackTemplates.h"
#include "track/BackgroundColor.h"
#include "track/BlockGenerator.h"
#include "track/BlockParticleManager.h"
#include "track/BoosterCollector.h"
#include "track/ChangeLaneWarningManager.h"
#include "track/CollectibleBaseAnimator.h"
#include "track/CollectibleBusrt.h"
#include "track/CollectibleGenerator.h"
#include "track/Destroyer.h"
#include "track/FloatingCircularBlock.h"
#include "track/LevelGenerator.h"
#include "track/ObjectFlier.h"
#include "track/ObstacleFollower.h"
#include "track/ObstacleGenerator.h"
#include "track/ParticleBgAnimator.h"
#include "track/PerfectTransitionHandler.h"
#include "track/PerfectWave.h"
#include "track/PlayerHitObstacle.h"
#include "track/PowerUpGenerator.h"
#include "track/RewardFlierGenerator.h"
#include "track/SceneGenerationManager.h"
#include "track/StringWave.h"
#include "ui/SoundManager.h"
#include "ui/TextGroupUpdater.h"
#include "ui/VibrationManager.h"

namespace {

std::shared_ptr<Material> Mat(const Color& c, bool lit = true) { return std::make_shared<Material>(c, lit); }

GameObject& Child(GameObject& parent, const char* name, const Vector3& at) {
    GameObject& go = parent.scene().CreateGameObject(name, &parent.transform());
    go.transform().localPosition = at;
    return go;
}

TextMesh& Text(GameObject& parent, const char* name, const Vector3& at, float size, const Color& color, int order) {
    auto& text = Child(parent, name, at).AddComponent<TextMesh>();
    text.characterSize = size;
    text.color = color;
    text.sortingOrder = order;
    return text;
}

// Announces the skin the snake and the pick-ups wear until the skins exist.
class DefaultSkin : public Component {
public:
    ChallengeItem item;
    void Start() override { AbstractChallengeProgress::OnSelectSkin.Invoke(item); }
};

// Removes its object after its time, on scaled time (for per-use effects).
class DestroyAfter : public Component {
public:
    float seconds = 1.0f;
    void Start() override {
        Invoke([this] { scene().Destroy(gameObject()); }, seconds);
    }
};

// Sparks that fly out once and end.
ParticleSystem& Sparks(GameObject& go, int count, float speed, float size, float lifetime) {
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.maxParticles = count;
    ps.burstCount = count;
    ps.startSpeed = speed;
    ps.startSize = size;
    ps.startLifetime = lifetime;
    ps.drag = 3.0f;
    ps.playOnAwake = true;
    ps.sortingOrder = 4;
    return ps;
}

}  // namespace

void BuildTrack(Scene& scene, const GameSceneTuning& t, const TrackLinks& links) {
    const GameSceneTuning::Blocks& b = t.blocks;
    const GameSceneTuning::Pickups& p = t.pickups;
    GameObject& gm = links.gameManager;
    const float halfHeight = t.HalfHeight();
    auto soft = Texture::SoftCircle(64);

    // The skin everything is dressed in for now.
    ChallengeItem skin;
    skin.material = Mat(p.collectibleColor);
    skin.collectibleTextColor = p.textColor;
    skin.collectibleBaseColor = p.baseColor;
    scene.CreateGameObject("DefaultSkin").AddComponent<DefaultSkin>().item = skin;

    // The block line.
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
    look.material = blocks._blockMaterialGreen;
    look.turnDuration = b.turnDuration;
    look.tapZoneLead = t.normalCurve.end * 0.5f;
    blocks.block = MakeBlockTemplate(look);

    auto* wave = gm.GetComponent<StringWave>();
    wave->vibrationManager = &links.vibration;
    wave->WaveCurve = b.waveCurve;

    // Explosions: sparks in the block's colour and a glow that turns and fades.
    auto explosion = [soft, b](int count) {
        return [soft, count](GameObject& root) {
            root.name = "Explosion";
            root.transform().localPosition = Vector3(0.0f, 0.0f, -0.3f);
            Sparks(root, count, 7.0f, 0.35f, 0.7f);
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
        ps.playOnAwake = false;
    };
    links.player.GetComponent<PerfectTransitionHandler>()->soundManager = &links.sound;

    // Collectibles, their fliers and bursts.
    auto& collectibles = gm.AddComponent<CollectibleGenerator>();
    collectibles.player = &links.player;
    collectibles.maxCollectibleCount = p.collectibleCount;
    collectibles._levelProgress = &links.levelProgress;
    collectibles._sideDifficulty = p.sideDifficulty;
    collectibles.leftPosition = links.controller.leftPosition;
    collectibles.rightPosition = links.controller.rightPosition;
    collectibles.maxDistanceFromCamera = b.maxDistanceFromCamera;
    const float radius = p.collectibleRadius;
    collectibles.collectibleTemplate = [radius, p](GameObject& root) {
        root.name = "Collectible";
        root.tag = "Collectible";
        root.AddComponent<CircleCollider2D>().radius = radius;
        root.AddComponent<ScoreComponent>();
        root.AddComponent<Destroyer>().tags = {"Player"};
        GameObject& model = Child(root, "Model", {0, 0, 0});
        model.transform().localScale = Vector3(radius * 2.0f);
        model.AddComponent<MeshRenderer>(PrimitiveType::Sphere, Mat(p.collectibleColor));
        GameObject& base = Child(root, "Base", {0, 0, radius * 0.9f});
        base.transform().SetLocalEulerAngles(Vector3(90.0f, 0.0f, 0.0f));  // a disc on the floor
        base.transform().localScale = Vector3(radius * 2.6f, 0.04f, radius * 2.6f);
        base.AddComponent<MeshRenderer>(PrimitiveType::Cylinder, Mat(p.baseColor, false));
        auto& pulse = base.AddComponent<CollectibleBaseAnimator>();
        pulse.scale = base.transform().localScale * Vector3(p.pulseScale, 1.0f, p.pulseScale);
        pulse.duration = p.pulseDuration;
        Text(root, "Number", {0, 0, -radius - 0.05f}, radius * 0.85f, p.textColor, 1);
    };
    links.live.collectibleBurstBallTemplate = [radius, p](GameObject& root) {
        root.name = "BurstBall";
        root.transform().localScale = Vector3(radius * 2.4f);
        root.AddComponent<MeshRenderer>(PrimitiveType::Sphere, Mat(Color{1, 1, 1, 0.7f}));
        root.AddComponent<CollectibleBusrt>().duration = p.burstDuration;
    };
    links.live.collectibleBurstParticleTemplate = [](GameObject& root) {
        root.name = "BurstSparks";
        Sparks(root, 16, 6.0f, 0.25f, 0.5f);
        root.AddComponent<DestroyAfter>().seconds = 0.8f;
    };
    auto& fliers = gm.AddComponent<RewardFlierGenerator>();
    fliers.playerLiveCalculator = &links.live;
    fliers.blockStringWave = wave;
    fliers.blockPerfectWave = &perfect;
    fliers.collectibleFlierTemplate = [](GameObject& root) {
        root.name = "Flier";
        root.transform().localScale = Vector3(1.0f);
        root.AddComponent<ObjectFlier>();
        auto& group = root.AddComponent<TextGroupUpdater>();
        group.shadowTextMesh = &Text(root, "Shadow", {-0.04f, -0.04f, 0.01f}, 0.5f, Color{0.04f, 0.06f, 0.14f, 0.6f}, 5);
        group.mainTextMesh = &Text(root, "Text", {0, 0, 0}, 0.5f, Color::White(), 6);
    };

    // The lane warning and the obstacles with their markers.
    GameObject& laneWarning = scene.CreateGameObject("ChangeLaneWarning");
    auto& lanes = laneWarning.AddComponent<ChangeLaneWarningManager>();
    lanes.gameState = &links.gameState;
    lanes.playerController = &links.controller;
    GameObject& icon = Child(links.holder, "LaneWarningIcon", {0, halfHeight * 0.55f, -t.holderZ - 0.1f});
    auto& iconSprite = icon.AddComponent<SpriteRenderer>();
    iconSprite.color = p.obstacleColor;
    iconSprite.size = Vector2(1.1f, 1.1f);
    iconSprite.cornerRadius = 0.25f;
    iconSprite.sortingOrder = 5;
    Text(icon, "Mark", {0, 0, -0.05f}, 0.6f, Color::White(), 6).text = "!";
    icon.SetActive(false);
    lanes.warningIcon = &icon;

    auto& obstacles = gm.AddComponent<ObstacleGenerator>();
    obstacles.gameState = &links.gameState;
    obstacles.changeLaneWarningManager = &lanes;
    obstacles.playerController = &links.controller;
    obstacles.maxObstacleCount = p.obstacleCount;
    obstacles.maxDistanceFromCamera = b.maxDistanceFromCamera;
    auto obstacleMat = Mat(p.obstacleColor);
    const float fade = p.obstacleFade;
    obstacles.obstacleTemplate = [obstacleMat, fade](GameObject& root) {
        root.name = "Obstacle";
        root.AddComponent<BoxCollider2D>().size = Vector2(2.3f, 0.9f);
        root.AddComponent<FadeOutOnGameOver>().fadeDuration = fade;
        root.AddComponent<PlayerHitObstacle>();
        GameObject& wall = Child(root, "Wall", {0, 0, -0.1f});
        wall.transform().localScale = Vector3(2.3f, 0.9f, 1.4f);
        wall.AddComponent<MeshRenderer>(PrimitiveType::Cube, obstacleMat);
    };
    const float markerWait = halfHeight - 1.5f;
    const float markerFade = p.warningFade;
    const Color markerColor = p.obstacleColor;
    obstacles.obstacleWarningTemplate = [markerWait, markerFade, markerColor](GameObject& root) {
        root.name = "ObstacleWarning";
        root.transform().localPosition = Vector3(0.0f, 0.0f, -0.2f);
        auto& sprite = root.AddComponent<SpriteRenderer>();
        sprite.color = markerColor;
        sprite.size = Vector2(2.3f, 0.35f);
        sprite.cornerRadius = 0.17f;
        sprite.sortingOrder = 5;
        auto& follower = root.AddComponent<ObstacleFollower>();
        follower.obstacleOffsetX = 3.1f;
        follower.obstacleOffsetY = -0.9f;
        follower.cameraHolderOffsetY = markerWait;
        follower.fadeDuration = markerFade;
    };

    // Power-ups and the booster badge on the head.
    auto& powerUps = gm.AddComponent<PowerUpGenerator>();
    powerUps.maxDistanceFromCamera = b.maxDistanceFromCamera;
    auto powerUp = [](const char* tag, const Color& color, PrimitiveType shape, const char* mark) {
        return [tag, color, shape, mark](GameObject& root) {
            root.name = tag;
            root.tag = tag;
            root.AddComponent<CircleCollider2D>().radius = 0.6f;
            root.AddComponent<Destroyer>().tags = {"Player"};
            GameObject& body = Child(root, "Body", {0, 0, 0});
            body.transform().localScale = Vector3(1.1f);
            body.AddComponent<MeshRenderer>(shape, Mat(color));
            body.AddComponent<FloatingCircularBlock>();
            Text(root, "Mark", {0, 0, -0.7f}, 0.45f, Color{0.04f, 0.06f, 0.14f, 1}, 1).text = mark;
        };
    };
    powerUps.powerUpTemplates = {powerUp("Armor", p.armorColor, PrimitiveType::Cube, "A"),
                                 powerUp("AutoBreaker", p.autoBreakerColor, PrimitiveType::Sphere, "B")};
    auto& booster = links.player.AddComponent<BoosterCollector>();
    booster.armorSprite = soft;
    booster.autoBreakerSprite = soft;
    booster.soundManager = &links.sound;
    booster.armorHp = p.armorHp;
    booster.autoBreakerDuration = p.autoBreakerDuration;
    booster.autoBreakerSpeedIncreaseOffset = p.autoBreakerSpeedIncrease;

    gm.AddComponent<SceneGenerationManager>();
    gm.AddComponent<LevelGenerator>();

    // A new floor colour at every level-up.
    auto& background = links.floor.AddComponent<BackgroundColor>();
    background.spriteRenderer = links.floor.GetComponent<SpriteRenderer>();
    background.colors = t.floorColors;
}
