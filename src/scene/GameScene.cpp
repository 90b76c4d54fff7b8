/*
 * Turns the tuning values into a complete game scene by running the builders in dependency order
 * and then joining their results. Managers come first because the player needs some of them, the
 * camera needs the player, the scenery needs the camera holder, and the track needs all of these.
 * References that point backwards, from an early manager to something built later, are filled in
 * by hand once both ends exist. The screens come last because they are handed references to
 * objects from each earlier stage.
 */
#include "scene/GameScene.h"

#include "flow/DynamicDificultyBalancingManager.h"
#include "flow/GameState.h"
#include "flow/LevelDataManager.h"
#include "flow/LevelManager.h"
#include "flow/ResetPlayer.h"
#include "flow/ScoreSystem.h"
#include "platform/DataFile.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "player/CameraSpeed.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/PlayerSpeed.h"
#include "player/ScoreComponent.h"
#include "progression/GuideManager.h"
#include "scene/CameraBuilder.h"
#include "scene/GameScreens.h"
#include "scene/ManagersBuilder.h"
#include "scene/PlayWarmUp.h"
#include "scene/PlayerBuilder.h"
#include "scene/ProgressBarBuilder.h"
#include "scene/SceneryBuilder.h"
#include "scene/TrackScene.h"
#include "track/BackgroundColor.h"
#include "track/BlockGenerator.h"
#include "track/BlockParticleManager.h"
#include "track/CollectibleGenerator.h"
#include "track/ObstacleGenerator.h"
#include "track/PowerUpGenerator.h"
#include "ui/SecondChanceManager.h"
#include "ui/SoundManager.h"
#include "ui/VibrationManager.h"

bool BuildGameScene(Scene& scene, std::string& error) {
    GameSceneTuning tuning;
    // Runs before anything is added to the scene, so a failed read returns with the scene
    // untouched and the problems in error.
    if (!GameSceneTuning::Load(DataFile::AssetPath("scene.json"), tuning, error)) return false;
    BuildGameScene(scene, tuning);
    return true;
}

void BuildGameScene(Scene& scene, const GameSceneTuning& t) {
    scene.time.targetFrameRate = 60;

    SceneManagers m = BuildManagers(scene, t);
    // The progress bar is made here, where it stood before it had a look, so its listeners
    // keep their place; the screens lay it out on the canvas.
    LevelProgress& levelProgress = CreateLevelProgress(scene);
    PlayerParts p = BuildPlayer(scene, t, m.vibration, m.blockParticles, m.sound);
    CameraParts camera = BuildCamera(scene, t, p.player, m.gameState);
    GameObject& floor = BuildScenery(scene, t, camera.holder);

    GameObject& gm = m.gameManager;
    BuildTrack(scene, t, TrackLinks{gm, m.gameState, p.player, p.controller, p.live, m.sound, m.vibration, camera.holder,
                                     levelProgress, floor});

    // The managers were made before the player, camera and track, so these links could not be set
    // at creation. The generators are looked up only after BuildTrack has been given gm.
    m.levelManager._playerLiveCalculator = &p.live;
    m.levelManager._gameState = &m.gameState;
    LevelDataManager& levelData = m.levelData;
    levelData._levelManager = &m.levelManager;
    levelData._cameraSpeed = &camera.cameraSpeed;
    levelData._playerSpeed = &p.speed;
    levelData._blockGenerator = gm.GetComponent<BlockGenerator>();
    levelData._collectibleGenerator = gm.GetComponent<CollectibleGenerator>();
    levelData._obstacleGenerator = gm.GetComponent<ObstacleGenerator>();
    levelData._powerUpGenerator = gm.GetComponent<PowerUpGenerator>();
    // Repeated game overs in one level ease it step by step.
    auto& balancing = gm.AddComponent<DynamicDificultyBalancingManager>();
    balancing.gameState = &m.gameState;
    balancing.levelDataManager = &levelData;
    balancing.levelManager = &m.levelManager;
    // Finds the same block and collectible generators that levelData points at, so both components
    // act on one set of objects.
    balancing.blockGenerator = gm.GetComponent<BlockGenerator>();
    balancing.collectibleGenerator = gm.GetComponent<CollectibleGenerator>();

    // Must exist before the screens are built, since ScreenLinks holds it by reference and cannot
    // be completed later.
    auto& reset = p.player.AddComponent<ResetPlayer>();
    gm.AddComponent<PlayWarmUp>();

    // Every screen on the canvas, bound to what the scene made above.
    BuildGameScreens(scene, ScreenLinks{gm, m.gameState, *gm.GetComponent<ScoreSystem>(), m.levelManager, p.controller, p.live,
                                        *p.player.GetComponent<ScoreComponent>(), reset, m.sound, m.vibration, m.secondChance,
                                        m.guide, camera.holder, levelProgress, floor.GetComponent<BackgroundColor>(),
                                        t.trackHalfWidth, &t.skins});
}
