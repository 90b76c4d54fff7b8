/*
 * Finds the generators beside it once, then offers each new block to them in a fixed order until
 * one has placed something. Each generator is told of the block before its state is read, so the
 * answer concerns this block. One that is absent is skipped along with its check.
 */
#include "track/SceneGenerationManager.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "track/BlockGenerator.h"
#include "track/CollectibleGenerator.h"
#include "track/ObstacleGenerator.h"
#include "track/PowerUpGenerator.h"

void SceneGenerationManager::Awake() {
    Log::SetEnabled(isDebugLogEnabled);
    scene().tweens.SetCapacity(500, 50);
    GameObject& self = gameObject();
    _obstacleGenerator = self.GetComponent<ObstacleGenerator>();
    _collectibleGenerator = self.GetComponent<CollectibleGenerator>();
    _powerUpGenerator = self.GetComponent<PowerUpGenerator>();
    // Without a BlockGenerator on the object nothing is subscribed here.
    if (BlockGenerator* blocks = self.GetComponent<BlockGenerator>()) {
        Listen(blocks->BlockCreatedEvent, &SceneGenerationManager::OnBlockCreated);
    }
}

// Obstacles first; no collectible or power-up level with an obstacle or the block after
// it; a power-up only where no collectible went.
void SceneGenerationManager::OnBlockCreated(Vector3 position, int hp) {
    if (_obstacleGenerator) {
        _obstacleGenerator->OnBlockCreated(position, hp);
        // A distance of 0 or 1 ends the block here; from 2 on the others get their chance.
        if (_obstacleGenerator->LastObstacleDistance() < 2) return;
    }
    if (_collectibleGenerator) {
        _collectibleGenerator->OnBlockCreated(position);
        if (_collectibleGenerator->IsCollectibleGeneratedOnCurrentBlock()) return;
    }
    if (_powerUpGenerator) _powerUpGenerator->OnBlockCreated(position);
}
