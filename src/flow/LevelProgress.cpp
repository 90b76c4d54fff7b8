/*
 * Shows the level's collected HP as a bar and plays the level-up. LevelUpEvent marks a slow-down
 * as pending; Update then lowers the time scale frame by frame, pauses the game and shows the
 * popup. The button press hides the popup, raises onNextLevel, which LevelManager waits for, and
 * starts the speed-up back to normal time. _fadeInProgress runs from 1 down to 0 and
 * _fadeOutProgress from 0 up to 1, and a game over during either fade abandons it. While a
 * second-chance offer is showing, the time scale is left alone.
 */
#include "flow/LevelProgress.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerController.h"
#include "track/BackgroundColor.h"
#include "ui/SecondChanceManager.h"
#include "ui/UIElementGroup.h"

namespace {

// Labels are optional; a missing one is skipped.
void SetNumber(Label* label, int value) {
    if (label) label->SetNumber(value);
}

}  // namespace

void LevelProgress::Awake() {
    _slider = gameObject().GetComponent<Slider>();
    if (!_slider) Log::Error("LevelProgress on '%s': no Slider; the bar is not drawn", gameObject().name.c_str());

    // References left empty in the scene are looked up, the level manager by object name and the
    // game state by tag.
    if (!_levelManager) {
        if (GameObject* manager = scene().Find("LevelManager")) _levelManager = manager->GetComponent<LevelManager>();
    }
    if (!_gameState) {
        if (GameObject* gm = scene().FindWithTag("GameManager")) _gameState = gm->GetComponent<GameState>();
    }

    if (LevelManager* levels = _levelManager.Get()) {
        Listen(levels->LevelUpEvent, &LevelProgress::OnLevelUp);
        Listen(levels->LevelScoreUpdatedEvent, &LevelProgress::OnLevelScoreUpdated);
    } else {
        Log::Error("LevelProgress: no LevelManager; the bar stays empty and no level-up is played");
    }
    if (GameState* state = _gameState.Get()) {
        Listen(state->OnGameOverEvent, &LevelProgress::OnGameOver);
    } else {
        Log::Error("LevelProgress: no GameState; no level-up is played");
    }
}

// The fades and the bar move by a fixed step per call, not by game time, so they go on while game
// time is slowed. A step of 0.02 takes about 50 frames from 1 to 0.
void LevelProgress::Update() {
    SlowDown();
    SpeedUp();
    AnimateBar();
}

// Without a manager no offer can be showing.
bool LevelProgress::IsOfferShowing() const {
    const SecondChanceManager* offer = _secondChanceManager.Get();
    return offer && offer->isSecondChancePopupShow;
}

void LevelProgress::SetTimeScale(float scale) {
    // A curve key below zero would run game time backwards.
    scene().time.timeScale = std::max(scale, 0.0f);
}

void LevelProgress::SlowDown() {
    if (!_levelUpStart) return;
    const GameState* state = _gameState.Get();
    if (state && state->IsInGame()) {
        // Under an offer this keeps falling below 0, so the freeze follows in the first in-game
        // frame without one.
        _fadeInProgress -= fadeInStep;
        if (!IsOfferShowing()) SetTimeScale(levelUpFadeIn.Evaluate(_fadeInProgress));
        if (_fadeInProgress <= 0.5f) _isOnLevelUpProcess = true;
        // Under a revive offer the freeze waits: its popup would cover the offer. A
        // declined offer ends the run (and the level-up with it), a revive freezes next.
        if (_fadeInProgress <= 0.0f && !IsOfferShowing()) {
            _fadeInProgress = 1.0f;
            scene().PauseTime();
            // Cleared before LevelUpInternal, which without a popup goes straight on and starts
            // the speed-up.
            _levelUpStart = false;
            LevelUpInternal();
            scene().PauseTime();
        }
    } else if (state && state->IsGameOver()) {
        AbandonLevelUp();
        _levelUpStart = false;
    }
    // Idle: stays pending until the run goes on.
}

void LevelProgress::SpeedUp() {
    if (!_nextLevelStart) return;
    const GameState* state = _gameState.Get();
    if (state && state->IsInGame()) {
        _fadeOutProgress += fadeOutStep;
        if (!IsOfferShowing()) SetTimeScale(levelUpFadeOut.Evaluate(_fadeOutProgress));
        if (_fadeInProgress >= 0.5f && _isOnLevelUpProcess) _isOnLevelUpProcess = false;
        if (_fadeOutProgress >= 1.0f) {
            _fadeOutProgress = 0.0f;
            // Ends on exactly 1, whatever the curve gives at its end.
            if (!IsOfferShowing()) SetTimeScale(1.0f);
            _nextLevelStart = false;
        }
    } else if (state && state->IsGameOver()) {
        AbandonLevelUp();
        _nextLevelStart = false;
    }
}

// Puts both fades back to their starting values for the next level-up. The callers clear their own
// start flag.
void LevelProgress::AbandonLevelUp() {
    _fadeInProgress = 1.0f;
    _fadeOutProgress = 0.0f;
    if (!IsOfferShowing()) SetTimeScale(1.0f);
    // Past the middle of the slow-down taps are discarded; a run that ends there must
    // not leave the next run deaf to taps.
    _isOnLevelUpProcess = false;
}

// The bar climbs in steps but never sinks in steps: a target at or below the shown value is taken
// at once by the else branch.
void LevelProgress::AnimateBar() {
    if (!_shouldFillTheProgressBar) return;
    if (_previousSliderValue < _targetSliderValue) {
        _previousSliderValue += BAR_FILL_STEP;
        if (Slider* slider = _slider.Get()) slider->SetValue(_previousSliderValue);
    } else {
        _shouldFillTheProgressBar = false;
        _previousSliderValue = _targetSliderValue;
        // The last step may overshoot by a fraction of a step; end on the target itself.
        if (Slider* slider = _slider.Get()) slider->SetValue(_targetSliderValue);
    }
}

// Only marks the level-up; SlowDown does the work from the next Update on. The next-level label
// stays highlighted until RefreshLabels restores its colours.
void LevelProgress::OnLevelUp(int /*levelIndex*/) {
    const GameState* state = _gameState.Get();
    if (!state || !state->IsInGame()) return;
    _levelUpStart = true;
    if (UiImage* background = nextLevelBackgound.Get()) background->color = Color::White();
    if (Label* next = nextLevelText.Get()) next->color = Color::Black();
}

void LevelProgress::LevelUpInternal() {
    const GameState* state = _gameState.Get();
    if (!state || !state->IsInGame()) return;

    _shouldFillTheProgressBar = false;
    // Set to full by hand: LevelManager has already put the collected HP back to 0, so
    // LevelFraction would give an empty bar.
    _previousSliderValue = _targetSliderValue = 1.0f;
    if (Slider* slider = _slider.Get()) slider->SetValue(1.0f);

    // Must be set before the branch without a popup, because OnNextLevelButtonClickEditor returns
    // at once when it is false.
    _isWaitingForNextLevel = true;
    // After the increment the index is the 1-based number of the level just completed.
    const LevelManager* levels = _levelManager.Get();
    SetNumber(levelNumberText.Get(), levels ? levels->CurrentLevelIndex() : GetLevelIndexToShow() - 1);
    if (BackgroundColor* background = backgroundColor.Get()) background->ChangeBackgroundColor();

    UIElementGroup* popup = levelUpPopup.Get();
    if (!popup) {
        // Nobody could press on from a popup that is not there: go on at once rather than
        // stay frozen for good.
        Log::Error("LevelProgress: no level-up popup; going on to the next level at once");
        OnShowFinished();
        OnNextLevelButtonClickEditor();
        return;
    }
    // Removes handlers left from an earlier level-up, so that each finish event reaches this
    // object once.
    DropPopupHandlers();
    _subscribedPopup = popup;
    // Subscribed before Show, so that a popup that finishes at once is not missed.
    _showHandle = Listen(popup->ShowFinishEvent, &LevelProgress::OnShowFinished);
    popup->Show();
}

// Runs once per showing: it removes its own handler, then turns off the player's touch control
// until OnHideFinished.
void LevelProgress::OnShowFinished() {
    if (UIElementGroup* popup = _subscribedPopup.Get()) popup->ShowFinishEvent.Unsubscribe(_showHandle);
    _showHandle = {};
    if (PlayerController* controller = playerController.Get()) controller->isTouchOn = false;
}

void LevelProgress::OnNextLevelButtonClickEditor() {
    // A second press while the popup hides would raise onNextLevel twice.
    if (!_isWaitingForNextLevel) return;
    _isWaitingForNextLevel = false;

    UIElementGroup* popup = levelUpPopup.Get();
    if (popup) {
        // Also drops the show handler. After a press during the show animation, a late
        // OnShowFinished could otherwise turn touch off again.
        DropPopupHandlers();
        _subscribedPopup = popup;
        _hideHandle = Listen(popup->HideFinishEvent, &LevelProgress::OnHideFinished);
        popup->Hide();
    }
    // LevelManager has already moved to the new level with 0 HP collected, so the labels show the
    // new numbers and the bar starts empty.
    RefreshLabels();
    SetBarAtOnce();
    _nextLevelStart = true;
    // Ends LevelManager's wait, after which pick-ups can count towards the new target.
    onNextLevel.Invoke();
    // With no popup there is no HideFinishEvent, so touch is given back directly.
    if (!popup) OnHideFinished();
}

void LevelProgress::OnHideFinished() {
    if (UIElementGroup* popup = _subscribedPopup.Get()) popup->HideFinishEvent.Unsubscribe(_hideHandle);
    _hideHandle = {};
    _isOnLevelUpProcess = false;
    // With an offer on screen, touch stays as it is.
    if (!IsOfferShowing()) {
        if (PlayerController* controller = playerController.Get()) controller->isTouchOn = true;
    }
}

void LevelProgress::DropPopupHandlers() {
    if (UIElementGroup* popup = _subscribedPopup.Get()) {
        popup->ShowFinishEvent.Unsubscribe(_showHandle);
        popup->HideFinishEvent.Unsubscribe(_hideHandle);
    }
    _showHandle = _hideHandle = {};
    _subscribedPopup = nullptr;
}

// Only sets the target; AnimateBar moves the bar there over the next frames.
void LevelProgress::OnLevelScoreUpdated() {
    _targetSliderValue = LevelFraction();
    _shouldFillTheProgressBar = true;
}

void LevelProgress::OnGameOver() {
    RefreshLabels();
    SetBarAtOnce();
}

void LevelProgress::ResetScore() {
    RefreshLabels();
    SetBarAtOnce();
}

// Index 4 shows as 5 and 6. Also undoes the highlight set in OnLevelUp.
void LevelProgress::RefreshLabels() {
    const int shown = GetLevelIndexToShow();
    SetNumber(currentLevelText.Get(), shown);
    SetNumber(nextLevelText.Get(), shown + 1);
    if (UiImage* background = nextLevelBackgound.Get()) background->color = defaultProgressColor;
    if (Label* next = nextLevelText.Get()) next->color = Color::White();
}

// Stops a running animation and makes the shown and target values equal, so that AnimateBar does
// not move the bar away again.
void LevelProgress::SetBarAtOnce() {
    const float value = LevelFraction();
    _shouldFillTheProgressBar = false;
    _previousSliderValue = _targetSliderValue = value;
    if (Slider* slider = _slider.Get()) slider->SetValue(value);
}

// 3 HP of 5 gives 0.6; the casts keep integer division from making it 0. The result may pass 1, as
// 6 of 5 gives 1.2.
float LevelProgress::LevelFraction() const {
    const LevelManager* levels = _levelManager.Get();
    if (!levels || levels->TargetHpForLevelUp() <= 0) return 0.0f;  // no target: nothing to show progress towards
    return static_cast<float>(levels->CurrentTargetHp()) / static_cast<float>(levels->TargetHpForLevelUp());
}

int LevelProgress::GetLevelIndexToShow() const {
    if (const LevelManager* levels = _levelManager.Get()) return levels->CurrentLevelIndex() + 1;
    // Without a manager the number comes from the settings store, clamped by StoredLevelIndex.
    return LevelManager::StoredLevelIndex(scene().settings()) + 1;
}

void LevelProgress::DrawFlagInProgress(float fraction) {
    // Laid out as the slider would lay out its handle: clamped to the bar.
    const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    // The fraction and the shown state are recorded even when there is no flag object to move. NaN
    // is replaced first, because std::clamp would hand it back unchanged.
    _flagFraction = f;
    _isFlagShown = true;
    GameObject* flag = flagObject.Get();
    if (!flag) return;
    if (RectTransform* rect = flag->GetComponent<RectTransform>()) {
        // Both anchors get the same x, so 0.25 puts the flag a quarter of the way along its
        // parent. It is placed before it is activated, so it does not appear at its old spot.
        rect->anchorMin.x = f;
        rect->anchorMax.x = f;
    }
    flag->SetActive(true);
}

void LevelProgress::HideFlag() {
    _isFlagShown = false;
    if (GameObject* flag = flagObject.Get()) flag->SetActive(false);
}

bool LevelProgress::isFlagShown() const { return _isFlagShown; }

// Without a slider it reports the value the bar would show, limited to 0 to 1 because the stored
// one may pass 1.
float LevelProgress::sliderValue() const {
    if (const Slider* slider = _slider.Get()) return slider->value();
    return std::clamp(_previousSliderValue, 0.0f, 1.0f);
}
