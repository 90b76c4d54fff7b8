// A one-line text box: shows its text (plain, never rich text) or a muted placeholder,
// and while focused a blinking caret at the end and the typed text from Input. A press
// on it focuses it, a press elsewhere unfocuses it. Login dialogs and other platform
// panels put one on an object with a RectTransform; they read text() and listen to
// onChanged and onSubmit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Event.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"
#include "platform/ui/Selectable.h"

class Label;

class TextField : public Selectable {
public:
    static constexpr float BLINK_SECONDS = 0.53f;  // caret on, then off; unscaled

    std::string placeholder;
    Color textColor = Color::White();
    Color placeholderColor{1.0f, 1.0f, 1.0f, 0.45f};
    float fontSize = 56.0f;
    // In code points; typed or pasted text past it is dropped.
    std::size_t maxLength = 64;

    Event<const std::string&> onChanged;  // the new text, after every edit that changed it
    Event<const std::string&> onSubmit;   // Enter while focused
    Event<> onTab;                        // Tab while focused (move to the next field)

    const std::string& text() const { return _text; }
    // Replaces the text, keeping only what typing could enter (see Append); no onChanged.
    void SetText(std::string_view text);
    // Adds typed text: invalid UTF-8, control characters (C0, DEL, C1) and the line and
    // paragraph separators are dropped, and nothing past maxLength enters. True when the
    // text changed.
    bool Append(std::string_view typed);
    // Removes the last whole code point; false when empty.
    bool Backspace();

    void Focus();
    void Unfocus();
    bool isFocused() const { return _focused; }
    // The label the field draws into (a child made in Awake).
    Label* label() const { return _label.Get(); }
    // Whether the caret is drawn this frame (for tests).
    bool caretVisible() const { return _focused && _caretOn; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPointerDown(Vector2 screenPoint) override;

private:
    void Refresh();

    std::string _text;
    std::string _shown;  // what the label shows, kept to set it only on a change
    Ref<Label> _label;  // a child: on unload it may go before this field
    bool _focused = false;
    bool _caretOn = false;
    float _blink = 0.0f;
    int _focusFrame = -1;
    std::size_t _length = 0;  // code points in _text
};
