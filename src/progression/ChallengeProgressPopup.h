// The popup a tap on a locked skin opens: icon, challenge text and progress (a slider and
// "3/10"), with the watch-a-video control UnlockSkinByAd on the same object. Closed by its
// button, the back key, or that control once the last video was watched.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "progression/ChallengeItem.h"

class Label;
class Slider;
class UIElementGroup;
class UiImage;

class ChallengeProgressPopup : public Component {
public:
    // Scene references; any may be none (no group: it opens and closes at once).
    Ref<UIElementGroup> _uiElementGroup;
    Ref<UiImage> _challengeIconImage;
    Ref<Label> _challengeDescription;
    Ref<Slider> _challengeProgress;
    Ref<Label> _challengeProgressText;

    void InitializePopup(const ChallengeItem& item);
    void Show();
    // Bound to the close button; on the back-key stack while the popup is up.
    void OnCloseChallengeProgressPopup();

    void OnDestroy() override;

private:
    void OnHideFinish();

    EventHandle _hideFinishHandle, _backKeyHandle;
};
