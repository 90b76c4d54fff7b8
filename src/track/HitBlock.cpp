#include "track/HitBlock.h"

void HitBlock::Start() {}
void HitBlock::OnDestroy() {}
void HitBlock::SetupBlockHit() {}
void HitBlock::OnBlockHit() {}
void HitBlock::DispatchOnBlockHit(float, bool) {}
