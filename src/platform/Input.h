// Per-frame input of one scene, owned by the Scene as `input`. Raw events come from the
// window back end (pushed between frames), from a script in headless runs, or from any
// IInputProvider such as a bot; BeginFrame latches them and game code queries the frame.
#pragma once

#include <cstddef>
#include <memory>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/InplaceFunction.h"
#include "platform/MathTypes.h"

// The game's keys. A is the tap (the window maps Space, Enter and a controller's A
// button to it); Escape doubles as the device back key (a controller's B). Development
// builds: F9 opens the ad test panel, F10 the statistics overlay, F12 takes a screenshot.
enum class KeyCode { A, Escape, Z, F9, F10, F12 };
constexpr int KEY_CODE_COUNT = 6;

// The names used in script files: "A", "Escape", "Z", "F9", "F10", "F12".
const char* KeyCodeName(KeyCode key);

// The keys a text field edits with. While text input is on the window sends these in
// place of the game keys they would otherwise press (Enter is not a tap then).
enum class EditKey { Backspace, Enter, Tab, Left, Right };
constexpr int EDIT_KEY_COUNT = 5;
// Also takes "Space" and "Enter", which press A as those keys do in the window. False for
// an unknown name; out is untouched then.
bool KeyCodeFromName(std::string_view name, KeyCode& out);

class Input;

// Something polled at the start of every frame that may push events for that very frame
// (the script, a bot). Called on the main thread from Input::BeginFrame.
class IInputProvider {
public:
    virtual ~IInputProvider() = default;
    // frame and time are the scene's frame count and unscaled clock of the frame beginning.
    virtual void Poll(int frame, double time, Input& into) = 0;
};

class InputScript;

class Input {
public:
    // The reference portrait screen of headless runs; the window back end sets the real one.
    static constexpr int DEFAULT_SCREEN_WIDTH = 540;
    static constexpr int DEFAULT_SCREEN_HEIGHT = 960;

    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Called by the scene at the start of every frame, before any Start or Update: polls
    // the script and the providers, then makes everything pushed since the last call the
    // state of this frame.
    void BeginFrame(int frameCount, double unscaledTime);

    // Raw events in screen pixels (origin top-left). Main thread only. Pushed between
    // frames they show in the next frame; pushed from a provider's Poll, in the frame that
    // is beginning. A press and release before one BeginFrame still reports both.
    void PushPointerDown(float x, float y);
    void PushPointerUp(float x, float y);
    void PushPointerMove(float x, float y);
    void PushKeyDown(KeyCode key);
    // Mouse-wheel notches, positive away from the user (scroll up); several before one
    // frame add up.
    void PushWheel(float dy);
    // Typed text (UTF-8, from the window's text input or a paste). Pushes before one frame
    // join up to TEXT_CAPACITY bytes; the rest is dropped at a character boundary, so a
    // huge paste costs nothing. Stored in place: no allocation.
    void PushText(std::string_view utf8);
    // Backspaces also keep their place in the typed text (a phone keyboard's correction
    // deletes and types again before one frame), up to MAX_BACKSPACES a frame.
    void PushEditKey(EditKey key);
    static constexpr std::size_t TEXT_CAPACITY = 256;
    static constexpr int MAX_BACKSPACES = 32;

    // This frame's state.
    bool GetPointerDown() const { return _frame.pointerDown; }  // pressed this frame
    bool GetPointer() const { return _frame.pointerHeld; }      // down after this frame's events
    bool GetPointerUp() const { return _frame.pointerUp; }      // released this frame
    // False for every key while the keys are captured (see CaptureKeys).
    bool GetKeyDown(KeyCode key) const {
        if (_keyCapture || (_textInputActive && key == KeyCode::A)) return false;
        return (_frame.keysDown & KeyBit(key)) != 0;
    }

    // A full-screen overlay (an ad) takes the keys for itself while it is up, so the game
    // under it does not also act on the back key: between CaptureKeys(owner) and
    // ReleaseKeys(owner) GetKeyDown answers false and only GetCapturedKeyDown sees the
    // keys. One owner at a time: a later capture replaces the earlier one, and a release
    // by an owner that no longer holds the keys does nothing. A capture holds at once; a
    // release from the next frame on, so the key that closed the overlay is not also seen
    // by game code later in the same frame. Pointer input is untouched.
    void CaptureKeys(const void* owner) {
        _keyCapture = owner;
        _keyReleasePending = false;
    }
    void ReleaseKeys(const void* owner) {
        if (_keyCapture && _keyCapture == owner) _keyReleasePending = true;
    }
    bool keysCaptured() const { return _keyCapture != nullptr; }
    bool GetCapturedKeyDown(KeyCode key) const { return (_frame.keysDown & KeyBit(key)) != 0; }
    // The text typed for this frame, empty when none; valid until the next BeginFrame.
    // Only a text field should read it (see SetTextInputActive).
    std::string_view textThisFrame() const { return {_frame.text, _frame.textLength}; }
    // Editing keys pressed this frame; not affected by CaptureKeys (a text field in an
    // overlay that took the keys still edits).
    bool GetEditKeyDown(EditKey key) const { return (_frame.editKeys & EditBit(key)) != 0; }
    // Each Backspace pressed this frame, in order, as the bytes of textThisFrame typed
    // before it: {5, 5} after "hello" then two Backspaces.
    std::span<const std::uint16_t> backspacesThisFrame() const {
        return {_frame.backspaces, static_cast<std::size_t>(_frame.backspaceCount)};
    }

    // A focused text field asks the window for text input (an on-screen keyboard on a
    // phone, SDL's text events here). While it is on, typed letters, Space and Enter are
    // text, not taps: the window sends no KeyCode::A for them and GetKeyDown(A) answers
    // false even for scripted presses.
    void SetTextInputActive(bool active) { _textInputActive = active; }
    bool textInputActive() const { return _textInputActive; }

    // Wheel notches pushed for this frame (0 when none), positive away from the user.
    float wheelDelta() const { return _frame.wheel; }
    // Last known pointer position in screen pixels, origin top-left; it stays where the
    // pointer was last seen after a release.
    Vector2 pointerPosition() const { return _frame.position; }
    // The same position over the screen size: (0, 0) top-left, (1, 1) bottom-right.
    Vector2 pointerPositionNormalized() const;

    void SetScreenSize(int width, int height);
    int screenWidth() const { return _screenWidth; }
    int screenHeight() const { return _screenHeight; }

    // Whether the pointer is over a user-interface element, so game code can ignore taps
    // the UI takes. With a hit test installed it is asked once per BeginFrame with the
    // frame's pointer position; SetPointerOverUi overrides the answer until the next one.
    void SetPointerHitTest(InplaceFunction<bool(Vector2 screenPosition)> hitTest);
    void SetPointerOverUi(bool over) { _pointerOverUi = over; }
    bool IsPointerOverUi() const { return _pointerOverUi; }

    // The script of a headless run, owned here and polled before the providers.
    void SetScript(InputScript&& script);
    void ClearScript();
    const InputScript* script() const { return _script.get(); }
    // Providers are not owned and must outlive their registration; polled in the order
    // they were added. Adding one twice is ignored; neither call may come from a Poll.
    void AddProvider(IInputProvider& provider);
    void RemoveProvider(IInputProvider& provider);

private:
    struct State {
        bool pointerDown = false;
        bool pointerUp = false;
        bool pointerHeld = false;
        unsigned keysDown = 0;
        float wheel = 0.0f;
        Vector2 position{0.0f, 0.0f};
        unsigned editKeys = 0;
        std::size_t textLength = 0;
        char text[TEXT_CAPACITY] = {};
        int backspaceCount = 0;
        std::uint16_t backspaces[MAX_BACKSPACES] = {};
    };
    static unsigned KeyBit(KeyCode key) { return 1u << static_cast<unsigned>(key); }
    static unsigned EditBit(EditKey key) { return 1u << static_cast<unsigned>(key); }

    // Events fold into _pending as they come, so any number of them between two frames
    // costs no storage; BeginFrame copies it to _frame and clears the one-frame flags.
    State _pending;
    State _frame;
    int _screenWidth = DEFAULT_SCREEN_WIDTH;
    int _screenHeight = DEFAULT_SCREEN_HEIGHT;
    bool _pointerOverUi = false;
    const void* _keyCapture = nullptr;
    bool _keyReleasePending = false;
    bool _textInputActive = false;
    InplaceFunction<bool(Vector2)> _hitTest;
    std::unique_ptr<InputScript> _script;
    std::vector<IInputProvider*> _providers;
};
