/*
 * Creates the manager objects, wires those that depend on one another and returns references to
 * the ones later builders need. Creation order matters: the level manager comes first because the
 * challenge manager reads its stored index, and the game state exists before the components that
 * point to it. Sounds are synthesized here, one child source for each slot assigned on the sound
 * manager.
 */
#include "scene/ManagersBuilder.h"

#include "flow/DontDestroyable.h"
#include "flow/GameConfig.h"
#include "flow/GameState.h"
#include "flow/LevelDataManager.h"
#include "flow/LevelManager.h"
#include "flow/ScoreSystem.h"
#include "online/FirebaseManager.h"
#include "online/InitStatistic.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/ClipSynth.h"
#include "progression/ChallengeManager.h"
#include "progression/GuideManager.h"
#include "scene/GameSceneTuning.h"
#include "scene/SceneKit.h"
#include "track/BlockParticleManager.h"
#include "track/StringWave.h"
#include "ui/SecondChanceManager.h"
#include "ui/SoundManager.h"
#include "ui/VibrationManager.h"

using namespace kit;

SceneManagers BuildManagers(Scene& scene, const GameSceneTuning& t) {
    GameObject& levelObject = Make(scene, "LevelManager", {0, 0, 0});
    auto& levelManager = levelObject.AddComponent<LevelManager>();
    auto& levelData = levelObject.AddComponent<LevelDataManager>();
    // Set straight after creation, so the level table from the tuning is there before other
    // builders ask for level data.
    levelData._levelDataContainer = t.levels;

    // The game manager and the process-wide helpers.
    GameObject& gm = Make(scene, "GameManager", {0, 0, 0});
    // Set at once, so code that looks the object up by tag can find it from here on.
    gm.tag = "GameManager";
    auto& gameState = gm.AddComponent<GameState>();
    gm.AddComponent<GameConfig>().flavor = "desktop";
    // The components added without keeping a reference are not part of the returned struct; other
    // code has to fetch them from the game object.
    gm.AddComponent<ScoreSystem>();
    gm.AddComponent<StringWave>();
    auto& blockParticles = gm.AddComponent<BlockParticleManager>();
    gm.AddComponent<DontDestroyable>();
    gm.AddComponent<InitStatistic>();
    gm.AddComponent<FirebaseManager>();
    // After the level manager's object, whose stored index it reads at creation.
    auto& challenges = gm.AddComponent<ChallengeManager>();
    challenges._gameState = &gameState;
    challenges._levelManager = &levelManager;

    // This manager and the three after it get objects of their own instead of joining the game
    // manager, so they do not share the object that carries DontDestroyable.
    auto& secondChance = Make(scene, "SecondChanceManager", {0, 0, 0}).AddComponent<SecondChanceManager>();
    secondChance.gameState = &gameState;
    auto& guide = Make(scene, "GuideManager", {0, 0, 0}).AddComponent<GuideManager>();
    auto& vibration = Make(scene, "VibrationManager", {0, 0, 0}).AddComponent<VibrationManager>();
    GameObject& soundObject = Make(scene, "SoundManager", {0, 0, 0});
    auto& sound = soundObject.AddComponent<SoundManager>();
    // Makes a child of the sound object holding one AudioSource with its clip, and returns the
    // component's address. The source belongs to its game object, so the pointer outlives this
    // helper, which itself captures locals by reference and must stay within this function.
    auto source = [&](const char* name, GameSound clip) {
        auto& s = Make(scene, name, {0, 0, 0}, &soundObject.transform()).AddComponent<AudioSource>();
        s.clip = ClipSynth::Synthesize(clip);
        return &s;
    };
    AudioSource* music = source("BackgroundMusic", GameSound::MusicLoop);
    // Looping and starting on awake are set for the music alone; the effect sources keep the
    // component's defaults.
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
    // Filled by position, so the order here must follow the struct's declaration. The members are
    // references and hold good only while the scene keeps these objects.
    return SceneManagers{levelManager, levelData, gm, gameState, blockParticles, secondChance, guide, vibration, sound};
}
