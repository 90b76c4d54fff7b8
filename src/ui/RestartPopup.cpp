#include "ui/RestartPopup.h"

#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/ui/Button.h"

void RestartPopup::Start() {
    if (Button* b = tapArea.Get()) _clickHandle = b->onClick.Subscribe([this] { onTap.Invoke(); });
}

// The key is read after every Update of the frame, so the head controller, which
// takes the same key as a tap once the run is on, does not count it twice.
void RestartPopup::LateUpdate() {
    if (scene().input.GetKeyDown(KeyCode::A)) onTap.Invoke();
}

void RestartPopup::OnDestroy() {
    if (Button* b = tapArea.Get()) b->onClick.Unsubscribe(_clickHandle);
}

void RestartPopup::Show() { gameObject().SetActive(true); }

void RestartPopup::Hide() { gameObject().SetActive(false); }
