/*
 * Keeps scripted input events in two lists, one ordered by frame and one by time, and pushes them
 * into an Input as they come due. Each list has a cursor: entries before it have fired, entries
 * from it on are pending, so adding must work behind the cursor's back only on the pending part.
 * Events arrive singly through Add, or in bulk from JSON, where LoadFile parses the text, FromJson
 * walks the array and ParseEvent checks one entry at a time. The bulk path appends first and sorts
 * once, and hands its result over only when every entry has passed.
 */
#include "platform/InputScript.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/DataFile.h"

void InputScript::Add(const ScriptedInputEvent& event) {
    // Never insert behind the cursor: an event added for a passed frame must still fire.
    if (event.frame >= 0) {
        // The search covers pending entries only, and upper_bound lands after equal frames, which
        // keeps the order of adding. With frames 5, 5, 9 and the cursor at 1, a new 5 goes in at
        // index 2, while a late 3 goes in at index 1 and is next to fire.
        auto pos = std::upper_bound(_byFrame.begin() + static_cast<std::ptrdiff_t>(_nextFrame), _byFrame.end(),
                                    event.frame,
                                    [](int f, const ScriptedInputEvent& e) { return f < e.frame; });
        _byFrame.insert(pos, event);
    } else {
        auto pos = std::upper_bound(_byTime.begin() + static_cast<std::ptrdiff_t>(_nextTime), _byTime.end(),
                                    event.time,
                                    [](double t, const ScriptedInputEvent& e) { return t < e.time; });
        _byTime.insert(pos, event);
    }
}

void InputScript::AtFrame(int frame, ScriptedInputEvent event) {
    // Add picks the list by the sign of frame, so a negative frame is raised to 0 to stay in the
    // frame list.
    event.frame = std::max(frame, 0);
    event.time = -1.0;
    Add(event);
}

void InputScript::AtTime(double time, ScriptedInputEvent event) {
    // Add looks at frame first, so a frame left in the caller's event would override the time
    // given here.
    event.frame = -1;
    event.time = std::max(time, 0.0);
    Add(event);
}

// Catches up when frames are skipped: with events at 2, 4 and 7, a poll at frame 5 applies the
// first two and leaves the cursor on the third. Apply gets a reference into the list, so the list
// must not grow during that call.
void InputScript::Poll(int frame, double time, Input& into) {
    while (_nextFrame < _byFrame.size() && _byFrame[_nextFrame].frame <= frame) Apply(_byFrame[_nextFrame++], into);
    while (_nextTime < _byTime.size() && _byTime[_nextTime].time <= time) Apply(_byTime[_nextTime++], into);
}

void InputScript::Apply(const ScriptedInputEvent& event, Input& into) {
    // The centre is worked out when the event fires, so it follows the screen size of that moment:
    // 1280 by 720 gives 640, 360.
    const float x = event.hasPosition ? event.x : static_cast<float>(into.screenWidth()) * 0.5f;
    const float y = event.hasPosition ? event.y : static_cast<float>(into.screenHeight()) * 0.5f;
    switch (event.type) {
        case ScriptedInputEvent::Type::Tap:
            into.PushPointerDown(x, y);
            into.PushPointerUp(x, y);
            break;
        case ScriptedInputEvent::Type::PointerDown: into.PushPointerDown(x, y); break;
        case ScriptedInputEvent::Type::PointerUp: into.PushPointerUp(x, y); break;
        case ScriptedInputEvent::Type::PointerMove: into.PushPointerMove(x, y); break;
        case ScriptedInputEvent::Type::Key: into.PushKeyDown(event.key); break;
    }
}

namespace {

using Json = nlohmann::json;

struct TypeName {
    const char* name;
    ScriptedInputEvent::Type type;
};
// ParseEvent looks types up here, but its "unknown type" message spells the names out by hand, so
// a new entry has to be added in both places.
constexpr TypeName TYPE_NAMES[] = {
    {"tap", ScriptedInputEvent::Type::Tap},          {"down", ScriptedInputEvent::Type::PointerDown},
    {"up", ScriptedInputEvent::Type::PointerUp},     {"move", ScriptedInputEvent::Type::PointerMove},
    {"key", ScriptedInputEvent::Type::Key},
};

// Relies on the key codes running from 0 to KEY_CODE_COUNT - 1 without gaps.
std::string KnownKeyNames() {
    std::string names;
    for (int i = 0; i < KEY_CODE_COUNT; ++i) {
        if (i) names += ", ";
        names += KeyCodeName(static_cast<KeyCode>(i));
    }
    return names;
}

// Parses one event; error is completed by the caller with the event's index.
bool ParseEvent(const Json& item, ScriptedInputEvent& e, std::string& field, std::string& error) {
    // field stays empty here, so the caller's message names only the event's index.
    if (!item.is_object()) {
        error = std::string("must be an object, not ") + item.type_name();
        return false;
    }
    // Runs before the checks for missing fields, so a misspelt "fram" is reported as unknown
    // rather than as a missing trigger.
    for (const auto& [name, value] : item.items()) {
        (void)value;
        if (name != "frame" && name != "time" && name != "type" && name != "x" && name != "y" && name != "key") {
            field = name;
            error = "unknown field";
            return false;
        }
    }

    const bool hasFrame = item.contains("frame");
    const bool hasTime = item.contains("time");
    // Equal flags cover both mistakes at once: both triggers given, or neither.
    if (hasFrame == hasTime) {
        field = "frame";
        error = hasFrame ? "give \"frame\" or \"time\", not both" : "needs \"frame\" or \"time\"";
        return false;
    }
    if (hasFrame) {
        field = "frame";
        const Json& f = item["frame"];
        // Read as a double so the range can be checked before the cast to int: 3.0 is accepted,
        // 2.5 fails the floor test and 3000000000 is above the int limit.
        const double d = f.is_number() ? f.get<double>() : -1.0;
        if (!f.is_number() || !(d >= 0.0) || d != std::floor(d) || d > std::numeric_limits<int>::max()) {
            error = "must be a whole number >= 0";
            return false;
        }
        e.frame = static_cast<int>(d);
    } else {
        field = "time";
        const Json& t = item["time"];
        if (!t.is_number() || !(t.get<double>() >= 0.0) || !std::isfinite(t.get<double>())) {
            error = "must be a number of seconds >= 0";
            return false;
        }
        // e.frame keeps its default of -1, which is what sends the event to the time list in
        // FromJson.
        e.time = t.get<double>();
    }

    field = "type";
    const auto typeIt = item.find("type");
    if (typeIt == item.end() || !typeIt->is_string()) {
        error = typeIt == item.end() ? "is missing" : "must be a text";
        return false;
    }
    // get_ref throws on a value of another type, so the string check above has to come first.
    const auto& typeName = typeIt->get_ref<const std::string&>();
    const auto known = std::find_if(std::begin(TYPE_NAMES), std::end(TYPE_NAMES),
                                    [&](const TypeName& t) { return typeName == t.name; });
    if (known == std::end(TYPE_NAMES)) {
        error = "unknown type \"" + typeName + "\" (known: tap, down, up, move, key)";
        return false;
    }
    e.type = known->type;

    if (e.type == ScriptedInputEvent::Type::Key) {
        for (const char* name : {"x", "y"}) {
            if (item.contains(name)) {
                field = name;
                error = "does not apply to a key event";
                return false;
            }
        }
        field = "key";
        const auto keyIt = item.find("key");
        if (keyIt == item.end()) {
            error = "is missing";
            return false;
        }
        if (!keyIt->is_string() || !KeyCodeFromName(keyIt->get_ref<const std::string&>(), e.key)) {
            error = "must be one of " + KnownKeyNames();
            return false;
        }
        return true;
    }

    if (item.contains("key")) {
        field = "key";
        error = "applies only to a key event";
        return false;
    }
    const bool hasX = item.contains("x");
    const bool hasY = item.contains("y");
    // The error names the absent coordinate, not the one that was given.
    if (hasX != hasY) {
        field = hasX ? "y" : "x";
        error = "is missing (x and y go together)";
        return false;
    }
    if (hasX) {
        float* targets[] = {&e.x, &e.y};
        const char* names[] = {"x", "y"};
        for (int i = 0; i < 2; ++i) {
            field = names[i];
            const Json& v = item[names[i]];
            // Checked as a double before narrowing: 1e39 is finite as a double but too large for a
            // float. Negative positions are accepted.
            if (!v.is_number() || !std::isfinite(v.get<double>()) ||
                std::fabs(v.get<double>()) > std::numeric_limits<float>::max()) {
                error = "must be a number of pixels";
                return false;
            }
            *targets[i] = static_cast<float>(v.get<double>());
        }
        e.hasPosition = true;
    }
    return true;
}

}  // namespace

bool InputScript::FromJson(const Json& json, InputScript& out, std::string& error) {
    if (!json.is_object()) {
        error = std::string("input script must be an object with \"events\", not ") + json.type_name();
        return false;
    }
    const auto eventsIt = json.find("events");
    if (eventsIt == json.end() || !eventsIt->is_array()) {
        error = eventsIt == json.end() ? "input script: \"events\" is missing"
                                       : "input script: \"events\" must be an array";
        return false;
    }
    InputScript script;
    script._byFrame.reserve(eventsIt->size());
    for (std::size_t i = 0; i < eventsIt->size(); ++i) {
        // Fresh for each entry, because ParseEvent writes only the fields it finds and relies on
        // the defaults for the rest.
        ScriptedInputEvent e;
        std::string field;
        std::string what;
        if (!ParseEvent((*eventsIt)[i], e, field, what)) {
            // Yields, for example, input script: events[2]."type": is missing.
            error = "input script: events[" + std::to_string(i) + "]";
            if (!field.empty()) error += ".\"" + field + "\"";
            error += ": " + what;
            return false;
        }
        (e.frame >= 0 ? script._byFrame : script._byTime).push_back(e);
    }
    // One stable sort, not an insertion per event: a file in reverse order would be
    // quadratic. Stable keeps the file's order among events of the same frame or time.
    std::stable_sort(script._byFrame.begin(), script._byFrame.end(),
                     [](const ScriptedInputEvent& a, const ScriptedInputEvent& b) { return a.frame < b.frame; });
    std::stable_sort(script._byTime.begin(), script._byTime.end(),
                     [](const ScriptedInputEvent& a, const ScriptedInputEvent& b) { return a.time < b.time; });
    // Replaces the cursors along with the lists, so out starts from its first event whatever it
    // held before.
    out = std::move(script);
    return true;
}

bool InputScript::LoadFile(const std::string& path, InputScript& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "input script " + path + ": cannot open";
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error = "input script " + path + ": cannot read";
        return false;
    }
    Json json;
    std::string parseError;
    if (!DataFile::ParseJson(text.str(), json, parseError)) {
        error = "input script " + path + ": " + parseError;
        return false;
    }
    if (!FromJson(json, out, error)) {
        // FromJson knows nothing of the file, so the path is put in front of its message here.
        error = path + ": " + error;
        return false;
    }
    return true;
}
