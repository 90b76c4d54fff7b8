// The skin shop panel: pauses the game while open (menu button in, close button or back
// key out) and queues the skins challenges unlock in a run, announced one by one through
// the completion popup when ResetPlayer starts the next game.
#pragma once

#include <deque>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "progression/ChallengeItem.h"

class ChallengeCompletedPopup;
class GameObject;
class MenuConfig;
class SkinSelectorAnimation;
class UIElementGroup;

class SkinsPopup : public Component {
public:
    // Scene references; any may be none (no group: it opens and closes at once).
    Ref<UIElementGroup> _uiElementGroup;
    Ref<MenuConfig> _menuConfig;
    Ref<ChallengeCompletedPopup> _challengeCompletedPopup;
    Ref<SkinSelectorAnimation> _skinSelector;
    // The panel shown and hidden; none: this component's object. Active at scene load.
    Ref<GameObject> panel;

    bool disabledAfterStart = false;

    // Bound to the menu's shop button.
    void OnShowPopup();
    // Bound to the close button; on the back-key stack while the shop is open.
    void OnHidePopup();
    // The oldest skin unlocked since, in the completion popup; none left: time scale 1.
    void ShowAvailableNewSkin();
    void AddToSkinsPopupQueue(const ChallengeItem& item);
    // The panel's first frame, once every entry has started.
    void InitializeSkins();

    const std::deque<ChallengeItem>& unlockedSkins() const { return _unlockedSkins; }

    void Update() override;
    void OnDestroy() override;

private:
    GameObject& Panel();
    void OnShowFinish();
    void OnHideFinish();

    std::deque<ChallengeItem> _unlockedSkins;
    EventHandle _showFinishHandle, _hideFinishHandle, _backKeyHandle;
};
