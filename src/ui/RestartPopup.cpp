#include "ui/RestartPopup.h"

#include <string_view>

#include "flow/SessionScoreManager.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "ui/UIElementGroup.h"

namespace {

void SetVisible(const Ref<GameObject>& object, bool visible) {
    if (GameObject* go = object.Get()) go->SetActive(visible);
}

}  // namespace

void RestartPopup::Start() {
    if (Button* b = tapArea.Get()) {
        Listen(b->onClick, [this] {
            if (_isShown) onTap.Invoke();
        });
    }
    // The start screen is up from the scene's first frame.
    Show();
}

// The key is read after every Update of the frame, so the head controller, which
// takes the same key as a tap once the run is on, does not count it twice.
void RestartPopup::LateUpdate() {
    if (_isShown && scene().input.GetKeyDown(KeyCode::A)) onTap.Invoke();
}

void RestartPopup::Show() {
    if (SessionScoreManager* scores = sessionScoreManager.Get()) {
        if (Label* label = bestScore.Get()) label->SetNumber(scores->SessionBestScore());
        const bool isNewBest = scores->IsNewBestScore();
        SetVisible(newBestScoreIcon, isNewBest);
        SetVisible(regularBestScoreIcon, !isNewBest);
    }
    _isShown = true;
    UIElementGroup* main = uiElementGroup.Get();
    UIElementGroup* menu = menuButtonsGroup.Get();
    if (main) main->Show();
    if (menu) menu->Show();
    // A bare overlay without animated groups is shown as it is.
    if (!main && !menu) gameObject().SetActive(true);
}

void RestartPopup::Hide() {
    _isShown = false;
    UIElementGroup* main = uiElementGroup.Get();
    UIElementGroup* menu = menuButtonsGroup.Get();
    if (main) main->Hide();
    if (menu) menu->Hide();
    if (!main && !menu) gameObject().SetActive(false);
}
