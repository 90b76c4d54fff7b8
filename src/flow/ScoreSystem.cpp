#include "flow/ScoreSystem.h"

#include <algorithm>

#include "platform/Scene.h"

void ScoreSystem::UpdateScore(int n) {
    _currentLevelScore += n;
    UpdateBestScoreIfReached();
}

void ScoreSystem::UpdateBestScoreIfReached() {
    ISettingsStore& store = scene().settings();
    store.SetInt(bestCollectedHpInLevelKey, std::max(store.GetInt(bestCollectedHpInLevelKey, 0), _currentLevelScore));
}
