// The in-play unlock animation: on every skin a challenge unlocks it shows the skin's
// icon, fires the animation trigger "Activate", raises the menu badge and plays the
// new-skin sound. Its object must be active at scene load (it subscribes on its first
// frame).
#pragma once

#include "platform/Component.h"
#include "platform/Object.h"
#include "progression/ChallengeItem.h"

class MenuConfig;
class SoundManager;
class UiAnimator;
class UiImage;

class NewSkinAnimationController : public Component {
public:
    static constexpr const char* ACTIVATE_TRIGGER = "Activate";

    // Scene references; any may be none.
    Ref<UiImage> _skinIcon;
    Ref<MenuConfig> _menuConfig;
    Ref<SoundManager> _soundManager;
    Ref<UiAnimator> _animator;  // none: the one on this object, taken on the first frame

    void Start() override;
    void NewSkinUnlocked(const ChallengeItem& item);
};
