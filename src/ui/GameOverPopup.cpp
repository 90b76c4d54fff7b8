/*
 * Runs the game-over screen from its opening to the player's click onward. Enabling it fills in
 * the texts and starts a delayed score upload; a top-ten answer shows the rank and sets a flag in
 * LeaderBoardModel. That flag makes the click ask a player who is not logged in to log in before
 * OnClickEvent is raised. Disabling the screen undoes the subscriptions, the back-key handler, the
 * flag and the pending upload, so each opening starts afresh.
 */
#include "ui/GameOverPopup.h"

#include <string>
#include <string_view>

#include "flow/ScoreSystem.h"
#include "flow/SessionScoreManager.h"
#include "online/FBLoginPopup.h"
#include "online/FacebookManager.h"
#include "online/LeaderBoardModel.h"
#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Label.h"
#include "progression/GuideManager.h"
#include "ui/BackButton.h"
#include "ui/SoundManager.h"
#include "ui/UIElementGroup.h"
#include "ui/VibrationManager.h"

namespace {

void SetVisible(GameObject* object, bool visible) {
    if (object) object->SetActive(visible);
}

void WriteNumber(const Ref<Label>& label, int value) {
    if (Label* l = label.Get()) l->SetNumber(value);
}

// The screen's texts carry one placeholder, "{0}", for a number.
std::string Format(const char* format, int value) {
    // Only the first placeholder is replaced: "Rank {0}" with 7 gives "Rank 7". A text without one
    // comes back unchanged.
    std::string text(format);
    const std::size_t at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, std::to_string(value));
    return text;
}

bool IsLoggedIn() { return FacebookManager::IsLoggedIn(); }

}  // namespace

void GameOverPopup::Awake() {
    if (SessionScoreManager* scores = _sessionScoreManager.Get()) {
        Listen(scores->OnBlockDestoryEvent, &GameOverPopup::ShowScore);
    } else {
        Log::Error("GameOverPopup: no SessionScoreManager; the scores are not shown and nothing is uploaded");
    }
}

// Removes its own entry by handle, not whatever is on top, so another panel's handler is left
// alone. Clearing the handle makes a second call harmless and lets OnClick add a handler again.
void GameOverPopup::ReleaseBackKey() {
    BackButton::listeners.Remove(_backKeyHandle);
    _backKeyHandle = {};
}

// The handle belongs to the manager that issued it, so that one is remembered and used here, not
// whichever FacebookManager::THIS names now.
void GameOverPopup::UnsubscribeLogin() {
    if (FacebookManager* facebook = _loginSource.Get()) facebook->LoginSuccess.Unsubscribe(_loginHandle);
    _loginSource = nullptr;
    _loginHandle = {};
}

void GameOverPopup::Show() {
    UIElementGroup* main = _uiElementGroup.Get();
    if (main) {
        main->Show();
    } else {
        // Without its animated group the screen is simply switched on.
        gameObject().SetActive(true);
    }
    if (UIElementGroup* menu = menuButtons.Get()) menu->Show();
}

void GameOverPopup::Hide() {
    UIElementGroup* main = _uiElementGroup.Get();
    if (main) {
        main->Hide();
    } else {
        gameObject().SetActive(false);
    }
    if (UIElementGroup* menu = menuButtons.Get()) menu->Hide();
}

// Clears what an earlier opening may have left before it subscribes and schedules anew. The scores
// themselves are written by ShowScore, on the block event and again when the delay ends.
void GameOverPopup::OnEnable() {
    UnsubscribeLogin();
    if (FacebookManager* facebook = FacebookManager::THIS) {
        _loginSource = facebook;
        _loginHandle = Listen(facebook->LoginSuccess, &GameOverPopup::OnLoginSuccess);
    }
    // The flag lives only while the screen is up; one left over from an app that was
    // killed on this screen would ask for a login with no rank to show.
    LeaderBoardModel::Instance().SetIsTopTenPlayer(false);
    GuideManager* guide = GuideManager::instance;
    if (guide) guide->HideFBGuideText();
    if (SoundManager* sound = _soundManager.Get()) sound->PlayGameOver();
    if (VibrationManager* vibration = _vibrationManager.Get()) vibration->VibrateOnGameOver();
    if (Label* completed = _completedPercente.Get()) {
        // With no score system the screen shows 0.
        const int percent = scoreSystem ? scoreSystem->GetCompletedPercente() : 0;
        completed->SetText(Format(COMPLETED_FORMAT, percent));
    }
    // Without the guides nothing could remember that the hint was seen, so it stays hidden.
    ShowLevelScoreText(guide && !guide->IsLevelScoreGuideFinish());
    UpdateIcon();
    // At most one upload is pending, even if the screen is enabled again before the delay ends.
    CancelInvoke(_uploadDelay);
    _uploadDelay = Invoke([this] { DelayUpLoadScore(); }, UPLOAD_DELAY);
}

void GameOverPopup::OnDisable() {
    UnsubscribeLogin();
    ReleaseBackKey();
    HideExplosion();
    LeaderBoardModel& board = LeaderBoardModel::Instance();
    board.SetIsTopTenPlayer(false);
    board.OnUploadResult.Unsubscribe(_uploadHandle);
    _uploadHandle = {};
    // A screen closed within the delay uploads nothing: its answer would have nobody to show it.
    CancelInvoke(_uploadDelay);
    _uploadDelay = {};
}

void GameOverPopup::ShowScore() {
    SessionScoreManager* scores = _sessionScoreManager.Get();
    if (!scores) return;
    WriteNumber(_currentScore, scores->SessionScore());
    WriteNumber(_bestScore, scores->SessionBestScore());
}

// Exactly one of the two icons is switched on; without a score manager it is the regular one.
void GameOverPopup::UpdateIcon() {
    const bool isNewBest = _sessionScoreManager && _sessionScoreManager->IsNewBestScore();
    SetVisible(_newBestScoreIcon.Get(), isNewBest);
    SetVisible(_regularBestScoreIcon.Get(), !isNewBest);
}

void GameOverPopup::ShowLevelScoreText(bool isShow) {
    if (isShow) {
        // Showing the hint also marks it as seen, so the next opening finds the guide finished and
        // hides it.
        if (GuideManager* guide = GuideManager::instance) guide->SetLevelScoreGuideFinish(true);
    }
    SetVisible(_levelScoreGuide.Get(), isShow);
    SetVisible(scoreGuideText.Get(), isShow);
}

void GameOverPopup::HideExplosion() {
    if (Label* rating = ratingText.Get()) rating->gameObject().SetActive(false);
    if (ParticleSystem* explosion = _explosion.Get()) {
        explosion->Stop();
        explosion->gameObject().SetActive(false);
    }
    // -1 means that no rank is held; OnScoreUploaded puts the real one in.
    ratingStringText = -1;
}

void GameOverPopup::DelayUpLoadScore() {
    // The delayed call has now run, so OnDisable has nothing left to cancel.
    _uploadDelay = {};
    ShowScore();
    SessionScoreManager* scores = _sessionScoreManager.Get();
    if (!scores) return;
    LeaderBoardModel& board = LeaderBoardModel::Instance();
    const int s = scores->SessionScore();
    const int b = scores->SessionBestScore();
    const int u = board.LastUploadScore();
    // The run set or tied the best, or an earlier upload fell behind it.
    if (!(s >= b || (u != 0 && u < b))) return;
    board.SetLastUploadScore(b);
    board.OnUploadResult.Unsubscribe(_uploadHandle);
    // Dropping the old subscription first keeps one answer from being handled twice, and listening
    // before the upload starts catches an answer that comes at once.
    _uploadHandle = Listen(board.OnUploadResult, &GameOverPopup::OnScoreUploaded);
    board.UpdaloadScore();
}

void GameOverPopup::OnScoreUploaded(bool isSuccess, const std::string& text) {
    LeaderBoardModel& board = LeaderBoardModel::Instance();
    // A failure's text is an error, never a rank.
    if (!isSuccess || !isActiveAndEnabled() || !board.IsTopTen(text)) return;
    // From here on OnClick asks for a login first.
    board.SetIsTopTenPlayer(true);
    if (ParticleSystem* explosion = _explosion.Get()) {
        explosion->gameObject().SetActive(true);
        explosion->Play();
    }
    ratingStringText = board.GetRating(text);
    if (Label* rating = ratingText.Get()) {
        rating->SetText(Format(RATING_FORMAT, ratingStringText));
        rating->gameObject().SetActive(true);
    }
}

// Goes straight on unless the player has a top-ten rank and is not logged in. With the dialog up,
// OnClickEvent waits until HideFBLoginPopup raises it or a later click passes the login check.
void GameOverPopup::OnClick() {
    if (IsLoggedIn() || !LeaderBoardModel::Instance().IsTopTenPlayer()) {
        OnClickEvent.Invoke();
        return;
    }
    FBLoginPopup* login = fBLoginPopup.Get();
    if (!login) {
        // No dialog to ask with: the player must still get the next game.
        Log::Error("GameOverPopup: no login dialog; going on to the next game");
        OnClickEvent.Invoke();
        return;
    }
    login->Show(Format(LOGIN_FORMAT, ratingStringText));
    // The check keeps repeated clicks from stacking handlers. The back key then closes the dialog
    // the way refusing it does.
    if (!_backKeyHandle) _backKeyHandle = BackButton::listeners.Add([this] { HideFBLoginPopup(); }, this);
}

// Closes the dialog but does not raise OnClickEvent, so the player stays on this screen until the
// next click.
void GameOverPopup::OnLoginSuccess() {
    UnsubscribeLogin();
    ReleaseBackKey();
    HideExplosion();
    if (FBLoginPopup* login = fBLoginPopup.Get()) login->Hide();
}

// Leaving the dialog without a login is reported to the statistics and still goes on through
// OnClickEvent. It may run as the back-key handler itself; the stack calls a copy, so removing the
// entry first is fine.
void GameOverPopup::HideFBLoginPopup() {
    ReleaseBackKey();
    HideExplosion();
    StatisticsManager::Instance().Send(MainFuncEnv::TYPE, MainFuncEnv::ACTION_FB_DIALOG_QUIT);
    if (FBLoginPopup* login = fBLoginPopup.Get()) login->Hide();
    OnClickEvent.Invoke();
}
