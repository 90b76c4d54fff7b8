// The five one-time hints, reached through `instance` from its creation on. Three come
// up in play at the first block hit, the first eaten collectible and the first
// camera-edge warning: they freeze the game (time scale 0) until the head controller's
// next tap dismisses them through the Is...Show flags and the Show... operations. Two
// need no pause: the login hint in the menu and the level-score hint on the game-over
// screen. Each hint's settings key is written the moment it is shown, so it comes up
// once per installation. Every hint object is set in the scene and may be none: a
// missing visual is skipped, the hint's state and the pause still follow the rules.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class Camera;
class CollectibleBusrt;
class GameObject;
class Label;
class UiImage;

class GuideManager : public Component {
public:
    static GuideManager* instance;

    static constexpr const char* KEY_FB_LOGIN_GUIDE = "fb_login_guide";
    static constexpr const char* KEY_EAT_BALL_GUIDE = "eat_ball_guide";
    static constexpr const char* KEY_HIT_BLOCK_GUIDE = "hit_block_guide";
    static constexpr const char* KEY_CAMERA_OUT_VIEW_GUIDE = "camera_out_view_guide";
    static constexpr const char* KEY_LEVEL_SCORE_GUIDE = "level_score_guide";

    // Scene references; any may be none.
    Ref<GameObject> fbGuide;       // the login hint in its normal place
    Ref<GameObject> fbRightGuide;  // the same hint moved aside while a banner ad is up
    Ref<GameObject> fbBtn;         // the login button: its UiAnimator and its scale
    Ref<GameObject> blockText;
    Ref<Label> socreText;          // the hit block's number inside blockText
    Ref<UiImage> blockLight;
    Ref<GameObject> eatText;
    Ref<UiImage> eatLight;
    Ref<GameObject> redLineGuide;
    Ref<GameObject> line;
    Ref<UiImage> background;       // dims the game behind the three in-play hints
    Ref<Camera> mainCamera;        // none: Camera::main

    // The in-play hint that is up; the next tap only dismisses it.
    bool IsBlockGuideShow = false;
    bool IsEatGuideShow = false;
    bool IsRedLineGuideShow = false;

    void Awake() override;
    void OnDestroy() override;

    // Visibility of each in-play hint's objects (with the dimming layer); the flags are
    // the caller's. The dimming layer stays while another in-play hint is still up.
    void ShowBlockGuide(bool isShow);
    void ShowWarningText(bool isShow);
    void ShowEatBallText(bool isShow);

    // At every block hit; the first on this installation brings up the block hint.
    void OnBlockHit(GameObject& block, bool isLeft);
    // At every eaten collectible; burst is the ball it burst into (none: the hint comes
    // up without being placed).
    void OnCollectibleHit(CollectibleBusrt* burst);
    // Each time the camera-edge warning line comes up.
    void OnShowWarning(GameObject& warning);

    // The login hint: shown with the button's animation, or hidden with the button
    // settled at a quarter scale.
    void ShowFbGuide(bool isShow);
    // A banner ad is up: a login hint on screen moves to its second place.
    void MoveFBGuideText();
    // The game-over screen is up: both places hidden, the button left as it is.
    void HideFBGuideText();

    void PauseGame();

    // True only when the key holds exactly 1; setting writes 0 or 1.
    bool IsFBLoginGuideFinish() const;
    void SetFBLoginGuideFinish(bool finished);
    bool IsEatBallGuideFinish() const;
    void SetEatBallGuideFinish(bool finished);
    bool IsHitBlockGuideFinish() const;
    void SetHitBlockGuideFinish(bool finished);
    bool IsCameraOutViewGuideFinish() const;
    void SetCameraOutViewGuideFinish(bool finished);
    bool IsLevelScoreGuideFinish() const;
    void SetLevelScoreGuideFinish(bool finished);

private:
    bool GetFinish(const char* key) const;
    void SetFinish(const char* key, bool finished);
    // Screen pixels, origin bottom-left; false without a camera.
    bool ScreenPoint(const Vector3& world, Vector3& out) const;
    // Puts the object's pivot on a screen point (pixels, origin bottom-left).
    void PlaceAt(GameObject* object, float x, float y) const;
    void ShowBackground(bool isShow);
    bool AnyInPlayHintUp() const;

    bool _isFbGuideShown = false;
};
