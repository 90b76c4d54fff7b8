// The player (tag "Player"): the head with its controller, speed model, the four curves
// in the controller's order, perfect-transition handler, live count, body chain, number
// display and collider; child 2 the booster badge, and the chain head (tag
// "PlayerChainHead") that records the path and carries the rolling head mesh.
#pragma once

struct GameSceneTuning;
class BlockParticleManager;
class GameObject;
class PlayerController;
class PlayerLiveCalculator;
class PlayerSpeed;
class Scene;
class SoundManager;
class VibrationManager;

struct PlayerParts {
    GameObject& player;
    PlayerController& controller;
    PlayerSpeed& speed;
    PlayerLiveCalculator& live;
};

PlayerParts BuildPlayer(Scene& scene, const GameSceneTuning& tuning, VibrationManager& vibration,
                        BlockParticleManager& blockParticles, SoundManager& sound);
