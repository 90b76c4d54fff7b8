// The login dialog of HouseSocialLogin: a card over the game where the player picks a
// display name (a new account) or, in the second mode, gives the name and the code of
// an account made on another device. It only collects input and shows what it is told:
// HouseSocialLogin sends the requests and answers with ShowError, ShowCode or Close.
// Made on an object "HouseLoginDialog" in the scene at the first Open; swallows taps
// and takes the keys while up (Escape is Cancel).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Component.h"

class Button;
class CanvasGroup;
class GameObject;
class Label;
class Scene;
class TextField;

class HouseLoginDialog : public Component {
public:
    static constexpr const char* OBJECT_NAME = "HouseLoginDialog";
    static constexpr int SORTING_ORDER = 1100;  // over the game and the ad overlay
    static constexpr std::size_t MAX_NAME_LENGTH = 20;
    static constexpr std::size_t MIN_NAME_LENGTH = 2;
    static constexpr std::size_t MAX_CODE_LENGTH = 12;  // "XXXX-XXXX" with room for spaces

    static constexpr const char* BAD_LENGTH = "Names are 2 to 20 characters.";
    static constexpr const char* BAD_CONTROL = "Names cannot hold control characters.";
    static constexpr const char* BAD_UTF8 = "Names must be valid UTF-8.";
    static constexpr const char* NO_CODE = "Enter the code from your other device.";

    enum class Mode {
        Register,  // a new account: the name
        Login,     // an existing account: name and code
        Busy,      // a request is out; nothing can be pressed
        Code,      // after a register: the code for another device, once, with OK
    };

    struct Callbacks {
        std::function<void(const std::string& name)> onRegister;
        std::function<void(const std::string& name, const std::string& code)> onLogin;
        std::function<void()> onCancel;  // CANCEL or the back key; the dialog is closed
        std::function<void()> onDone;    // OK on the code screen; the dialog is closed
    };

    // Shows the dialog in Register mode with empty fields, made when missing.
    static HouseLoginDialog& Open(Scene& scene, Callbacks callbacks);
    // The dialog of the scene if it is up, else null.
    static HouseLoginDialog* Showing(Scene& scene);

    // The server's rules for display names, checked before anything is sent: trimmed of
    // leading and trailing spaces, valid UTF-8, no control characters (C0, DEL, C1, the
    // line and paragraph separators), 2 to 20 code points. False with the player's
    // message; trimmed is the name to send.
    static bool CheckName(std::string_view name, std::string& trimmed, std::string& message);

    // Back to the form that sent the request, with the message shown in the card.
    void ShowError(const std::string& message);
    // The code screen: "Your code for another device: XXXX-XXXX" and OK.
    void ShowCode(const std::string& name, const std::string& code);
    // Takes the dialog down without calling anything back.
    void Close();

    // What the buttons do, for the bot and tests as well.
    void Submit();      // LOG IN (Register, Login) or OK (Code)
    void Cancel();      // CANCEL; ignored while Busy (the request's answer is awaited)
    void SwitchMode();  // "I already have an account" / "Make a new account"

    bool isOpen() const;
    Mode mode() const { return _mode; }
    const std::string& errorText() const { return _errorText; }
    const std::string& messageText() const;  // the code screen's text
    TextField& nameField() { return *_name; }
    TextField& codeField() { return *_code; }

    void Update() override;
    void OnDestroy() override;

private:
    static HouseLoginDialog* _made;

    void Build();
    void SetMode(Mode mode);
    void SetError(const std::string& message);

    Callbacks _callbacks;
    Mode _mode = Mode::Register;
    Mode _formMode = Mode::Register;  // the form a Busy state returns to
    std::string _errorText;

    GameObject* _root = nullptr;
    bool _open = false;  // not read from _root: on unload the children go first
    Label* _title = nullptr;
    Label* _hint = nullptr;
    Label* _error = nullptr;
    Label* _message = nullptr;
    TextField* _name = nullptr;
    TextField* _code = nullptr;
    Button* _submit = nullptr;
    Label* _submitCaption = nullptr;
    Button* _cancel = nullptr;
    Button* _switch = nullptr;
    Label* _switchCaption = nullptr;
    CanvasGroup* _cancelGroup = nullptr;
    CanvasGroup* _switchGroup = nullptr;
};
