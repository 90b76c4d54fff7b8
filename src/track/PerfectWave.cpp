#include "track/PerfectWave.h"

void PerfectWave::Start() {}
void PerfectWave::StartWaveMotion(Vector3) {}
int PerfectWave::GetNeighbourBlocksStartIndex(const std::vector<GameObject*>&, const Vector3&) { return 0; }
bool PerfectWave::IsPointInMiddleOfBlocks(const GameObject&, const GameObject&, const Vector3&) { return false; }
