// The reward of a perfect transition: the two blocks beside the gap turn like swinging
// doors, two friction sparks fly from a ring of particles, and the points are announced
// (onPerfectWave). On the game manager.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/Scene.h"

class BlockGenerator;
class GameObject;
class PlayerController;

class PerfectWave : public Component {
public:
    int perfectWaveParticleCount = 4;   // scene
    Template blockFrictionParticle;     // scene
    Ref<PlayerController> playerController;  // scene: the head
    int score = 1;                      // scene: points of one perfect transition
    Event<Vector3, int> onPerfectWave;  // middle point, score

    void Start() override;
    void StartWaveMotion(Vector3 middlePoint);
    // The index k of the gap holding point: entries k and k + 1 (wrapping) of blocks.
    static int GetNeighbourBlocksStartIndex(const std::vector<GameObject*>& blocks, const Vector3& point);
    static bool IsPointInMiddleOfBlocks(const GameObject& a, const GameObject& b, const Vector3& point);

private:
    // Switches the ring's particle at index on at block's x and y, turned to the head's side.
    void SparkParticle(int index, const GameObject& block, bool isLeft);
    static Color BlockColor(const GameObject& block);

    std::vector<Ref<GameObject>> _particles;
    int _startIndex = 0;
    float _particleZ = 0.0f;  // the template's z
    Ref<BlockGenerator> _blockGenerator;
    std::vector<GameObject*> _blocks;  // reused by every wave
};
