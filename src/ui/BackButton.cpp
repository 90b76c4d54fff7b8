/*
 * Keeps one shared stack of back-key handlers and, on a key press, runs the topmost one whose
 * owner still lives. Entries are found again by id, while dead ones are dropped only when they
 * reach the top. The scene and frame last served are shared too, so several components polling the
 * same key act once.
 */
#include "ui/BackButton.h"

#include "platform/Log.h"
#include "platform/Scene.h"

BackButton::HandlerStack BackButton::listeners;
BackButton::Handler BackButton::moveAppToBackground;
const Scene* BackButton::_servedScene = nullptr;
int BackButton::_servedFrame = -1;

namespace {
constexpr std::size_t STACK_RESERVE = 16;  // deeper than any chain of panels the game opens
}

EventHandle BackButton::HandlerStack::Add(Handler handler, Object* owner) {
    if (_entries.capacity() < STACK_RESERVE) _entries.reserve(STACK_RESERVE);
    // Ids count up from 1 and are not reused, so an old handle cannot remove a newer entry.
    const std::uint64_t id = ++_nextId;
    _entries.push_back(Entry{id, std::move(handler), Ref<Object>(owner), owner != nullptr});
    return EventHandle{id};
}

void BackButton::HandlerStack::Remove(EventHandle handle) {
    if (!handle) return;
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it->id == handle.id) {
            _entries.erase(it);
            return;
        }
    }
}

// The owned flag tells a handler added without an owner, which stays, from one whose owner has
// died.
void BackButton::HandlerStack::DropDeadTop() {
    while (!_entries.empty() && _entries.back().owned && !_entries.back().owner) _entries.pop_back();
}

void BackButton::HandlerStack::RemoveLast() {
    DropDeadTop();
    if (!_entries.empty()) _entries.pop_back();
}

bool BackButton::HandlerStack::InvokeLast() {
    DropDeadTop();
    if (_entries.empty()) return false;
    // The handler usually closes its panel, which pops this very entry.
    const Handler handler = _entries.back().handler;
    // An empty handler still counts as the top one: nothing runs, yet the result is true.
    if (handler) handler();
    return true;
}

// Dead entries can lie below a live one, so they are skipped in the count, not removed.
std::size_t BackButton::HandlerStack::size() {
    std::size_t n = 0;
    for (const Entry& e : _entries) {
        if (!e.owned || e.owner) ++n;
    }
    return n;
}

void BackButton::Awake() {
    _exitHandle = listeners.Add([this] { ExitGame(); }, this);
}

void BackButton::OnDestroy() {
    listeners.Remove(_exitHandle);
    _exitHandle = {};
    // A later scene could get the same address and reach the same frame number, and its press
    // would then pass for one already served.
    if (_servedScene == &scene()) _servedScene = nullptr;
}

void BackButton::Update() {
    const Input& input = scene().input;
    if (!input.GetKeyDown(KeyCode::Escape) && !input.GetKeyDown(KeyCode::Z)) return;
    const int frame = scene().time.frameCount;
    if (_servedScene == &scene() && _servedFrame == frame) return;
    _servedScene = &scene();
    _servedFrame = frame;
    listeners.InvokeLast();
}

void BackButton::ExitGame() {
    if (moveAppToBackground) {
        moveAppToBackground();
    } else {
        Log::Info("BackButton: no way to move the app to the background here");
    }
}
