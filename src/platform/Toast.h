// A short message over the game that fades by itself, like a phone's toast: the login's
// "login failed" and the like. Main thread; shown in Scene::Current() (logged without one).
#pragma once

#include <string>

class Toast {
public:
    static constexpr float SHOW_SECONDS = 2.0f;  // unscaled
    // Replaces a toast still up.
    static void Show(const std::string& text);
    // The text up now; empty when none. For tests and the run report.
    static std::string Current();
};
