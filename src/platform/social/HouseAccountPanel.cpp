/*
 * Shows the logged-in name and lets the player ask for a code for another device. Open builds the
 * card on first use in a scene and afterwards refills and shows the same one. A press on the code
 * button goes out through onNewCode, and the caller answers with ShowCode or ShowError, which also
 * end the busy state. While open, the panel holds the scene's key capture, which both Close and
 * OnDestroy give back.
 */
#include "platform/social/HouseAccountPanel.h"

#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/social/SocialCardKit.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"

namespace {

using Kit = SocialCardKit;

constexpr const char* NEW_CODE = "CODE FOR ANOTHER DEVICE";
constexpr const char* BUSY = "Please wait...";
constexpr const char* EXPLAIN = "On another device, choose \"I already have an account\" and enter your name and a code.";

}  // namespace

// The latest panel built, not owned. OnDestroy clears it, so Open and Showing can follow it to its
// scene.
HouseAccountPanel* HouseAccountPanel::_made = nullptr;

HouseAccountPanel& HouseAccountPanel::Open(Scene& scene, const std::string& name, Callbacks callbacks) {
    HouseAccountPanel* panel = _made && &_made->scene() == &scene ? _made : nullptr;
    if (!panel) {
        GameObject& go = scene.CreateGameObject(OBJECT_NAME);
        // Stays inactive until Build has set the pointers that the other methods use without
        // checking.
        go.SetActive(false);
        go.AddComponent<Canvas>().sortingOrder = SORTING_ORDER;
        panel = &go.AddComponent<HouseAccountPanel>();
        _made = panel;
        panel->Build();
        go.SetActive(true);
    }
    // Reopening replaces the callbacks of the earlier caller, even if the panel is still showing.
    panel->_callbacks = std::move(callbacks);
    panel->_name->SetText(name);
    panel->_message->SetText(EXPLAIN);
    panel->SetBusy(false);
    panel->_root->SetActive(true);
    panel->_open = true;
    scene.input.CaptureKeys(panel);
    return *panel;
}

HouseAccountPanel* HouseAccountPanel::Showing(Scene& scene) {
    return _made && &_made->scene() == &scene && _made->isOpen() ? _made : nullptr;
}

// Leaves the root hidden; Open shows it once name and message are filled in.
void HouseAccountPanel::Build() {
    Scene& s = scene();
    _root = &Kit::Box(s, transform(), "Scrim", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Kit::Fill(*_root, Kit::SCRIM, 0.0f, true);
    GameObject& cardObject =
        Kit::Box(s, _root->transform(), "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {920, 1000});
    Kit::Fill(cardObject, Kit::CARD, 56.0f, true);
    Transform& card = cardObject.transform();
    Kit::Text(s, card, "Title", 390, 90, 44, Kit::MUTED).SetText("Logged in as");
    _name = &Kit::Text(s, card, "Name", 300, 110, 72, Kit::INK);
    _message = &Kit::Text(s, card, "Message", 60, 300, 44, Kit::INK);
    // Also fills in _codeCaption, which the next line and SetBusy rely on.
    _codeButton = &Kit::PillButton(s, card, "NewCode", {0, -230}, {760, 130}, NEW_CODE, Kit::GREEN, &_codeCaption);
    _codeCaption->fontSize = 42.0f;
    _codeButton->onClick.Subscribe([this] { RequestCode(); });
    Kit::PillButton(s, card, "Close", {0, -390}, {620, 120}, "CLOSE", Kit::MUTED).onClick.Subscribe([this] {
        CloseByPlayer();
    });
    _root->SetActive(false);
}

bool HouseAccountPanel::isOpen() const { return _open; }
const std::string& HouseAccountPanel::messageText() const { return _message->text(); }
const std::string& HouseAccountPanel::nameText() const { return _name->text(); }

void HouseAccountPanel::SetBusy(bool busy) {
    _busy = busy;
    _codeButton->interactable = !busy;
    _codeCaption->SetText(busy ? BUSY : NEW_CODE);
}

// Goes busy before the callback, so that an answer given inside it can clear the state again.
// Further presses are ignored until then.
void HouseAccountPanel::RequestCode() {
    if (!isOpen() || _busy) return;
    SetBusy(true);
    if (_callbacks.onNewCode) _callbacks.onNewCode();
}

// An answer that arrives after the panel was closed is dropped, so the code does not land in a
// hidden label.
void HouseAccountPanel::ShowCode(const std::string& code) {
    if (!isOpen()) return;
    SetBusy(false);
    _message->SetText("Your code for another device: " + code + "\n\nAn earlier code no longer works.");
}

void HouseAccountPanel::ShowError(const std::string& message) {
    if (!isOpen()) return;
    SetBusy(false);
    _message->SetText(message);
}

// Closes without calling onClose, which only CloseByPlayer reports. Repeated calls do nothing.
void HouseAccountPanel::Close() {
    if (!_open) return;
    _callbacks = {};
    _busy = false;
    _message->SetText("");  // the code is not kept in the tree
    _root->SetActive(false);
    _open = false;
    scene().input.ReleaseKeys(this);
}

void HouseAccountPanel::CloseByPlayer() {
    if (!isOpen()) return;
    // Taken out first because Close empties _callbacks. onClose runs last, so it may open the
    // panel again without that being undone here.
    Callbacks done = std::move(_callbacks);
    Close();
    if (done.onClose) done.onClose();
}

void HouseAccountPanel::Update() {
    // Reads the key as captured input, which Open claimed for this panel.
    if (isOpen() && scene().input.GetCapturedKeyDown(KeyCode::Escape)) CloseByPlayer();
}

void HouseAccountPanel::OnDestroy() {
    if (isOpen()) scene().input.ReleaseKeys(this);
    // A panel built later for another scene may have taken over the pointer, and that one must
    // stay.
    if (_made == this) _made = nullptr;
}
