// The device back key (Escape on desktop; Z for testing) and the class-wide stack of its
// handlers: a press calls the topmost handler only, which stays on the stack until its
// panel's close path calls RemoveLast. Panels push a handler when they open (second
// chance, skin shop and its popups, leaderboard). Each BackButton puts its ExitGame
// handler at the bottom, so with nothing open the back key sends the app to the
// background instead of quitting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/InplaceFunction.h"
#include "platform/Object.h"

class BackButton : public Component {
public:
    using Handler = InplaceFunction<void()>;

    // A stack whose top is the last element. A handler may be given an owner: once the
    // owner is destroyed its handler is skipped and dropped, so a panel destroyed without
    // closing cannot leave a dangling callback. Handlers must be copyable (they are run
    // from a copy, so a handler may remove itself or push others while it runs).
    class HandlerStack {
    public:
        EventHandle Add(Handler handler, Object* owner = nullptr);
        // Removes that handler wherever it sits; unknown or removed handles are ignored.
        void Remove(EventHandle handle);
        // The topmost live handler, when there is one.
        void RemoveLast();
        // Calls the topmost live handler; false when there is none.
        bool InvokeLast();
        std::size_t size();
        bool empty() { return size() == 0; }
        void Clear() { _entries.clear(); }

    private:
        struct Entry {
            std::uint64_t id;
            Handler handler;
            Ref<Object> owner;
            bool owned;
        };
        void DropDeadTop();
        std::vector<Entry> _entries;
        std::uint64_t _nextId = 0;
    };

    static HandlerStack listeners;
    static void RemoveLast() { listeners.RemoveLast(); }

    // What ExitGame does on this platform: set by the app (move the task to the back on
    // Android, minimise the window on a desktop). None: ExitGame only logs.
    static Handler moveAppToBackground;

    void ExitGame();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    EventHandle _exitHandle;
    // With several BackButtons alive, one press is still served once.
    static const Scene* _servedScene;
    static int _servedFrame;
};
