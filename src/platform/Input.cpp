/*
 * Collects raw input events and turns them into one stable state per frame. The Push methods fold
 * events into _pending; BeginFrame lets the script and then the providers push theirs, copies
 * _pending to _frame and clears what lasts a single frame. Queries read _frame, so their event
 * data does not change until the next BeginFrame. Key names used by scripts are translated here as
 * well.
 */
#include "platform/Input.h"

#include <algorithm>

#include "platform/InputScript.h"
#include "platform/Log.h"

namespace {

// Indexed by the KeyCode value, so the order must follow the enum; the assertion below checks only
// the count.
constexpr const char* KEY_NAMES[KEY_CODE_COUNT] = {"A", "Escape", "Z", "F9", "F10", "F12"};
static_assert(static_cast<int>(KeyCode::F12) + 1 == KEY_CODE_COUNT, "KEY_NAMES out of date");

// Script names of window keys that press a game key.
struct KeyAlias {
    const char* name;
    KeyCode key;
};
constexpr KeyAlias KEY_ALIASES[] = {{"Space", KeyCode::A}, {"Enter", KeyCode::A}};

// A bot and a debug tool at most; reserved so adding them later does not allocate.
constexpr std::size_t PROVIDER_CAPACITY = 4;

}  // namespace

const char* KeyCodeName(KeyCode key) {
    const int i = static_cast<int>(key);
    return i >= 0 && i < KEY_CODE_COUNT ? KEY_NAMES[i] : "?";
}

bool KeyCodeFromName(std::string_view name, KeyCode& out) {
    for (int i = 0; i < KEY_CODE_COUNT; ++i) {
        if (name == KEY_NAMES[i]) {
            out = static_cast<KeyCode>(i);
            return true;
        }
    }
    for (const KeyAlias& alias : KEY_ALIASES) {
        if (name == alias.name) {
            out = alias.key;
            return true;
        }
    }
    return false;
}

Input::Input() { _providers.reserve(PROVIDER_CAPACITY); }
// Defined here, where InputScript is a complete type, because the unique_ptr to it needs that to
// delete it.
Input::~Input() = default;

void Input::BeginFrame(int frameCount, double unscaledTime) {
    // A release asked for during the last frame takes effect only now, so the key that caused it
    // stayed hidden from GetKeyDown for that whole frame.
    if (_keyReleasePending) {
        _keyCapture = nullptr;
        _keyReleasePending = false;
    }
    // Polling comes before the copy below, so whatever these push belongs to the frame now
    // beginning.
    if (_script) _script->Poll(frameCount, unscaledTime, *this);
    for (IInputProvider* provider : _providers) provider->Poll(frameCount, unscaledTime, *this);

    _frame = _pending;
    // pointerHeld and position are left alone: they describe a lasting state, so a finger kept
    // down stays held with no new event.
    _pending.pointerDown = false;
    _pending.pointerUp = false;
    _pending.keysDown = 0;
    _pending.wheel = 0.0f;
    _pending.editKeys = 0;
    // Resetting the length is enough; the old bytes stay in the buffer but are no longer read.
    _pending.textLength = 0;
    _pending.backspaceCount = 0;
    // Asked after the copy, so it tests this frame's position. Without a hit test the last answer
    // stays.
    if (_hitTest) _pointerOverUi = _hitTest(_frame.position);
}

void Input::PushPointerDown(float x, float y) {
    _pending.pointerDown = true;
    _pending.pointerHeld = true;
    _pending.position = {x, y};
}

// pointerDown is not cleared, so a tap that starts and ends between two frames reports both edges,
// with held false.
void Input::PushPointerUp(float x, float y) {
    _pending.pointerUp = true;
    _pending.pointerHeld = false;
    _pending.position = {x, y};
}

void Input::PushPointerMove(float x, float y) { _pending.position = {x, y}; }

void Input::PushKeyDown(KeyCode key) { _pending.keysDown |= KeyBit(key); }

void Input::PushWheel(float dy) { _pending.wheel += dy; }

void Input::PushText(std::string_view utf8) {
    // textLength never exceeds TEXT_CAPACITY, so this cannot wrap below zero.
    std::size_t room = TEXT_CAPACITY - _pending.textLength;
    if (utf8.size() > room) {
        // Cut before a continuation byte's lead, so the kept text ends on a whole character.
        while (room > 0 && (static_cast<unsigned char>(utf8[room]) & 0xC0) == 0x80) --room;
        // With 255 bytes stored, room is 1; a pushed two-byte character has its continuation byte
        // at index 1, so room drops to 0 and nothing is added.
        utf8 = utf8.substr(0, room);
    }
    std::copy(utf8.begin(), utf8.end(), _pending.text + _pending.textLength);
    _pending.textLength += utf8.size();
}

void Input::PushEditKey(EditKey key) {
    _pending.editKeys |= EditBit(key);
    // Typing "ab", Backspace, "c" stores place 2 beside the text "abc". Beyond MAX_BACKSPACES the
    // key bit is still set but no place is recorded.
    if (key == EditKey::Backspace && _pending.backspaceCount < MAX_BACKSPACES) {
        _pending.backspaces[_pending.backspaceCount++] = static_cast<std::uint16_t>(_pending.textLength);
    }
}

Vector2 Input::pointerPositionNormalized() const {
    return {_frame.position.x / static_cast<float>(_screenWidth),
            _frame.position.y / static_cast<float>(_screenHeight)};
}

void Input::SetScreenSize(int width, int height) {
    // Refusing these keeps the divisors in pointerPositionNormalized above zero; the previous size
    // stays.
    if (width <= 0 || height <= 0) {
        Log::Error("input: ignoring screen size %dx%d", width, height);
        return;
    }
    _screenWidth = width;
    _screenHeight = height;
}

void Input::SetPointerHitTest(InplaceFunction<bool(Vector2 screenPosition)> hitTest) {
    _hitTest = std::move(hitTest);
}

void Input::SetScript(InputScript&& script) { _script = std::make_unique<InputScript>(std::move(script)); }

void Input::ClearScript() { _script.reset(); }

void Input::AddProvider(IInputProvider& provider) {
    // A provider listed twice would be polled twice a frame and push its events double.
    if (std::find(_providers.begin(), _providers.end(), &provider) == _providers.end()) {
        _providers.push_back(&provider);
    }
}

void Input::RemoveProvider(IInputProvider& provider) {
    _providers.erase(std::remove(_providers.begin(), _providers.end(), &provider), _providers.end());
}
