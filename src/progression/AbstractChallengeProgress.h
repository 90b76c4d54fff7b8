// Base of the three challenge components on a skin-shop entry: unlocks the entry's skin
// when its counter reaches the goal or enough rewarded videos were watched for it,
// selects it on a tap, and announces selections and unlocks through the two class-wide
// lists. Talks to ChallengeManager, the two challenge popups, UnlockSkinByAd and the
// selection frame.
//
// How to build a shop entry:
//   cell                       any object, one per entry, under the shop panel
//     "SelectorPlaceholder"    where the selection frame sits while this skin is chosen
//     "<id>"                   the entry: its name is the skin's id ("1" is the default)
//       ChallengeItemComponent   the skin record
//       UiImage                  the icon (white when unlocked, grey while locked)
//       Button                   onClick -> OnRequestChallengeProgress
//       one of PlayedGamesChallengeProgress, CompletedLevelsChallengeProgress,
//         SessionScoreBasedChallenge (set its sessionScoreManager), with
//         _challengeProgressPopup, _challengeCompletedPopup, _unlockSkinByAd,
//         _selectedSkinImage and _newSkinMark (a child, inactive) set
// The shop panel must be active at scene load so that every entry starts; SkinsPopup
// hides it after its first frame. The object tagged "GameManager" carries the
// ChallengeManager. Every reference may be none.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "progression/ChallengeItem.h"

class ChallengeCompletedPopup;
class ChallengeManager;
class ChallengeProgressPopup;
class GameObject;
class SkinSelectorAnimation;
class Transform;
class UiImage;
class UnlockSkinByAd;

class AbstractChallengeProgress : public Component {
public:
    static constexpr const char* SELECTED_SKIN_KEY = "selectedSkin";
    static constexpr const char* NEW_SKIN_AVAILABLE_KEY = "newSkinAvailable";
    static constexpr const char* DEFAULT_SKIN_NAME = "1";

    // The selected skin, also at start-up, and a skin unlocked by its challenge. Shared
    // by every entry; listeners subscribe with Listen so they leave when they go.
    static Event<const ChallengeItem&> OnSelectSkin;
    static Event<const ChallengeItem&> OnItemUnlocked;

    // The record of the entry's ChallengeItemComponent, taken on the first frame; it
    // lives on the same object, so it lasts as long as this component. Null before.
    ChallengeItem* challengeItem = nullptr;

    // Scene references.
    Ref<ChallengeManager> _challengeManager;  // none: the one on the object tagged "GameManager"
    Ref<ChallengeProgressPopup> _challengeProgressPopup;
    Ref<ChallengeCompletedPopup> _challengeCompletedPopup;
    Ref<UnlockSkinByAd> _unlockSkinByAd;
    Ref<SkinSelectorAnimation> _selectedSkinImage;
    Ref<GameObject> _newSkinMark;
    Ref<UiImage> _icon;                    // none: the image on this object
    Ref<Transform> _selectorPlaceholder;  // none: the parent's child "SelectorPlaceholder"

    void Start() override;

    // Bound to a tap on the entry: selects an unlocked skin, shows a locked one's progress.
    void OnRequestChallengeProgress();
    // The counter's handler.
    void UpdateChallengeProgress(int progress);
    // The "Selected" key is absent.
    bool IsNewSkin() const;
    bool IsUnlocked() const;  // the unlock key is present
    void SelectNewSkin(bool isFromInit);
    void UnlockItem();
    void UnlockItemWithoutAnimations();
    // One more rewarded video watched for this skin; unlocks it at watchAdCounter.
    void WatchSingleAd();
    int GetRemainingAdToWatchCount() const;
    void ShowSkinProgress();
    void InitializeSelectedSkin();
    void DispatchSelectNewSkin();

    // The entry's id, from its object name; 0 (logged) when the name is not a number.
    int id() const { return _id; }
    const std::string& uniqueChallengeName() const { return _uniqueChallengeName; }
    const std::string& uniqueAdCounter() const { return _uniqueAdCounter; }

protected:
    virtual void InitializeChallengeProgress() = 0;
    virtual void RegisterListeners() = 0;
    virtual std::string GetChallengeName() const = 0;

    ChallengeManager* challengeManager() const;

private:
    void SetIconColor(bool unlocked);
    void SetNewSkinMark(bool visible);

    std::string _uniqueChallengeName;
    std::string _uniqueAdCounter;
    std::string _selectedKey;
    int _id = 0;
};
