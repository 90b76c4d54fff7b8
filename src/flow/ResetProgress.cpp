/*
 * Clears the settings store before setting level index 0, so anything that setter stores survives.
 */
#include "flow/ResetProgress.h"

#include "flow/LevelManager.h"
#include "platform/Scene.h"

void ResetProgress::ResetGameProgress() {
    scene().settings().DeleteAll();
    if (LevelManager* manager = levelManager.Get()) manager->CurrentLevelIndex(0);
}
