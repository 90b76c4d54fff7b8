// The level progress bar (tag "LevelProgress", with its Slider on the same object) and
// the level-up's slow motion: when the level manager levels up, the time scale eases
// down to a freeze, the level-up popup comes up, and its continue button eases the time
// scale back up into the next level. Taps are discarded from the middle of the slow-down
// until the popup has hidden. The bar fills towards the level's collected HP by a fixed
// step per frame and carries the flag of the best level score of earlier runs.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/FloatCurve.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class BackgroundColor;
class GameObject;
class GameState;
class Label;
class LevelManager;
class PlayerController;
class RectTransform;
class SecondChanceManager;
class Slider;
class UIElementGroup;
class UiImage;

class LevelProgress : public Component {
public:
    static constexpr float BAR_FILL_STEP = 0.005f;  // of the bar, per frame

    // Scene references; any may be none (the bar and the level-up still run).
    Ref<UIElementGroup> levelUpPopup;
    Ref<GameObject> flagObject;  // a RectTransform child of the bar
    Ref<Label> levelNumberText;
    Ref<Label> currentLevelText, nextLevelText;
    Ref<UiImage> nextLevelBackgound;
    Color defaultProgressColor = Color::White();
    Ref<BackgroundColor> backgroundColor;
    Ref<PlayerController> playerController;
    Ref<LevelManager> _levelManager;
    Ref<SecondChanceManager> _secondChanceManager;
    Ref<GameState> _gameState;

    float fadeInStep = 0.02f;   // slow-down progress per frame
    FloatCurve levelUpFadeIn;   // time scale by slow-down progress, read from 1 down to 0
    float fadeOutStep = 0.02f;  // speed-up progress per frame
    FloatCurve levelUpFadeOut;  // time scale by speed-up progress, read from 0 up to 1

    Event<> onNextLevel;  // the player pressed on to the next level

    bool IsOnLevelUpProcess() const { return _isOnLevelUpProcess; }
    // The popup's continue button.
    void OnNextLevelButtonClickEditor();

    // The best-score flag at fraction of the bar; HideFlag takes it away.
    void DrawFlagInProgress(float fraction);
    void HideFlag();
    // The labels refreshed and the bar set at once to the level's progress.
    void ResetScore();
    // The level manager's index + 1 (without one, the stored index + 1).
    int GetLevelIndexToShow() const;

    // Listeners, subscribed at creation.
    void OnGameOver();
    void OnLevelUp(int levelIndex);
    void OnLevelScoreUpdated();

    // State, for the screens and tests.
    bool isLevelUpStarted() const { return _levelUpStart; }
    bool isNextLevelStarted() const { return _nextLevelStart; }
    // Frozen with the popup up, waiting for the continue button.
    bool isWaitingForNextLevel() const { return _isWaitingForNextLevel; }
    bool isFlagShown() const;
    float flagFraction() const { return _flagFraction; }
    float sliderValue() const;

    void Awake() override;
    void Update() override;

private:
    void SlowDown();
    void SpeedUp();
    void AnimateBar();
    void LevelUpInternal();
    void OnShowFinished();
    void OnHideFinished();
    void RefreshLabels();
    void SetBarAtOnce();
    float LevelFraction() const;
    bool IsOfferShowing() const;
    void SetTimeScale(float scale);
    void AbandonLevelUp();
    void DropPopupHandlers();

    Ref<Slider> _slider;
    bool _levelUpStart = false;
    bool _nextLevelStart = false;
    float _fadeInProgress = 1.0f;
    float _fadeOutProgress = 0.0f;
    bool _shouldFillTheProgressBar = false;
    float _previousSliderValue = 0.0f;
    float _targetSliderValue = 0.0f;
    bool _isOnLevelUpProcess = false;
    bool _isWaitingForNextLevel = false;  // from the freeze to the continue button
    bool _isFlagShown = false;  // kept also without a flag object
    float _flagFraction = 0.0f;

    // The popup whose one-shot finish handlers are armed, even if the field changes.
    Ref<UIElementGroup> _subscribedPopup;
    EventHandle _showHandle, _hideHandle;
};
