// Short notices over the game (the login's results), through the platform's toast.
// One class-wide instance, no state.
#pragma once

#include <string>

class ToastUtil {
public:
    static ToastUtil& Instance();
    void showToast(const std::string& text);
};
