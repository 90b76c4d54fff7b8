// Judges every death the game state announces and is the only writer of GameOver: a run
// past thresholdPercentage of its level (or with a level-up in it) is offered a revive
// for a rewarded video, as often as the remote setting allows; declining, running out
// of time or a video without reward ends the run; a rewarded video brings the snake back
// four segments longer after a 3-2-1 countdown.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"

class AdsManager;
class GameState;
class LevelManager;
class PlayerController;
class PlayerLiveCalculator;
class ResetPlayer;
class ScoreComponent;
class ScoreSystem;
class SecondChancePopup;
class WaitForBeginPopup;

class SecondChanceManager : public Component {
public:
    static constexpr const char* TAG = "SecondChanceManager";

    // The cause of the pending death, written by whoever requests game over just before:
    // true when the head left the camera's view, false when a block or obstacle killed it.
    static bool isPlayerOutsideCameraView;

    // Scene references; any may be none (with no popup every death ends the run).
    Ref<GameState> gameState;
    Ref<SecondChancePopup> secondChancePopup;
    Ref<WaitForBeginPopup> waitForBeginPopup;
    Ref<ScoreComponent> playerScoreComponent;
    Ref<PlayerController> playerController;
    Ref<PlayerLiveCalculator> playerLiveCalculator;
    Ref<ResetPlayer> resetPlayer;
    Ref<AdsManager> _adsManager;
    Ref<ScoreSystem> scoreSystem;
    Ref<LevelManager> levelManager;

    int thresholdPercentage = 60;  // must be exceeded for an offer
    bool isLevelUp = false;        // a level-up happened in this run
    bool isSecondChancePopupShow = false;

    bool IsVideoAdAvailable() const;
    bool isAllSecondChanceUsed() const { return _isAllSecondChanceUsed; }
    int secondChanceUsedTimes() const { return _secondChanceUsedTimes; }

    void Start() override;

    // Handlers (public for the scene's bindings and tests).
    void OnRequestGameOver();
    void OnLevelUp(int levelIndex);
    void ShowSecondChancePopup();
    void OnShowFinished();
    void OnWatchVideoClicked();
    void OnBackClicked();
    void OnHideFinished(bool isSuccess);
    void OnRewardedVideoFinished(bool isSuccess);
    void OnHideRewardFinished(bool isSuccess);
    void OnWaitForBeginHide();
    // Sends "death_quit" or "death_hit", then sets GameOver.
    void GameOver();
    // The revive: live count + 4 and the head back in view, then ResumePlay.
    void RestartGame();

private:
    // The end of every offer that was not declined: time scale 1, taps on, no offer up.
    void ResumePlay();
    // Unsubscribes the watch, back and show-finished handlers of the offer.
    void DropOfferHandlers();

    // From the offer until its outcome (game over or revive): a further request then
    // reports the death already being judged.
    bool _isDeathBeingJudged = false;
    bool _isAllSecondChanceUsed = false;
    int _secondChanceUsedTimes = 0;
    EventHandle _watchHandle, _backHandle, _showFinishedHandle, _hideFinishedHandle, _hideRewardHandle;
    EventHandle _videoFinishedHandle, _waitHideHandle;
};
