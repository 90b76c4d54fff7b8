/*
 * Keeps one shop entry in step with its stored unlock state. Start builds the settings keys,
 * applies the default and first-launch rules, and lets only a still locked entry register for its
 * counter. Counter changes arrive in UpdateChallengeProgress and unlock through an event; watched
 * videos arrive in WatchSingleAd and unlock through the popup. Both routes write the same key, and
 * it is the key's presence, not its value, that means unlocked. A selection stores the id and then
 * tells the OnSelectSkin listeners.
 */
#include "progression/AbstractChallengeProgress.h"

#include <charconv>

#include "online/MainFuncEnv.h"
#include "online/StatisticsManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "platform/Transform.h"
#include "platform/ui/UiImage.h"
#include "progression/ChallengeCompletedPopup.h"
#include "progression/ChallengeItemComponent.h"
#include "progression/ChallengeManager.h"
#include "progression/ChallengeProgressPopup.h"
#include "progression/SkinSelectorAnimation.h"
#include "progression/UnlockSkinByAd.h"

Event<const ChallengeItem&> AbstractChallengeProgress::OnSelectSkin;
Event<const ChallengeItem&> AbstractChallengeProgress::OnItemUnlocked;

namespace {
const Color UNLOCKED_ICON_COLOR{1.0f, 1.0f, 1.0f, 1.0f};
const Color LOCKED_ICON_COLOR{0.5f, 0.5f, 0.5f, 1.0f};
}  // namespace

void AbstractChallengeProgress::Start() {
    if (auto* holder = gameObject().GetComponent<ChallengeItemComponent>()) {
        challengeItem = &holder->challengeItem;
    } else {
        Log::Error("%s: shop entry '%s' has no ChallengeItemComponent; it stays out of the shop",
                   GetChallengeName().c_str(), gameObject().name.c_str());
        // challengeItem stays null, and the tap, counter and video handlers test for that and do
        // nothing.
        return;
    }
    if (!_selectorPlaceholder) {
        if (Transform* parent = transform().parent()) _selectorPlaceholder = parent->Find("SelectorPlaceholder");
    }
    if (!_icon) _icon = gameObject().GetComponent<UiImage>();

    const std::string& name = gameObject().name;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), _id);
    // The whole name must be digits: "12a" parses as 12 but stops at the "a", so the id already
    // written is put back to 0.
    if (ec != std::errc() || end != name.data() + name.size()) {
        Log::Error("%s: shop entry '%s' is not named by a skin id; taken as 0", GetChallengeName().c_str(), name.c_str());
        _id = 0;
    }
    // For entry "3" the keys are the challenge name followed by "3Completed", "3Completedad" and
    // "3CompletedSelected". They identify saved progress, so renaming the object or the challenge
    // loses it.
    _uniqueChallengeName = GetChallengeName() + name + "Completed";
    _uniqueAdCounter = _uniqueChallengeName + "ad";
    _selectedKey = _uniqueChallengeName + "Selected";

    if (!_challengeManager) {
        if (GameObject* gm = scene().FindWithTag("GameManager")) _challengeManager = gm->GetComponent<ChallengeManager>();
    }

    ISettingsStore& store = scene().settings();
    // Written when the skin is won, watched for or chosen, perhaps in play.
    for (const std::string* key : {&_uniqueChallengeName, &_uniqueAdCounter, &_selectedKey}) store.Reserve(*key);
    if (challengeItem->isUnlockedByDefault && !store.HasKey(_uniqueChallengeName)) store.SetInt(_uniqueChallengeName, 1);

    InitializeChallengeProgress();
    // Must run before the unlock key is tested below: on a first launch it writes that key for the
    // default skin, which would otherwise turn grey and register as locked.
    InitializeSelectedSkin();

    if (store.HasKey(_uniqueChallengeName)) {
        // Unlocked but never selected, perhaps in an earlier session, so the mark comes back.
        if (IsNewSkin()) SetNewSkinMark(true);
        challengeItem->SetCompleted(true);
        SetIconColor(true);
    } else {
        SetIconColor(false);
        RegisterListeners();
    }
}

ChallengeManager* AbstractChallengeProgress::challengeManager() const {
    ChallengeManager* manager = _challengeManager.Get();
    if (!manager) Log::Error("%s: no ChallengeManager on the object tagged \"GameManager\"", GetChallengeName().c_str());
    return manager;
}

void AbstractChallengeProgress::OnRequestChallengeProgress() {
    if (!challengeItem) return;
    if (challengeItem->IsChallengeCompleted()) {
        SelectNewSkin(false);
        return;
    }
    // The video unlocker is given this entry before the popup opens, so it refers to the skin
    // being shown.
    if (UnlockSkinByAd* byAd = _unlockSkinByAd.Get()) byAd->SetCurrentChallengeProgress(*this);
    ShowSkinProgress();
}

void AbstractChallengeProgress::UpdateChallengeProgress(int progress) {
    if (!challengeItem) return;
    challengeItem->currentProgress(progress);
    // A completed challenge stays completed, so without the key test each later counter change
    // would unlock the skin again.
    if (challengeItem->IsChallengeCompleted() && !IsUnlocked()) UnlockItem();
}

bool AbstractChallengeProgress::IsNewSkin() const { return !scene().settings().HasKey(_selectedKey); }

bool AbstractChallengeProgress::IsUnlocked() const { return scene().settings().HasKey(_uniqueChallengeName); }

// isFromInit marks a selection restored at start-up, which is not reported as a click. The rest is
// the same for both: the frame moves here and the listeners are told.
void AbstractChallengeProgress::SelectNewSkin(bool isFromInit) {
    if (!challengeItem) return;
    if (!isFromInit) StatisticsManager::Instance().Send(MainFuncEnv::TYPE, MainFuncEnv::ACTION_CLICK_SWITCH_BALL);

    ISettingsStore& store = scene().settings();
    // The first selection ends the skin's new state. Writing the key makes this happen once, so
    // selecting it again does not lower the count a second time.
    if (IsNewSkin()) {
        SetNewSkinMark(false);
        // Not clamped: a skin unlocked by default never raised it, and may take it below 0.
        store.SetInt(NEW_SKIN_AVAILABLE_KEY, store.GetInt(NEW_SKIN_AVAILABLE_KEY, 0) - 1);
        store.SetInt(_selectedKey, 1);
    }
    if (SkinSelectorAnimation* frame = _selectedSkinImage.Get(); frame && _selectorPlaceholder) {
        frame->transform().SetParent(_selectorPlaceholder.Get(), false);
        frame->transform().localPosition = Vector3(0.0f);
    }
    // Stored before the listeners run, so one that reads the setting already finds this id.
    store.SetInt(SELECTED_SKIN_KEY, _id);
    DispatchSelectNewSkin();
}

void AbstractChallengeProgress::UnlockItem() {
    // With nobody to announce it to, the entry stays locked: the next counter change
    // tries again.
    if (!OnItemUnlocked.HasListeners() || !challengeItem) return;
    SetNewSkinMark(true);
    // The key is written before the event, so a listener that asks IsUnlocked gets true.
    scene().settings().SetInt(_uniqueChallengeName, 1);
    SetIconColor(true);
    OnItemUnlocked.Invoke(*challengeItem);
}

void AbstractChallengeProgress::UnlockItemWithoutAnimations() {
    if (!challengeItem) return;
    // The counter may be short of its goal here. Without this mark a tap would go on showing
    // progress instead of selecting the skin.
    challengeItem->SetCompleted(true);
    SetNewSkinMark(true);
    ISettingsStore& store = scene().settings();
    store.SetInt(_uniqueChallengeName, 1);
    SetIconColor(true);
    store.SetInt(NEW_SKIN_AVAILABLE_KEY, store.GetInt(NEW_SKIN_AVAILABLE_KEY, 0) + 1);
    if (ChallengeCompletedPopup* popup = _challengeCompletedPopup.Get()) {
        popup->InitializePopup(*challengeItem);
        popup->Show();
    }
}

void AbstractChallengeProgress::WatchSingleAd() {
    if (!challengeItem) return;
    ISettingsStore& store = scene().settings();
    const int watched = store.GetInt(_uniqueAdCounter, 0);
    // With a goal of 3 and 2 already stored, this video makes 3 and unlocks the skin. The new
    // count is stored either way, so the remaining count drops too.
    if (watched + 1 >= challengeItem->watchAdCounter) UnlockItemWithoutAnimations();
    store.SetInt(_uniqueAdCounter, watched + 1);
}

int AbstractChallengeProgress::GetRemainingAdToWatchCount() const {
    if (!challengeItem) return 0;
    const int remaining = challengeItem->watchAdCounter - scene().settings().GetInt(_uniqueAdCounter, 0);
    // Held at 0 when more videos are stored than needed: 3 - 4 gives 0, not -1.
    return remaining > 0 ? remaining : 0;
}

void AbstractChallengeProgress::ShowSkinProgress() {
    if (!challengeItem) return;
    if (ChallengeProgressPopup* popup = _challengeProgressPopup.Get()) {
        popup->InitializePopup(*challengeItem);
        popup->Show();
    }
}

void AbstractChallengeProgress::InitializeSelectedSkin() {
    ISettingsStore& store = scene().settings();
    if (store.HasKey(SELECTED_SKIN_KEY)) {
        // Every entry runs this, but only the one whose id matches selects itself; the others
        // leave the saved choice alone.
        if (store.GetInt(SELECTED_SKIN_KEY, 0) == _id) SelectNewSkin(true);
        return;
    }
    if (gameObject().name != DEFAULT_SKIN_NAME) return;
    // First launch: the default skin is unlocked, selected and not new.
    store.SetInt(_selectedKey, 1);
    SelectNewSkin(true);
    store.SetInt(SELECTED_SKIN_KEY, 1);
    store.SetInt(_uniqueChallengeName, 1);
}

void AbstractChallengeProgress::DispatchSelectNewSkin() {
    if (challengeItem) OnSelectSkin.Invoke(*challengeItem);
}

void AbstractChallengeProgress::SetIconColor(bool unlocked) {
    if (UiImage* icon = _icon.Get()) icon->color = unlocked ? UNLOCKED_ICON_COLOR : LOCKED_ICON_COLOR;
}

void AbstractChallengeProgress::SetNewSkinMark(bool visible) {
    if (GameObject* mark = _newSkinMark.Get()) mark->SetActive(visible);
}
