// The scene's managers, made first so the stored level's row is in force before the
// block line and the head start from it: the level manager and level data, the game
// manager with the process-wide helpers, the second-chance, hint and vibration managers,
// and the sound manager with one audio source per game sound.
#pragma once

struct GameSceneTuning;
class BlockParticleManager;
class GameObject;
class GameState;
class GuideManager;
class LevelDataManager;
class LevelManager;
class Scene;
class SecondChanceManager;
class SoundManager;
class VibrationManager;

struct SceneManagers {
    LevelManager& levelManager;
    LevelDataManager& levelData;
    GameObject& gameManager;  // tag "GameManager"
    GameState& gameState;
    BlockParticleManager& blockParticles;
    SecondChanceManager& secondChance;
    GuideManager& guide;
    VibrationManager& vibration;
    SoundManager& sound;
};

SceneManagers BuildManagers(Scene& scene, const GameSceneTuning& tuning);
