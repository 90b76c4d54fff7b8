#include "track/StringWave.h"

void StringWave::Start() {}
void StringWave::OnBlockHit(float, GameObject&, bool) {}
int StringWave::GetBlockIndex(const std::vector<GameObject*>& blocks, const GameObject&) {
    return static_cast<int>(blocks.size());
}
void StringWave::CleanOldWave() {}
