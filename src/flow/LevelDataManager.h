// Applies the current level's row of the level table to the head's and the camera's
// speed models and to the four generators: when first active (the stored level) and at
// every level-up. Levels beyond the table repeat its last row. One per scene.
#pragma once

#include <vector>

#include "flow/LevelData.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class BlockGenerator;
class CameraSpeed;
class CollectibleGenerator;
class LevelManager;
class ObstacleGenerator;
class PlayerSpeed;
class PowerUpGenerator;

class LevelDataManager : public Component {
public:
    // Scene references. A missing one is logged once at start and its step skipped.
    Ref<LevelManager> _levelManager;
    Ref<CameraSpeed> _cameraSpeed;
    Ref<PlayerSpeed> _playerSpeed;  // the head's
    Ref<BlockGenerator> _blockGenerator;
    Ref<CollectibleGenerator> _collectibleGenerator;
    Ref<ObstacleGenerator> _obstacleGenerator;
    Ref<PowerUpGenerator> _powerUpGenerator;
    // The table in level order (row k serves level index k); must hold a row.
    std::vector<LevelData> _levelDataContainer;

    Event<> ConfigurationFinishedEvent;  // after every application of a row

    void Awake() override;
    void Start() override;

    // Applies the row serving levelIndex. With an empty table nothing is applied and
    // no event is raised (logged).
    void ConfigureGameComponents(int levelIndex);
    void OnLevelUp(int levelIndex);

private:
    LevelData _currentLevelData;
};
