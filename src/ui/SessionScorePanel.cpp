#include "ui/SessionScorePanel.h"

#include <charconv>
#include <string_view>

#include "flow/GameState.h"
#include "flow/SessionScoreManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"
#include "ui/UIElementGroup.h"

namespace {

void SetVisible(const Ref<GameObject>& object, bool visible) {
    if (GameObject* go = object.Get()) go->SetActive(visible);
}

}  // namespace

void SessionScorePanel::Start() {
    if (UIElementGroup* group = _uiElementGroup.Get()) group->Hide();
    if (GameState* state = _gameState.Get()) {
        Listen(state->OnGameStartedEvent, &SessionScorePanel::OnGameStart);
        Listen(state->OnGameOverEvent, &SessionScorePanel::OnGameOver);
    } else {
        Log::Error("SessionScorePanel: no GameState; the panel is never shown");
    }
    if (SessionScoreManager* scores = _sessionScoreManager.Get()) {
        Listen(scores->ScoreUpdatedEvent, &SessionScorePanel::OnScoreUpdated);
    } else {
        Log::Error("SessionScorePanel: no SessionScoreManager; the score is not shown");
    }
}

void SessionScorePanel::OnDestroy() { scene().tweens.KillTweensOf(this); }

void SessionScorePanel::OnGameStart() {
    // A count left over from the last run would write its score over the new run's 0.
    scene().tweens.KillTweensOf(this);
    if (Label* label = _scoreText.Get()) label->SetText("0");
    SetVisible(_regularScoreIcon, false);
    if (UIElementGroup* group = _uiElementGroup.Get()) group->Show();
}

void SessionScorePanel::OnGameOver() {
    SetVisible(_regularScoreIcon, false);
    if (UIElementGroup* group = _uiElementGroup.Get()) group->Hide();
}

void SessionScorePanel::OnScoreUpdated() {
    SessionScoreManager* scores = _sessionScoreManager.Get();
    if (!scores) return;
    SetVisible(_regularScoreIcon, scores->IsNewBestScore());

    Label* label = _scoreText.Get();
    if (!label) return;
    // The count starts from whatever is displayed now, which may be an earlier count's
    // value on its way; a text that is not a number counts from 0.
    int start = 0;
    const std::string& shown = label->text();
    std::from_chars(shown.data(), shown.data() + shown.size(), start);
    // Earlier counts keep running; tweens step in the order they were made, so the one
    // started last writes last in every frame and its end value is the one that stays.
    scene()
        .tweens
        .DoInt([start] { return start; },
               [this](int value) {
                   if (Label* text = _scoreText.Get()) text->SetNumber(value);
               },
               scores->SessionScore(), COUNT_DURATION)
        .SetLink(*this)
        .SetTarget(this);
}
