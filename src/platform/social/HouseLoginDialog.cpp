/*
 * Drives the login card from one mode value: SetMode decides from it what is visible, what can be
 * pressed and what the captions say. Submit checks the fields, goes to Busy and hands the input to
 * a callback; the owner's later ShowError or ShowCode leaves Busy again, and Close takes the card
 * down. The last dialog made is remembered in a static pointer and used again while its scene is
 * the one asked for. Close empties the callbacks, so a button that closes the card and then
 * reports moves them out first.
 */
#include "platform/social/HouseLoginDialog.h"

#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/social/SocialCardKit.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace {

using Kit = SocialCardKit;

constexpr const char* TITLE_REGISTER = "Pick your name";
constexpr const char* TITLE_LOGIN = "Log in with a code";
constexpr const char* HINT_REGISTER = "Other players see it on the leaderboard.";
constexpr const char* HINT_LOGIN = "Your name and the code your other device shows.";
constexpr const char* SWITCH_TO_LOGIN = "I already have an account";
constexpr const char* SWITCH_TO_REGISTER = "Make a new account";
constexpr const char* BUSY = "Please wait...";

}  // namespace

// Does not own the dialog; OnDestroy sets it back to null.
HouseLoginDialog* HouseLoginDialog::_made = nullptr;

HouseLoginDialog& HouseLoginDialog::Open(Scene& scene, Callbacks callbacks) {
    // A dialog that belongs to another scene is not reused: a new one is made and takes over the
    // pointer.
    HouseLoginDialog* dialog = _made && &_made->scene() == &scene ? _made : nullptr;
    if (!dialog) {
        GameObject& go = scene.CreateGameObject(OBJECT_NAME);
        // Inactive while the canvas is set up: its sorting order is read when it is enabled.
        go.SetActive(false);
        go.AddComponent<Canvas>().sortingOrder = SORTING_ORDER;
        dialog = &go.AddComponent<HouseLoginDialog>();
        _made = dialog;
        dialog->Build();
        go.SetActive(true);
    }
    // Opening a dialog that is already up replaces its callbacks without calling the old ones.
    dialog->_callbacks = std::move(callbacks);
    dialog->_name->SetText("");
    dialog->_code->SetText("");
    dialog->SetError("");
    dialog->_root->SetActive(true);
    dialog->_open = true;
    // Resets _formMode as well, so a dialog last closed in Login or Code starts again as the
    // register form.
    dialog->SetMode(Mode::Register);
    dialog->_name->Focus();
    // Paired with ReleaseKeys in Close, or in OnDestroy when the dialog goes while still open.
    scene.input.CaptureKeys(dialog);
    return *dialog;
}

HouseLoginDialog* HouseLoginDialog::Showing(Scene& scene) {
    return _made && &_made->scene() == &scene && _made->isOpen() ? _made : nullptr;
}

// Trims spaces, then decodes one code point at a time, so the length is counted in characters and
// not bytes: " José " becomes "José", 5 bytes but 4 code points. trimmed is written only on
// success; on failure only message is.
bool HouseLoginDialog::CheckName(std::string_view name, std::string& trimmed, std::string& message) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::size_t count = 0;
    bool control = false;
    for (std::size_t at = 0; at < name.size(); ++count) {
        const std::size_t begin = at;
        const char32_t c = utf8::Next(name, at);
        // INVALID alone does not prove broken input: the bytes EF BF BD are the proper encoding of
        // U+FFFD, so a name that really holds that character passes.
        if (c == utf8::INVALID && name.substr(begin, at - begin) != "\xEF\xBF\xBD") {
            message = BAD_UTF8;
            return false;
        }
        // Only noted here, so that broken UTF-8 further on in the name still gets its own message
        // first.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) control = true;
    }
    if (control) {
        message = BAD_CONTROL;
        return false;
    }
    // Counted after trimming: a field of spaces gives 0 and " A " gives 1, both refused as too
    // short.
    if (count < MIN_NAME_LENGTH || count > MAX_NAME_LENGTH) {
        message = BAD_LENGTH;
        return false;
    }
    trimmed.assign(name);
    message.clear();
    return true;
}

void HouseLoginDialog::Build() {
    Scene& s = scene();
    // Full screen: the scrim swallows every tap that the card does not take.
    _root = &Kit::Box(s, transform(), "Scrim", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Kit::Fill(*_root, Kit::SCRIM, 0.0f, true);
    GameObject& cardObject =
        Kit::Box(s, _root->transform(), "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {920, 1180});
    Kit::Fill(cardObject, Kit::CARD, 56.0f, true);
    Transform& card = cardObject.transform();

    _title = &Kit::Text(s, card, "Title", 470, 100, 68, Kit::INK);
    _hint = &Kit::Text(s, card, "Hint", 370, 100, 38, Kit::MUTED);
    _name = &Kit::Field(s, card, "NameField", 220, "Your name", MAX_NAME_LENGTH);
    _code = &Kit::Field(s, card, "CodeField", 60, "XXXX-XXXX", MAX_CODE_LENGTH);
    _error = &Kit::Text(s, card, "Error", -90, 130, 40, Kit::RED);
    _message = &Kit::Text(s, card, "Message", 120, 300, 54, Kit::INK);

    // The same button is OK on the code screen; its caption label is kept so that SetMode can
    // change the text.
    _submit = &Kit::PillButton(s, card, "Submit", {0, -250}, {620, 130}, "LOG IN", Kit::GREEN, &_submitCaption);
    _submit->onClick.Subscribe([this] { Submit(); });
    _cancel = &Kit::PillButton(s, card, "Cancel", {0, -400}, {620, 120}, "CANCEL", Kit::MUTED);
    _cancel->onClick.Subscribe([this] { Cancel(); });
    _switch = &Kit::PillButton(s, card, "Switch", {0, -525}, {700, 90}, SWITCH_TO_LOGIN, Kit::CARD, &_switchCaption);
    _switchCaption->color = Kit::BLUE;
    _switchCaption->fontSize = 40.0f;
    _switch->onClick.Subscribe([this] { SwitchMode(); });

    // Dimmed while a request is out, so they do not look pressable.
    _cancelGroup = &_cancel->gameObject().AddComponent<CanvasGroup>();
    _switchGroup = &_switch->gameObject().AddComponent<CanvasGroup>();

    // Enter in the name field sends the register form, but in Login it moves on to the code, which
    // is still needed.
    _name->onSubmit.Subscribe([this](const std::string&) {
        if (_mode == Mode::Login) {
            _code->Focus();
        } else {
            Submit();
        }
    });
    _name->onTab.Subscribe([this] {
        if (_mode == Mode::Login) _code->Focus();
    });
    _code->onSubmit.Subscribe([this](const std::string&) { Submit(); });
    _code->onTab.Subscribe([this] { _name->Focus(); });
    _root->SetActive(false);
}

bool HouseLoginDialog::isOpen() const { return _open; }

const std::string& HouseLoginDialog::messageText() const { return _message->text(); }

void HouseLoginDialog::SetError(const std::string& message) {
    _errorText = message;
    _error->SetText(message);
}

void HouseLoginDialog::SetMode(Mode mode) {
    _mode = mode;
    // Busy and Code leave _formMode alone; it is how ShowError finds the form that sent the
    // request.
    if (mode == Mode::Register || mode == Mode::Login) _formMode = mode;
    // Busy counts as a form too, so the card keeps its fields on screen while the request is out.
    const bool form = mode != Mode::Code;
    const bool login = _formMode == Mode::Login;
    _title->gameObject().SetActive(form);
    _hint->gameObject().SetActive(form);
    _name->gameObject().SetActive(form);
    // Goes by _formMode rather than mode: a login that is Busy still shows its code field.
    _code->gameObject().SetActive(form && login);
    _error->gameObject().SetActive(form);
    _cancel->gameObject().SetActive(form);
    _switch->gameObject().SetActive(form);
    _message->gameObject().SetActive(!form);
    if (form) {
        _title->SetText(login ? TITLE_LOGIN : TITLE_REGISTER);
        _hint->SetText(login ? HINT_LOGIN : HINT_REGISTER);
        _switchCaption->SetText(login ? SWITCH_TO_REGISTER : SWITCH_TO_LOGIN);
    }
    const bool busy = mode == Mode::Busy;
    _submit->interactable = !busy;
    _cancel->interactable = !busy;
    _switch->interactable = !busy;
    _name->interactable = !busy;
    _code->interactable = !busy;
    _cancelGroup->alpha = _switchGroup->alpha = busy ? 0.4f : 1.0f;
    _submitCaption->SetText(busy ? BUSY : mode == Mode::Code ? "OK" : "LOG IN");
    if (busy) {
        _name->Unfocus();
        _code->Unfocus();
    }
}

// Also reached by Enter in a field and by Cancel on the code screen, so the mode is checked here
// and not by the callers.
void HouseLoginDialog::Submit() {
    if (!isOpen()) return;
    if (_mode == Mode::Code) {
        // Close empties _callbacks, so they are moved out first. The call comes last, which lets
        // it open the dialog again.
        Callbacks done = std::move(_callbacks);
        Close();
        if (done.onDone) done.onDone();
        return;
    }
    // A second Enter while the request is out must not send it twice.
    if (_mode == Mode::Busy) return;
    std::string name, message;
    if (!CheckName(_name->text(), name, message)) {
        SetError(message);
        _name->Focus();
        return;
    }
    if (_mode == Mode::Login) {
        // Spaces and hyphens alone count as no code: " - " is refused here, while "ab" goes on to
        // the owner as typed.
        if (_code->text().find_first_not_of(" -") == std::string::npos) {
            SetError(NO_CODE);
            _code->Focus();
            return;
        }
        const std::string code = _code->text();
        SetError("");
        // Busy is set before the callback, so an answer given from inside the call is not
        // overwritten by it.
        SetMode(Mode::Busy);
        if (_callbacks.onLogin) _callbacks.onLogin(name, code);
        return;
    }
    SetError("");
    SetMode(Mode::Busy);
    if (_callbacks.onRegister) _callbacks.onRegister(name);
}

void HouseLoginDialog::Cancel() {
    if (!isOpen() || _mode == Mode::Busy) return;
    if (_mode == Mode::Code) {
        // The account exists by now: leaving the code screen is its OK.
        Submit();
        return;
    }
    Callbacks done = std::move(_callbacks);
    Close();
    if (done.onCancel) done.onCancel();
}

// Does nothing in Busy or Code. The typed name stays in its field, so it carries over to the other
// form.
void HouseLoginDialog::SwitchMode() {
    if (_mode != Mode::Register && _mode != Mode::Login) return;
    SetError("");
    SetMode(_mode == Mode::Register ? Mode::Login : Mode::Register);
    _name->Focus();
}

// A late answer to a closed dialog is ignored. SetMode comes first because it makes the fields
// usable again before the name gets the focus; what the player typed is kept.
void HouseLoginDialog::ShowError(const std::string& message) {
    if (!isOpen()) return;
    SetMode(_formMode);
    SetError(message);
    _name->Focus();
}

void HouseLoginDialog::ShowCode(const std::string& name, const std::string& code) {
    if (!isOpen()) return;
    _message->SetText("Welcome, " + name + "!\n\nYour code for another device: " + code);
    SetMode(Mode::Code);
}

// May be called twice: the second call returns at once, so the keys are released once per opening.
void HouseLoginDialog::Close() {
    if (!_open) return;
    _callbacks = {};
    _name->Unfocus();
    _code->Unfocus();
    // The code was shown once; it does not stay in the tree.
    _message->SetText("");
    _root->SetActive(false);
    _open = false;
    scene().input.ReleaseKeys(this);
}

void HouseLoginDialog::Update() {
    if (!isOpen()) return;
    Input& input = scene().input;
    // Goes through Cancel, so Escape does nothing in Busy and acts as OK on the code screen.
    if (input.GetCapturedKeyDown(KeyCode::Escape)) Cancel();
}

// Does not call Close, which would touch labels and fields that may already be gone on unload.
void HouseLoginDialog::OnDestroy() {
    if (isOpen()) scene().input.ReleaseKeys(this);
    // A dialog in a newer scene may have taken the pointer already; it must not be cleared then.
    if (_made == this) _made = nullptr;
}
