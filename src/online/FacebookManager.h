// Social login. For now the least of it: nobody is ever logged in, and LoginSuccess is
// the event a later login raises. Reached through `instance` (none before creation).
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"

class FacebookManager : public Component {
public:
    static FacebookManager* instance;

    Event<> LoginSuccess;

    bool IsLoggedIn() const { return _isLoggedIn; }

    void Awake() override;
    void OnDestroy() override;

private:
    bool _isLoggedIn = false;
};
