#include "track/TurnOverBlock.h"

void TurnOverBlock::Start() {}
void TurnOverBlock::TurnOver(int) {}
void TurnOverBlock::ToggleAndSnap(GameObject*) {}
void TurnOverBlock::MoveTextToOtherFace(GameObject&) {}
