// The track's part of the game scene, composed from one builder per object family (the
// block line, collectibles with their fliers, obstacles with the lane warning, power-ups),
// with the default skin worn and announced until the shop selects skins, and the level's
// floor colours.
#pragma once

struct GameSceneTuning;
class GameObject;
class GameState;
class PlayerController;
class PlayerLiveCalculator;
class Scene;
class SoundManager;
class VibrationManager;
class LevelProgress;

// What the rest of the scene already made and the track wires to.
struct TrackLinks {
    GameObject& gameManager;
    GameState& gameState;
    GameObject& player;
    PlayerController& controller;
    PlayerLiveCalculator& live;
    SoundManager& sound;
    VibrationManager& vibration;
    GameObject& holder;
    LevelProgress& levelProgress;
    GameObject& floor;
};

void BuildTrack(Scene& scene, const GameSceneTuning& tuning, const TrackLinks& links);
