// The one-time tutorial hints, reached through `instance`. For now it keeps the hint
// flags and the finished state of the camera hint; showing the hints comes with the
// tutorial itself.
#pragma once

#include "platform/Component.h"

class GameObject;
class CollectibleBusrt;

class GuideManager : public Component {
public:
    static GuideManager* instance;

    // A hint is up and the next tap only dismisses it.
    bool IsBlockGuideShow = false;
    bool IsRedLineGuideShow = false;
    bool IsEatGuideShow = false;

    void Awake() override;
    void OnDestroy() override;

    void ShowBlockGuide(bool show);
    void ShowWarningText(bool show);
    void ShowEatBallText(bool show);
    // A collectible was eaten; burst is the ball it burst into (may be null).
    void OnCollectibleHit(CollectibleBusrt* burst);
    // A block was hit (the first hit shows the block hint).
    void OnBlockHit(GameObject& block, bool isLeft);
    // The camera-edge warning marker came up.
    void OnShowWarning(GameObject& warning);
    // The camera-edge hint has been shown once on this installation.
    bool IsCameraOutViewGuideFinish() const;

    static constexpr const char* CAMERA_OUT_VIEW_GUIDE_KEY = "camera_out_view_guide";
};
