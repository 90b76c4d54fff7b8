// The camera: the holder ("CameraHolder") that climbs on its own with its speed model
// and mover, the main camera as its child, and the warning line below which the head is
// about to fall out of the view with the component that shows it.
#pragma once

struct GameSceneTuning;
class CameraSpeed;
class GameObject;
class GameState;
class Scene;

struct CameraParts {
    GameObject& holder;
    CameraSpeed& cameraSpeed;
};

CameraParts BuildCamera(Scene& scene, const GameSceneTuning& tuning, GameObject& player, GameState& gameState);
