#include "flow/LevelProgress.h"

#include "platform/Scene.h"

int LevelProgress::GetLevelIndexToShow() const { return scene().settings().GetInt("CurrentLevelIndex", 0) + 1; }
