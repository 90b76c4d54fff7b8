// The game-over screen: the run's completion, score and best score; a new best is
// uploaded to the leaderboard 0.1 s after the screen comes up, a top-ten rank is
// celebrated, and a top-ten player who is not logged in is asked to log in before the
// next game. The component sits on the object its _uiElementGroup shows and hides.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Sequence.h"

class FBLoginPopup;
class FacebookManager;
class GameObject;
class Label;
class ParticleSystem;
class ScoreSystem;
class SessionScoreManager;
class SoundManager;
class UIElementGroup;
class VibrationManager;

class GameOverPopup : public Component {
public:
    static constexpr float UPLOAD_DELAY = 0.1f;  // game time
    static constexpr const char* COMPLETED_FORMAT = "{0}% COMPLETED";
    static constexpr const char* RATING_FORMAT = "Congratulations! You win the top {0} in the global list!";
    static constexpr const char* LOGIN_FORMAT =
        "You win the <color=#FB1A1A><b>Top {0}</b></color>, but if you don\u2019t login, you can not enter the "
        "Players Top 10 list. Login or not?";

    // Scene references; any may be none.
    Ref<ScoreSystem> scoreSystem;
    Ref<SessionScoreManager> _sessionScoreManager;
    Ref<SoundManager> _soundManager;
    Ref<VibrationManager> _vibrationManager;
    Ref<Label> _completedPercente, _currentScore, _bestScore;
    Ref<GameObject> _regularBestScoreIcon, _newBestScoreIcon;
    Ref<GameObject> _levelScoreGuide, scoreGuideText;
    Ref<ParticleSystem> _explosion;
    Ref<UIElementGroup> _uiElementGroup, menuButtons;
    Ref<Label> ratingText;
    Ref<FBLoginPopup> fBLoginPopup;

    Event<> OnClickEvent;  // the player wants the next game
    int ratingStringText = -1;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void Show();
    void Hide();
    void OnClick();  // the screen's continue control (bound in the scene)
    void HideFBLoginPopup();
    void ShowScore();
    void UpdateIcon();
    void ShowLevelScoreText(bool isShow);
    void HideExplosion();
    void DelayUpLoadScore();
    void OnScoreUploaded(bool isSuccess, const std::string& text);
    void OnLoginSuccess();

private:
    void UnsubscribeLogin();
    void ReleaseBackKey();

    EventHandle _loginHandle, _uploadHandle;
    EventHandle _backKeyHandle;  // the back key declines the login dialog while it is up
    Ref<FacebookManager> _loginSource;  // the manager _loginHandle belongs to
    SequenceHandle _uploadDelay;
};
