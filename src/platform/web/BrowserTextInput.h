// Typing in a browser: a canvas raises no on-screen keyboard, so while a text field has
// focus a hidden text box of the page holds the focus instead. What it receives (typed
// keys, a phone keyboard's words and corrections, a paste) goes to the scene's input as
// text and editing keys; SDL's own text events stay off, so nothing arrives twice.
#pragma once

class Input;

class BrowserTextInput {
public:
    // Focuses the hidden box (made on first use) and sends what it gets to input, which
    // must stay alive until Hide.
    static void Show(Input& input);
    static void Hide();
};
