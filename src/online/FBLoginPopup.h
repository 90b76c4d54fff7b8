// The invitation to log in that the game-over screen shows to a top-ten player who is
// not logged in: the congratulation text handed in, a login control, and a decline
// control the scene binds to the game-over screen's HideFBLoginPopup.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Object.h"

class Label;

class FBLoginPopup : public Component {
public:
    Ref<Label> ratingText;  // scene

    // Sends "fb_dialog_show", puts text into ratingText and shows the popup.
    void Show(const std::string& text);
    // Hides the popup; the player is no longer held as a top-ten player.
    void Hide();
    // The popup's login control: "fb_dialog_login_click", then the manager's login.
    void CallFBLogin();
};
