// The account page of HouseSocialLogin (ShowAccount): the logged-in name, a button that
// asks the identity service for a fresh code to log another device in, the code once it
// comes, and CLOSE. HouseSocialLogin sends the request and answers with ShowCode or
// ShowError. Made on an object "HouseAccountPanel" in the scene at the first Open;
// swallows taps and takes the keys while up (Escape closes).
#pragma once

#include <functional>
#include <string>

#include "platform/Component.h"

class Button;
class GameObject;
class Label;
class Scene;

class HouseAccountPanel : public Component {
public:
    static constexpr const char* OBJECT_NAME = "HouseAccountPanel";
    static constexpr int SORTING_ORDER = 1100;

    struct Callbacks {
        std::function<void()> onNewCode;  // the panel is busy until ShowCode or ShowError
        std::function<void()> onClose;    // CLOSE or the back key; the panel is closed
    };

    static HouseAccountPanel& Open(Scene& scene, const std::string& name, Callbacks callbacks);
    static HouseAccountPanel* Showing(Scene& scene);

    void ShowCode(const std::string& code);
    void ShowError(const std::string& message);
    // Takes the panel down without calling anything back.
    void Close();

    // What the buttons do, for the bot and tests as well.
    void RequestCode();
    void CloseByPlayer();

    bool isOpen() const;
    bool busy() const { return _busy; }
    const std::string& messageText() const;
    const std::string& nameText() const;

    void Update() override;
    void OnDestroy() override;

private:
    static HouseAccountPanel* _made;
    void Build();
    void SetBusy(bool busy);

    Callbacks _callbacks;
    bool _busy = false;
    GameObject* _root = nullptr;
    bool _open = false;  // not read from _root: on unload the children go first
    Label* _name = nullptr;
    Label* _message = nullptr;
    Button* _codeButton = nullptr;
    Label* _codeCaption = nullptr;
};
