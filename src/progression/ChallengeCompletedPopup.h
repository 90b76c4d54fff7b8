// The popup that announces an unlocked skin (its icon and challenge text) and freezes the
// game while it is up. Shown for a skin unlocked by videos at once, and by SkinsPopup for
// each skin queued in a run; its OK button (or the back key) asks the shop for the next.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "progression/ChallengeItem.h"

class Label;
class PlayerController;
class SkinsPopup;
class UIElementGroup;
class UiImage;

class ChallengeCompletedPopup : public Component {
public:
    // Scene references; any may be none (no group: it opens and closes at once).
    Ref<UiImage> _challengeIconImage;
    Ref<Label> _challengeDescription;
    Ref<SkinsPopup> _skinsPopup;
    Ref<UIElementGroup> _uiElementGroup;
    Ref<PlayerController> playerController;

    void InitializePopup(const ChallengeItem& item);
    void Show();
    // Bound to its button; on the back-key stack while the popup is up.
    void OnOkButtonClick();

    void OnDestroy() override;

private:
    void OnShowFinish();
    void OnHideFinish();

    EventHandle _showFinishHandle, _hideFinishHandle, _backKeyHandle;
};
