#include "flow/ScoreSystem.h"

#include <algorithm>

#include "platform/Scene.h"

void ScoreSystem::UpdateScore(int n) {
    _currentLevelScore += n;
    UpdateBestScoreIfReached();
}

void ScoreSystem::UpdateBestScoreIfReached() {
    ISettingsStore& store = scene().settings();
    store.SetInt(BEST_KEY, std::max(store.GetInt(BEST_KEY, 0), _currentLevelScore));
}
