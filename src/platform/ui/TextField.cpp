/*
 * Keeps one line of typed text and draws it, with the caret, through a child label. At most one
 * field holds the keyboard, shared through g_focused; Focus takes it from the previous holder and
 * Unfocus gives it back. While focused, Update feeds the frame's text and Backspaces through the
 * same Append and Backspace that callers use, then raises the events. Whatever alters the text,
 * focus or caret ends in Refresh, which rebuilds the label's string.
 */
#include "platform/ui/TextField.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"

namespace {

constexpr std::string_view CARET = "|";
constexpr std::string_view REPLACEMENT_BYTES = "\xEF\xBF\xBD";

// A pasted line break (0x0A) or tab (0x09) is refused here, which keeps the text on one line.
bool Typeable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    return c != 0x2028 && c != 0x2029;
}

// The field that has the keyboard; one at a time.
TextField* g_focused = nullptr;
// The frame in which a focused field last read the keys.
int g_focusHandled = -1;

}  // namespace

void TextField::Awake() {
    GameObject& child = scene().CreateGameObject("Text", &transform());
    auto& rt = child.AddComponent<RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 0.5f};
    // The centred pivot splits the 40 units evenly, 20 on each side.
    rt.sizeDelta = {-40, 0};  // inner margin
    Label& label = child.AddComponent<Label>();
    label.richText = false;
    label.alignment = Label::Alignment::Left;
    _label = &label;
    Refresh();
}

void TextField::SetText(std::string_view text) {
    _text.clear();
    _length = 0;
    Append(text);
    // Append refreshes only when something entered, so clearing the text relies on this call.
    Refresh();
}

void TextField::Start() { Refresh(); }  // fields set after Awake (the placeholder) show now

bool TextField::Append(std::string_view typed) {
    bool changed = false;
    for (std::size_t at = 0; at < typed.size();) {
        const std::size_t begin = at;
        const char32_t c = utf8::Next(typed, at);
        const std::string_view bytes = typed.substr(begin, at - begin);
        // A real U+FFFD may be typed; a malformed sequence decodes to it too and is dropped.
        if (c == utf8::INVALID && bytes != REPLACEMENT_BYTES) continue;
        if (!Typeable(c)) continue;
        // Counted in code points, not bytes: a two-byte letter uses up one place.
        if (_length >= maxLength) break;
        _text.append(bytes);
        ++_length;
        changed = true;
    }
    if (changed) Refresh();
    return changed;
}

bool TextField::Backspace() {
    if (_text.empty()) return false;
    // Steps back over UTF-8 continuation bytes to the lead byte. For the bytes 61 C3 A9, end goes
    // from 2 to 1 and the resize leaves 61.
    std::size_t end = _text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(_text[end]) & 0xC0) == 0x80) --end;
    _text.resize(end);
    --_length;
    Refresh();
    return true;
}

void TextField::Focus() {
    // The previous field goes first: its Unfocus clears g_focused and turns text input off, and
    // both are set again below.
    if (g_focused && g_focused != this) g_focused->Unfocus();
    g_focused = this;
    _focused = true;
    _focusFrame = scene().time.frameCount;
    _caretOn = true;
    _blink = 0.0f;
    scene().input.SetTextInputActive(true);
    Refresh();
}

void TextField::Unfocus() {
    if (!_focused) return;
    _focused = false;
    // Only the field that holds the keyboard may turn text input off.
    if (g_focused == this) {
        g_focused = nullptr;
        scene().input.SetTextInputActive(false);
    }
    Refresh();
}

void TextField::OnPointerDown(Vector2) {
    if (IsInteractable()) Focus();
}

void TextField::OnDisable() { Unfocus(); }

void TextField::OnDestroy() {
    Unfocus();
    // The global pointer must not outlive the field it points to.
    if (g_focused == this) g_focused = nullptr;
}

void TextField::Update() {
    if (!_focused) return;
    Input& input = scene().input;
    if (input.GetPointerDown()) {
        const RectTransform* rect = gameObject().GetComponent<RectTransform>();
        if (!rect || !rect->ContainsScreenPoint(input.pointerPosition())) {
            Unfocus();
            return;
        }
    }
    // A field that got the focus from another's Tab or Enter this frame leaves that key
    // (and this frame's text) to the field it was meant for.
    if (_focusFrame == scene().time.frameCount && g_focusHandled == _focusFrame) return;
    bool changed = false;
    // Text and Backspaces in the order they came.
    const std::string_view typed = input.textThisFrame();
    // Byte offset up to which the text is consumed. For "abc" with a Backspace at 2, "ab" enters,
    // "b" is removed, then "c" enters, giving "ac".
    std::size_t done = 0;
    for (const std::uint16_t at : input.backspacesThisFrame()) {
        if (at > done) changed |= Append(typed.substr(done, at - done));
        done = std::max<std::size_t>(done, at);
        changed |= Backspace();
    }
    if (done < typed.size()) changed |= Append(typed.substr(done));
    if (changed) {
        _caretOn = true;
        _blink = 0.0f;
        onChanged.Invoke(_text);
    }
    _blink += scene().time.unscaledDeltaTime;
    if (_blink >= BLINK_SECONDS) {
        // Subtracting keeps the remainder, so 0.55 s carries 0.02 s into the next phase.
        _blink -= BLINK_SECONDS;
        _caretOn = !_caretOn;
        Refresh();
    }
    // If onTab in frame 10 focuses another field, that field's _focusFrame is also 10, and its
    // Update later in the frame returns early.
    g_focusHandled = scene().time.frameCount;
    if (input.GetEditKeyDown(EditKey::Tab)) onTab.Invoke();
    // A listener of onChanged or onTab may have moved the focus away, so it is tested again.
    if (input.GetEditKeyDown(EditKey::Enter) && _focused) onSubmit.Invoke(_text);
}

void TextField::Refresh() {
    Label* label = _label.Get();
    // Null before Awake has made the label, or once the child is gone.
    if (!label) return;
    const bool placeholderUp = _text.empty() && !_focused;
    _shown.assign(placeholderUp ? std::string_view(placeholder) : std::string_view(_text));
    if (_focused && _caretOn) _shown.append(CARET);
    label->color = placeholderUp ? placeholderColor : textColor;
    label->fontSize = fontSize;
    if (_shown != label->text()) label->SetText(_shown);
}
