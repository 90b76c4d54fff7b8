/*
 * Carries a death through a chain of event subscriptions. A request either ends the run or pauses
 * time and shows the offer; declining hides the panel and then ends the run, while a rewarded
 * video leads to the hide, the countdown and the revive. Handlers are dropped before being added
 * again, so one event is not answered twice. _isDeathBeingJudged covers the decision itself,
 * whereas isSecondChancePopupShow lasts until the panel has hidden or play resumes. Time stays
 * frozen until OnHideFinished or ResumePlay restores it.
 */
#include "ui/SecondChanceManager.h"

#include "ads/AdsManager.h"
#include "flow/GameState.h"
#include "flow/LevelManager.h"
#include "flow/ResetPlayer.h"
#include "flow/ScoreSystem.h"
#include "online/FirebaseManager.h"
#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "ui/SecondChancePopup.h"
#include "ui/WaitForBeginPopup.h"

bool SecondChanceManager::isPlayerOutsideCameraView = false;

namespace {
constexpr int REVIVE_EXTRA_LIVES = 4;

// Takes a pointer so that a caller whose event owner is gone can pass null; the handle is cleared
// either way.
template <typename... Args>
void Drop(Event<Args...>* event, EventHandle& handle) {
    if (event) event->Unsubscribe(handle);
    handle = {};
}
}  // namespace

void SecondChanceManager::Start() {
    if (GameState* gs = gameState.Get()) Listen(gs->OnRequestGameOverEvent, &SecondChanceManager::OnRequestGameOver);
    if (LevelManager* lm = levelManager.Get()) Listen(lm->LevelUpEvent, &SecondChanceManager::OnLevelUp);
}

bool SecondChanceManager::IsVideoAdAvailable() const {
    AdsManager* ads = _adsManager.Get();
    return ads && ads->IsAnyRewardedVideoAvailable();
}

void SecondChanceManager::OnLevelUp(int /*levelIndex*/) { isLevelUp = true; }

void SecondChanceManager::OnRequestGameOver() {
    // A late request would otherwise send another death event or put an offer over the finished
    // run.
    if (const GameState* gs = gameState.Get(); gs && gs->IsGameOver()) return;
    if (_isDeathBeingJudged) {
        // The same snake reported twice (say a block and the camera in one frame): the
        // offer already up answers it.
        Log::Info("%s: game over requested while an offer is up; ignored", TAG);
        return;
    }
    if (isSecondChancePopupShow) {
        // The last offer's panel is still hiding after its run ended; no new offer on top.
        GameOver();
        return;
    }
    const ScoreSystem* score = scoreSystem.Get();
    const int p = score ? score->GetCompletedPercente() : 0;
    // The comparison is strict: at the default 60, a run at 60% gets no offer and one at 61% does.
    // A level-up qualifies at any percentage, and without a score system the run counts as 0%.
    const bool qualifies = p > thresholdPercentage || isLevelUp;
    const int t = FirebaseManager::Instance().GetSecondChanceTimes();
    // A remote count of 0 turns offers off; -1 means no limit, since OnRewardedVideoFinished then
    // leaves the used-up flag alone.
    if (t != 0 && qualifies && !_isAllSecondChanceUsed && secondChancePopup) {
        ShowSecondChancePopup();
        return;
    }
    // A death without an offer gives the chances back. With a setting of 2, two finished videos
    // set the flag, the third death lands here, and the next one is judged with both chances
    // again.
    _secondChanceUsedTimes = 0;
    _isAllSecondChanceUsed = false;
    GameOver();
}

void SecondChanceManager::ShowSecondChancePopup() {
    SecondChancePopup* popup = secondChancePopup.Get();
    if (!popup) return;
    _isDeathBeingJudged = true;
    popup->Show();
    scene().PauseTime();
    isSecondChancePopupShow = true;
    // Old subscriptions go first, so an offer shown again does not answer one click twice.
    Drop(&popup->WatchVideoClickedEvent, _watchHandle);
    Drop(&popup->BackClickedEvent, _backHandle);
    Drop(&popup->ShowFinishedEvent, _showFinishedHandle);
    _watchHandle = Listen(popup->WatchVideoClickedEvent, &SecondChanceManager::OnWatchVideoClicked);
    _backHandle = Listen(popup->BackClickedEvent, &SecondChanceManager::OnBackClicked);
    _showFinishedHandle = Listen(popup->ShowFinishedEvent, &SecondChanceManager::OnShowFinished);
}

// Touch goes off only when the panel has finished showing; OnHideFinished or ResumePlay turns it
// back on.
void SecondChanceManager::OnShowFinished() {
    SecondChancePopup* popup = secondChancePopup.Get();
    Drop(popup ? &popup->ShowFinishedEvent : nullptr, _showFinishedHandle);
    if (PlayerController* pc = playerController.Get()) pc->isTouchOn = false;
}

void SecondChanceManager::DropOfferHandlers() {
    SecondChancePopup* popup = secondChancePopup.Get();
    Drop(popup ? &popup->WatchVideoClickedEvent : nullptr, _watchHandle);
    Drop(popup ? &popup->BackClickedEvent : nullptr, _backHandle);
    // A show that ends after the panel started hiding must not take the touch away again.
    Drop(popup ? &popup->ShowFinishedEvent : nullptr, _showFinishedHandle);
}

// Declining does not end the run at once: GameOver waits in OnHideFinished until the panel has
// hidden. The offer's handlers go first, so a second click during the hide does nothing.
void SecondChanceManager::OnBackClicked() {
    DropOfferHandlers();
    SecondChancePopup* popup = secondChancePopup.Get();
    if (!popup) return;
    Drop(&popup->HideFinishedEvent, _hideFinishedHandle);
    _hideFinishedHandle = Listen(popup->HideFinishedEvent, &SecondChanceManager::OnHideFinished);
    popup->Hide(false);
}

void SecondChanceManager::OnHideFinished(bool /*isSuccess*/) {
    SecondChancePopup* popup = secondChancePopup.Get();
    Drop(popup ? &popup->HideFinishedEvent : nullptr, _hideFinishedHandle);
    isSecondChancePopupShow = false;
    // Time and touch are restored before GameOver, so whatever reacts to the new state finds the
    // clock running.
    scene().time.timeScale = 1.0f;
    if (PlayerController* pc = playerController.Get()) pc->isTouchOn = true;
    GameOver();
}

void SecondChanceManager::OnWatchVideoClicked() {
    DropOfferHandlers();
    AdsManager* ads = _adsManager.Get();
    if (!ads) {
        // The popup checked its own facade; without ours there is no video to wait for.
        Log::Error("%s: no ad facade set; the video counts as closed without reward", TAG);
        OnRewardedVideoFinished(false);
        return;
    }
    Drop(&ads->RewardedVideoFinishedEvent, _videoFinishedHandle);
    // Subscribed before the video is shown, so one that finishes immediately is still heard.
    _videoFinishedHandle = Listen(ads->RewardedVideoFinishedEvent, &SecondChanceManager::OnRewardedVideoFinished);
    ads->ShowRewardedVideo();
}

// Takes both outcomes of the video. A reward continues in OnHideRewardFinished once the panel has
// hidden; a failure ends the run here, and the later hide only resumes time and touch.
void SecondChanceManager::OnRewardedVideoFinished(bool isSuccess) {
    AdsManager* ads = _adsManager.Get();
    Drop(ads ? &ads->RewardedVideoFinishedEvent : nullptr, _videoFinishedHandle);
    DropOfferHandlers();
    if (SecondChancePopup* popup = secondChancePopup.Get()) {
        Drop(&popup->HideFinishedEvent, _hideRewardHandle);
        _hideRewardHandle = Listen(popup->HideFinishedEvent, &SecondChanceManager::OnHideRewardFinished);
        popup->Hide(isSuccess);
    }
    if (PlayerController* pc = playerController.Get()) pc->_tapCount = 0;
    ++_secondChanceUsedTimes;
    const int t = FirebaseManager::Instance().GetSecondChanceTimes();
    // A video without reward uses up a chance as well. With a setting of 2, the first leaves the
    // flag false (1 < 2) and the second sets it.
    if (t != -1 && _secondChanceUsedTimes >= t) _isAllSecondChanceUsed = true;
    // isSecondChancePopupShow stays true until the panel has hidden, so a new death in between
    // ends its run without another offer.
    if (!isSuccess) GameOver();
}

void SecondChanceManager::OnHideRewardFinished(bool isSuccess) {
    if (!isSuccess) {
        // The run already ended when the video closed: only the frozen time and the taps
        // are given back. Four more segments and a move back into view would go to a dead
        // snake on the game-over screen (or to the next run's snake, had it started).
        ResumePlay();
        return;
    }
    WaitForBeginPopup* wait = waitForBeginPopup.Get();
    if (!wait) {
        RestartGame();
        return;
    }
    Drop(&wait->HideFinishedEvent, _waitHideHandle);
    _waitHideHandle = Listen(wait->HideFinishedEvent, &SecondChanceManager::OnWaitForBeginHide);
    GameObject& go = wait->gameObject();
    // Activation is what starts the count; one left active from before is restarted.
    if (go.activeSelf()) {
        wait->StartAnim();
    } else {
        go.SetActive(true);
    }
    if (!wait->isActiveAndEnabled()) {
        // Under an inactive parent it would never count down, and the game would stay frozen.
        Log::Error("%s: the countdown popup cannot run; resuming at once", TAG);
        OnWaitForBeginHide();
    }
}

void SecondChanceManager::OnWaitForBeginHide() {
    if (WaitForBeginPopup* wait = waitForBeginPopup.Get()) {
        Drop(&wait->HideFinishedEvent, _waitHideHandle);
        // Deactivated after the count, so the next SetActive(true) is a real activation and starts
        // it again.
        wait->gameObject().SetActive(false);
    }
    RestartGame();
}

// Clears the run's flags before setting the state, so code reacting to GameOver already sees them
// reset. Time and touch are left to the hide handlers.
void SecondChanceManager::GameOver() {
    StatisticsManager::Instance().Send(MainFuncEnv::TYPE, isPlayerOutsideCameraView ? MainFuncEnv::ACTION_DEATH_QUIT
                                                                                    : MainFuncEnv::ACTION_DEATH_HIT);
    _isDeathBeingJudged = false;
    isLevelUp = false;
    if (GameState* gs = gameState.Get()) gs->currentState(GameState::State::GameOver);
}

void SecondChanceManager::RestartGame() {
    if (ScoreComponent* head = playerScoreComponent.Get()) {
        // A head at 3 comes back with 7; the event carries this new total, not the 4 added.
        const int n = head->GetScore() + REVIVE_EXTRA_LIVES;
        head->SetScore(n);
        if (PlayerLiveCalculator* live = playerLiveCalculator.Get()) live->onPlayerLiveCountChanged.Invoke(n);
    }
    if (ResetPlayer* reset = resetPlayer.Get()) reset->ResetPlayerPositionOnSecondChance();
    // Play resumes last, because the head must be back in place before time runs, or the snake
    // would move on from where it died.
    ResumePlay();
}

// Shared by the revive and the hide after a failed video. It also drops the reward-hide
// subscription, which stays in place through the countdown until this point.
void SecondChanceManager::ResumePlay() {
    SecondChancePopup* popup = secondChancePopup.Get();
    Drop(popup ? &popup->HideFinishedEvent : nullptr, _hideRewardHandle);
    if (PlayerController* pc = playerController.Get()) pc->isTouchOn = true;
    _isDeathBeingJudged = false;
    isSecondChancePopupShow = false;
    scene().time.timeScale = 1.0f;
}
