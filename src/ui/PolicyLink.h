// The menu's INFO button: opens the privacy-policy page (a build setting) in the system
// browser, through UrlOpener.
#pragma once

#include <string>

#include "platform/Component.h"

class PolicyLink : public Component {
public:
    std::string policyPageURL;  // scene: the build's privacy-policy address

    void OpenLink();
};
