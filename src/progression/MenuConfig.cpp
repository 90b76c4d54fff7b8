/*
 * Keeps the badge in step with a counter in the settings store. AddNewSkin raises the number and
 * shows the mark at once, while CheckNewSkinAvailable rereads it and can also hide the mark; the
 * component holds no copy of the count.
 */
#include "progression/MenuConfig.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "progression/AbstractChallengeProgress.h"

void MenuConfig::Start() { CheckNewSkinAvailable(); }

void MenuConfig::CheckNewSkinAvailable() {
    if (GameObject* mark = _exclamationMark.Get()) mark->SetActive(IsNewSkinAvailable());
}

bool MenuConfig::IsNewSkinAvailable() {
    const ISettingsStore& store = scene().settings();
    return store.HasKey(AbstractChallengeProgress::NEW_SKIN_AVAILABLE_KEY) &&
           store.GetInt(AbstractChallengeProgress::NEW_SKIN_AVAILABLE_KEY, 0) > 0;
}

void MenuConfig::AddNewSkin() {
    ISettingsStore& store = scene().settings();
    // A missing key counts as 0, so the first unlock stores 1.
    store.SetInt(AbstractChallengeProgress::NEW_SKIN_AVAILABLE_KEY,
                 store.GetInt(AbstractChallengeProgress::NEW_SKIN_AVAILABLE_KEY, 0) + 1);
    if (GameObject* mark = _exclamationMark.Get()) mark->SetActive(true);
}
