/*
 * Keeps the level score in memory and its best in the settings store, and turns the best into a
 * flag position on the progress bar. Start resolves the references, draws the first flag and
 * subscribes; after that UpdateScore changes score, stored best and flag in one call. A level
 * change is split over two listeners: one zeroes the stored best, the other hides the flag, clears
 * the score and refreshes the labels. Without a bar or a manager the steps that need it do nothing
 * or count as 0.
 */
#include "flow/ScoreSystem.h"

#include <algorithm>

#include "flow/LevelManager.h"
#include "flow/LevelProgress.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"

namespace {

constexpr const char* CURRENT_LEVEL_TEXT_TAG = "CurrentLevelText";
constexpr const char* NEXT_LEVEL_TEXT_TAG = "NextLevelText";

Label* FindLabel(Scene& scene, const char* tag) {
    GameObject* object = scene.FindWithTag(tag);
    Label* label = object ? object->GetComponent<Label>() : nullptr;
    if (!label) Log::Error("%s: no label tagged \"%s\"; the level number is not shown there", ScoreSystem::TAG, tag);
    return label;
}

void SetNumber(Label* label, int value) {
    if (label) label->SetNumber(value);
}

}  // namespace

// HP is never negative; a stored value below 0 would draw the flag at the start.
int ScoreSystem::BestCollectedHpInLevel() const {
    return std::max(0, scene().settings().GetInt(bestCollectedHpInLevelKey, 0));
}

void ScoreSystem::BestCollectedHpInLevel(int value) { scene().settings().SetInt(bestCollectedHpInLevelKey, value); }

void ScoreSystem::Start() {
    if (!_levelProgress) {
        if (GameObject* bar = scene().FindWithTag("LevelProgress")) _levelProgress = bar->GetComponent<LevelProgress>();
    }
    if (!_levelManager) {
        if (GameObject* manager = scene().Find("LevelManager")) _levelManager = manager->GetComponent<LevelManager>();
    }
    if (!_levelProgress) Log::Error("%s: no LevelProgress; the best-score flag is not drawn", TAG);
    if (!_levelManager) Log::Error("%s: no LevelManager; the level's target counts as 0", TAG);
    _currentLevelText = FindLabel(scene(), CURRENT_LEVEL_TEXT_TAG);
    _nextLevelText = FindLabel(scene(), NEXT_LEVEL_TEXT_TAG);

    _currentLevelScore = 0;
    if (LevelProgress* bar = _levelProgress.Get()) bar->ResetScore();

    const int best = BestCollectedHpInLevel();
    // With a target of 40, a best of 10 puts the flag at 0.25. HideFlag must follow the draw, so
    // that hidden is the last state asked for when there is no best yet.
    DrawFlag(FlagFraction(best));
    if (best == 0) HideFlag();

    RefreshLevelLabels();

    if (LevelProgress* bar = _levelProgress.Get()) Listen(bar->onNextLevel, &ScoreSystem::OnLevelUp);
    if (LevelManager* manager = _levelManager.Get()) Listen(manager->JustBeforeLevelUpEvent, &ScoreSystem::OnJustBeforeLevelUp);
}

void ScoreSystem::UpdateScore(int n) {
    _currentLevelScore += n;
    UpdateBestScoreIfReached();
}

void ScoreSystem::UpdateBestScoreIfReached() {
    // With a stored best of 30, a score of 20 writes 30 back and a score of 35 writes 35. The
    // store is written on each call, even when the best is unchanged.
    const int best = std::max(BestCollectedHpInLevel(), _currentLevelScore);
    BestCollectedHpInLevel(best);
    DrawFlag(FlagFraction(best));
}

void ScoreSystem::OnJustBeforeLevelUp() {
    // The level score stays as it is until OnLevelUp; a call to UpdateBestScoreIfReached in
    // between would store the old level's score as the best again.
    BestCollectedHpInLevel(0);
    DrawFlag(0.0f);
}

void ScoreSystem::OnLevelUp() {
    HideFlag();
    Reset();
}

void ScoreSystem::Reset() {
    _currentLevelScore = 0;
    RefreshLevelLabels();
}

int ScoreSystem::GetCompletedPercente() const {
    const int target = TargetHp();
    // A level without a target would divide by zero; anything collected completes it.
    if (target <= 0) return _currentLevelScore > 0 ? 100 : 0;
    // Capped in float before the cast, so a huge score cannot overflow the int.
    const float percent = std::min(static_cast<float>(_currentLevelScore) * 100.0f / static_cast<float>(target), 100.0f);
    // The cast drops the fraction, so 199 of 200 HP gives 99, not 100.
    return static_cast<int>(percent);
}

int ScoreSystem::TargetHp() const {
    const LevelManager* manager = _levelManager.Get();
    return manager ? manager->TargetHpForLevelUp() : 0;
}

float ScoreSystem::FlagFraction(int best) const {
    const int target = TargetHp();
    // Not capped here: a best of 50 against a target of 40 gives 1.25.
    return target > 0 ? static_cast<float>(best) / static_cast<float>(target) : 0.0f;
}

void ScoreSystem::DrawFlag(float fraction) {
    if (LevelProgress* bar = _levelProgress.Get()) bar->DrawFlagInProgress(fraction);
}

void ScoreSystem::HideFlag() {
    if (LevelProgress* bar = _levelProgress.Get()) bar->HideFlag();
}

void ScoreSystem::RefreshLevelLabels() {
    int shown = 0;
    // The bar's number is shown as it is, while the manager and the store hold an index from 0:
    // index 4 is shown as 5, with 6 as the next level.
    if (const LevelProgress* bar = _levelProgress.Get()) {
        shown = bar->GetLevelIndexToShow();
    } else if (const LevelManager* manager = _levelManager.Get()) {
        shown = manager->CurrentLevelIndex() + 1;
    } else {
        shown = LevelManager::StoredLevelIndex(scene().settings()) + 1;
    }
    SetNumber(_currentLevelText.Get(), shown);
    SetNumber(_nextLevelText.Get(), shown + 1);
}
