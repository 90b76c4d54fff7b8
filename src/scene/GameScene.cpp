#include "scene/GameScene.h"

#include <cmath>
#include <memory>
#include <tuple>

#include "flow/DontDestroyable.h"
#include "flow/DynamicDificultyBalancingManager.h"
#include "flow/GameConfig.h"
#include "flow/GameState.h"
#include "flow/ResetPlayer.h"
#include "flow/LevelDataManager.h"
#include "flow/LevelManager.h"
#include "flow/LevelProgress.h"
#include "flow/ScoreSystem.h"
#include "online/InitStatistic.h"
#include "platform/CircleCollider2D.h"
#include "platform/DataFile.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/ClipSynth.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "player/BodyChain.h"
#include "player/CameraMovement.h"
#include "player/CameraSpeed.h"
#include "player/FollowComponent.h"
#include "player/FollowableComponent.h"
#include "player/HermitianCurve.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/PlayerNearToLoseWarning.h"
#include "player/PlayerRotateComponent.h"
#include "player/PlayerSpeed.h"
#include "player/ScoreComponent.h"
#include "progression/GuideManager.h"
#include "scene/GameScreens.h"
#include "scene/TrackScene.h"
#include "scene/TrackScenery.h"
#include "track/BackgroundColor.h"
#include "track/BlockGenerator.h"
#include "track/CollectibleGenerator.h"
#include "track/ObstacleGenerator.h"
#include "track/PowerUpGenerator.h"
#include "track/BlockParticleManager.h"
#include "track/PerfectTransitionHandler.h"
#include "track/StringWave.h"
#include "ui/RestartPopup.h"
#include "ui/SecondChanceManager.h"
#include "ui/SoundManager.h"
#include "ui/TextGroupUpdater.h"
#include "ui/VibrationManager.h"

namespace {

constexpr float NUMBER_Z = -0.6f;  // in front of the head, towards the camera

std::shared_ptr<Material> Mat(const Color& c, bool lit = true) { return std::make_shared<Material>(c, lit); }

GameObject& Make(Scene& scene, const char* name, const Vector3& at, Transform* parent = nullptr) {
    GameObject& go = scene.CreateGameObject(name, parent);
    go.transform().localPosition = at;
    return go;
}

TextMesh& Number(Scene& scene, const char* name, Transform& parent, const Vector3& at, const Color& color, float size,
                 int order) {
    auto& text = Make(scene, name, at, &parent).AddComponent<TextMesh>();
    text.color = color;
    text.characterSize = size;
    text.sortingOrder = order;
    return text;
}

}  // namespace

bool BuildGameScene(Scene& scene, std::string& error) {
    GameSceneTuning tuning;
    if (!GameSceneTuning::Load(DataFile::AssetPath("scene.json"), tuning, error)) return false;
    BuildGameScene(scene, tuning);
    return true;
}

void BuildGameScene(Scene& scene, const GameSceneTuning& t) {
    scene.time.targetFrameRate = 60;
    const float halfHeight = t.HalfHeight();

    // The level managers come first: the stored level's row is in force before the block
    // line and the head start from it.
    GameObject& levelObject = Make(scene, "LevelManager", {0, 0, 0});
    auto& levelManager = levelObject.AddComponent<LevelManager>();
    auto& levelData = levelObject.AddComponent<LevelDataManager>();
    levelData._levelDataContainer = t.levels;

    // The game manager and the process-wide helpers.
    GameObject& gm = Make(scene, "GameManager", {0, 0, 0});
    gm.tag = "GameManager";
    auto& gameState = gm.AddComponent<GameState>();
    gm.AddComponent<GameConfig>().flavor = "desktop";
    gm.AddComponent<ScoreSystem>();
    gm.AddComponent<StringWave>();
    auto& blockParticles = gm.AddComponent<BlockParticleManager>();
    gm.AddComponent<DontDestroyable>();
    gm.AddComponent<InitStatistic>();

    auto& secondChance = Make(scene, "SecondChanceManager", {0, 0, 0}).AddComponent<SecondChanceManager>();
    secondChance.gameState = &gameState;
    auto& guide = Make(scene, "GuideManager", {0, 0, 0}).AddComponent<GuideManager>();
    auto& vibration = Make(scene, "VibrationManager", {0, 0, 0}).AddComponent<VibrationManager>();
    GameObject& soundObject = Make(scene, "SoundManager", {0, 0, 0});
    auto& sound = soundObject.AddComponent<SoundManager>();
    auto source = [&](const char* name, GameSound clip) {
        auto& s = Make(scene, name, {0, 0, 0}, &soundObject.transform()).AddComponent<AudioSource>();
        s.clip = ClipSynth::Synthesize(clip);
        return &s;
    };
    AudioSource* music = source("BackgroundMusic", GameSound::MusicLoop);
    music->loop = true;
    music->playOnAwake = true;
    music->volume = 0.5f;
    sound.backgroundMusicSource = music;
    sound.blockExplosion = source("BlockExplosion", GameSound::BlockExplosion);
    sound.blockComboExplosion = source("BlockComboExplosion", GameSound::ComboExplosion);
    sound.collectibleHit = source("CollectibleHit", GameSound::PickUp);
    sound.btnClick = source("ButtonClick", GameSound::ButtonClick);
    sound.newSkinUnlocked = source("NewSkinUnlocked", GameSound::NewSkin);
    sound.gameOver = source("GameOver", GameSound::GameOver);
    sound.passingBetweenBlocks = source("PassingBetweenBlocks", GameSound::PassBetweenBlocks);
    sound.skinSelect = source("SkinSelect", GameSound::SkinSelect);
    sound.levelUp = source("LevelUp", GameSound::LevelUp);
    // The progress bar is made here, where it stood before it had a look, so its listeners
    // keep their place; the screens lay it out on the canvas.
    LevelProgress& levelProgress = CreateLevelProgress(scene);

    // The player: the head with its controller, speed model, curves and live count.
    GameObject& player = Make(scene, "Player", {t.rightPosition, t.startY, 0});
    player.tag = "Player";
    auto& controller = player.AddComponent<PlayerController>();
    controller.leftPosition = t.leftPosition;
    controller.rightPosition = t.rightPosition;
    controller.transitionPeriod = t.transitionPeriod;
    controller.vibrationManager = &vibration;
    auto& speed = player.AddComponent<PlayerSpeed>();
    speed.blockParticleManager = &blockParticles;
    speed.maxSpeed = t.maxSpeed;
    speed.initialSpeed = t.initialSpeed;
    speed.defaultAcceleration = t.defaultAcceleration;
    speed.timeWithInertia = t.timeWithInertia;
    speed.decelerationDuration = t.decelerationDuration;
    // Curves in the controller's order: normal left-to-right, normal right-to-left, then
    // the combo pair. "Left" is the lane at +x, so a change from it ends at -x.
    const float laneGap = t.leftPosition - t.rightPosition;
    const GameSceneTuning::Curve* curves[] = {&t.normalCurve, &t.normalCurve, &t.comboCurve, &t.comboCurve};
    for (int i = 0; i < 4; ++i) {
        const GameSceneTuning::Curve* c = curves[i];
        const float sign = i % 2 == 0 ? -1.0f : 1.0f;
        auto& curve = player.AddComponent<HermitianCurve>();
        curve.point1 = {0.0f, 0.0f};
        curve.direction1 = {c->startTangent.x * sign, c->startTangent.y};
        curve.point2 = {laneGap * sign, c->end};
        curve.direction2 = {c->endTangent.x * sign, c->endTangent.y};
    }
    player.AddComponent<PerfectTransitionHandler>();
    auto& live = player.AddComponent<PlayerLiveCalculator>();
    live.soundManager = &sound;
    auto& chain = player.AddComponent<BodyChain>();
    chain.maxBodyCount = t.maxBodyCount;
    auto bodyMaterial = Mat(t.bodyColor);
    const float segmentScale = t.segmentRadius * 2.0f;
    chain.bodyElement = [bodyMaterial, segmentScale](GameObject& root) {
        root.name = "Chain";
        root.AddComponent<FollowComponent>();
        GameObject& mesh = root.scene().CreateGameObject("Mesh", &root.transform());
        mesh.transform().localScale = Vector3(segmentScale);
        mesh.AddComponent<MeshRenderer>(PrimitiveType::Sphere, bodyMaterial);
    };
    auto& textGroup = player.AddComponent<TextGroupUpdater>();
    player.AddComponent<ScoreComponent>()._textGroupUpdater = &textGroup;
    auto& headCollider = player.AddComponent<CircleCollider2D>();
    headCollider.radius = t.headRadius;
    textGroup.shadowTextMesh = &Number(scene, "NumberShadow", player.transform(), {-0.035f, -0.035f, NUMBER_Z + 0.01f},
                                       Color{0.05f, 0.06f, 0.12f, 0.55f}, t.numberSize, 1);
    textGroup.mainTextMesh =
        &Number(scene, "Number", player.transform(), {0, 0, NUMBER_Z}, Color{0.05f, 0.06f, 0.12f, 1}, t.numberSize, 2);
    // Shown from the first frame, so the head does not count up to its start length, and
    // in place before the block line (which starts first) draws its numbers from it.
    textGroup.SetNumber(PlayerLiveCalculator::START_LIVE_COUNT);
    player.GetComponent<ScoreComponent>()->SetScore(PlayerLiveCalculator::START_LIVE_COUNT);

    // Child 2: the badge of the booster the head carries.
    GameObject& badge = Make(scene, "Badge", {0, 0, 0.3f}, &player.transform());
    auto& badgeSprite = badge.AddComponent<SpriteRenderer>();
    badgeSprite.size = Vector2(t.headRadius * 4.0f, t.headRadius * 4.0f);
    badgeSprite.sortingOrder = -1;
    badgeSprite.SetEnabled(false);

    // The chain head records the path and carries the head's rolling mesh.
    GameObject& chainHead = Make(scene, "ChainHead", {0, 0, 0}, &player.transform());
    chainHead.tag = "PlayerChainHead";
    auto& followable = chainHead.AddComponent<FollowableComponent>();
    followable.interpolationStep = t.interpolationStep;
    followable.distanceBetweenBodyParts = t.distanceBetweenBodyParts;
    GameObject& headMesh = Make(scene, "HeadMesh", {0, 0, 0}, &chainHead.transform());
    headMesh.transform().localScale = Vector3(t.headRadius * 2.0f);
    headMesh.AddComponent<MeshRenderer>(PrimitiveType::Sphere, Mat(t.headColor));
    headMesh.AddComponent<PlayerRotateComponent>();

    // The camera holder climbs on its own; the main camera is its child.
    GameObject& holder = Make(scene, "CameraHolder", {0, 0, t.holderZ});
    auto& movement = holder.AddComponent<CameraMovement>();
    movement.rotationAngle = t.rotationAngle;
    auto& cameraSpeed = holder.AddComponent<CameraSpeed>();
    cameraSpeed.player = &player;
    cameraSpeed.speedCurveWhenPlayerIsToLose = t.speedCurveWhenPlayerIsToLose;
    cameraSpeed.speedCurveWhenPlayerPassesBlocks = t.speedCurveWhenPlayerPassesBlocks;
    cameraSpeed._playerTransitionDuration = t.transitionDuration;
    cameraSpeed._cameraOffset = t.cameraOffset;
    // Until the level table applies a row: its defaults for the pursuit.
    cameraSpeed.cameraMaxSpeed = t.cameraMaxSpeed;
    cameraSpeed.SetCameraKillTime(t.killTime);
    cameraSpeed.InitialSpeed(t.initialSpeed + halfHeight / t.killTime);
    GameObject& camObject = Make(scene, "Main Camera", {0, 0, 0}, &holder.transform());
    camObject.tag = "MainCamera";
    auto& cam = camObject.AddComponent<Camera>();
    cam.fieldOfView = t.fieldOfView;
    cam.backgroundColor = t.background;

    // The line below which the head is about to fall out of the view.
    GameObject& warningView = Make(scene, "NearToLoseWarningView", {0, -t.warningBelowHolder, -t.holderZ - 0.05f}, &holder.transform());
    auto& bar = warningView.AddComponent<SpriteRenderer>();
    bar.color = t.warningColor;
    bar.size = t.warningSize;
    bar.cornerRadius = t.warningSize.y * 0.5f;
    warningView.SetActive(false);
    auto& warning = Make(scene, "NearToLoseWarning", {0, 0, 0}).AddComponent<PlayerNearToLoseWarning>();
    warning.player = &player;
    warning.warningView = &warningView;
    warning.gameState = &gameState;
    warning.offsetY = t.warningOffsetY;

    // Scenery: floor, centre strip and the post rows.
    GameObject& scenery = Make(scene, "TrackScenery", {0, 0, 0});
    auto& sceneryComponent = scenery.AddComponent<TrackScenery>();
    sceneryComponent.holder = &holder.transform();
    constexpr float FLOOR_Z = 0.75f;
    const float length = halfHeight * 5.0f;
    // The floor is the background that takes a new colour at each level-up; the strip
    // over it is a translucent light, so it suits every colour.
    GameObject& floor = Make(scene, "Floor", {0, 0, FLOOR_Z}, &scenery.transform());
    auto& floorSprite = floor.AddComponent<SpriteRenderer>();
    floorSprite.size = Vector2(t.trackHalfWidth * 2.0f + 1.5f, length);
    floorSprite.color = t.floorColors.front();
    floorSprite.sortingOrder = -10;
    GameObject& strip = Make(scene, "CentreStrip", {0, 0, FLOOR_Z - 0.01f}, &scenery.transform());
    auto& stripSprite = strip.AddComponent<SpriteRenderer>();
    stripSprite.size = Vector2(1.3f, length);
    stripSprite.color = t.laneColor;
    stripSprite.sortingOrder = -9;
    std::vector<std::shared_ptr<Material>> postMaterials;
    for (const Color& c : t.postColors) postMaterials.push_back(Mat(c));
    const int rows = static_cast<int>(std::ceil(halfHeight * 4.0f / t.postSpacing));
    sceneryComponent.span = static_cast<float>(rows) * t.postSpacing;
    sceneryComponent.behind = halfHeight * 1.6f;
    for (int i = 0; i < rows; ++i) {
        const float y = -sceneryComponent.behind + static_cast<float>(i) * t.postSpacing;
        for (float side : {1.0f, -1.0f}) {
            GameObject& post = Make(scene, "Post", {side * t.trackHalfWidth, y, FLOOR_Z - 0.4f}, &scenery.transform());
            post.transform().localScale = Vector3(0.7f);
            post.AddComponent<MeshRenderer>(PrimitiveType::Cube, postMaterials[static_cast<std::size_t>(i) % postMaterials.size()]);
        }
    }

    BuildTrack(scene, t, TrackLinks{gm, gameState, player, controller, live, sound, vibration, holder,
                                     levelProgress, floor});

    levelManager._playerLiveCalculator = &live;
    levelManager._gameState = &gameState;
    levelData._levelManager = &levelManager;
    levelData._cameraSpeed = &cameraSpeed;
    levelData._playerSpeed = &speed;
    levelData._blockGenerator = gm.GetComponent<BlockGenerator>();
    levelData._collectibleGenerator = gm.GetComponent<CollectibleGenerator>();
    levelData._obstacleGenerator = gm.GetComponent<ObstacleGenerator>();
    levelData._powerUpGenerator = gm.GetComponent<PowerUpGenerator>();
    // Repeated game overs in one level ease it step by step.
    auto& balancing = gm.AddComponent<DynamicDificultyBalancingManager>();
    balancing.gameState = &gameState;
    balancing.levelDataManager = &levelData;
    balancing.levelManager = &levelManager;
    balancing.blockGenerator = gm.GetComponent<BlockGenerator>();
    balancing.collectibleGenerator = gm.GetComponent<CollectibleGenerator>();

    auto& reset = player.AddComponent<ResetPlayer>();

    // Every screen on the canvas, bound to what the scene made above.
    BuildGameScreens(scene, ScreenLinks{gm, gameState, *gm.GetComponent<ScoreSystem>(), levelManager, controller, live,
                                        *player.GetComponent<ScoreComponent>(), reset, sound, vibration, secondChance, guide,
                                        holder, levelProgress, floor.GetComponent<BackgroundColor>(), t.trackHalfWidth});
}
