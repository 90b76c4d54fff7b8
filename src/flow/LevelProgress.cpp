#include "flow/LevelProgress.h"

#include "flow/LevelManager.h"
#include "platform/Scene.h"

int LevelProgress::GetLevelIndexToShow() const { return scene().settings().GetInt(LevelManager::CurrentLevelIndexKey, 0) + 1; }
