// The in-play unlock animation: for each skin a challenge unlocks, the icon, the trigger
// "Activate", the menu badge and the new-skin sound. Its object must be active at scene
// load: it subscribes on its first frame.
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
