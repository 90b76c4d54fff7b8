// Lets the obstacle, collectible and power-up generators place their objects level with
// each new block, at most one kind per block, obstacles first. On the game manager.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class CollectibleGenerator;
class ObstacleGenerator;
class PowerUpGenerator;

class SceneGenerationManager : public Component {
public:
    bool isDebugLogEnabled = true;

    void Awake() override;
    void OnBlockCreated(Vector3 position, int hp);

private:
    ObstacleGenerator* _obstacleGenerator = nullptr;
    CollectibleGenerator* _collectibleGenerator = nullptr;
    PowerUpGenerator* _powerUpGenerator = nullptr;
};
