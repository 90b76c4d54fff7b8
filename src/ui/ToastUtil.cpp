/*
 * Forwards each notice to the platform's toast through one lazily built instance.
 */
#include "ui/ToastUtil.h"

#include "platform/Toast.h"

ToastUtil& ToastUtil::Instance() {
    static ToastUtil instance;
    return instance;
}

void ToastUtil::showToast(const std::string& text) { Toast::Show(text); }
