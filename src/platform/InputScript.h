// Scripted input for headless runs (`--input FILE`) and tests: pointer and key events at
// given frame numbers or unscaled times. Owned by Input (Input::SetScript), which polls it
// at the start of every frame.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Input.h"

struct ScriptedInputEvent {
    enum class Type { Tap, PointerDown, PointerUp, PointerMove, Key };

    Type type = Type::Tap;
    // Exactly one trigger: frame >= 0 (scene frame count, the first frame is 1), or
    // time >= 0 (unscaled seconds; fires in the first frame whose unscaled time >= time).
    int frame = -1;
    double time = -1.0;
    // Screen pixels, origin top-left; without a position the screen centre is used.
    bool hasPosition = false;
    float x = 0.0f;
    float y = 0.0f;
    KeyCode key = KeyCode::A;  // Type::Key only
};

class InputScript : public IInputProvider {
public:
    // Events due in the same frame fire in the order they were added, those by frame
    // first; an event whose frame or time has already passed fires at the next poll.
    void Add(const ScriptedInputEvent& event);
    void AtFrame(int frame, ScriptedInputEvent event);
    void AtTime(double time, ScriptedInputEvent event);
    void Tap(int frame) { AtFrame(frame, {}); }

    // Applies every event that has come due: a tap pushes a pointer down and up.
    void Poll(int frame, double time, Input& into) override;

    std::size_t size() const { return _byFrame.size() + _byTime.size(); }
    bool finished() const { return _nextFrame == _byFrame.size() && _nextTime == _byTime.size(); }
    // Back to the first event, for replaying the script in a fresh scene.
    void Rewind() { _nextFrame = _nextTime = 0; }

    // Reads {"events": [{"frame": N | "time": T, "type": "tap"|"down"|"up"|"move"|"key",
    // "x": X, "y": Y, "key": NAME}, ...]}; x and y go together and only with pointer types,
    // key only (and always) with "key". Unknown fields are errors, to catch typos. On
    // failure returns false with an error naming the event index and field, and leaves out
    // untouched.
    static bool FromJson(const nlohmann::json& json, InputScript& out, std::string& error);
    // FromJson on a file; a missing file or bad JSON is an error too.
    static bool LoadFile(const std::string& path, InputScript& out, std::string& error);

private:
    static void Apply(const ScriptedInputEvent& event, Input& into);

    std::vector<ScriptedInputEvent> _byFrame;  // sorted by frame, stable
    std::vector<ScriptedInputEvent> _byTime;   // sorted by time, stable
    std::size_t _nextFrame = 0;
    std::size_t _nextTime = 0;
};
