// Multicast event: handlers run in subscription order. Subscribing or unsubscribing
// from inside a handler is safe: a handler added during a call is first called by the
// next call, and a handler removed during a call is not called again, not even later
// in the same call. Storage is reused, so steady-state raises allocate nothing.
// A subscription may be kept by a SubscriptionList (a component's, through Listen): it
// ends when the list is released, and an event destroyed first takes it off the list.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/InplaceFunction.h"
#include "platform/SubscriptionList.h"

// Identifies one subscription; 0 is "no subscription".
struct EventHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const EventHandle&) const = default;
};

template <typename... Args>
class Event {
public:
    using Handler = InplaceFunction<void(Args...), 48>;

    Event() = default;
    // Copying an event would duplicate its listeners' lifetimes; components own theirs.
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() {
        for (auto* list : {&_entries, &_pending}) {
            for (auto& e : *list) {
                if (e.alive && e.keeper) e.keeper->Forget(this, e.id);
            }
        }
    }

    EventHandle Subscribe(Handler handler) { return Add(std::move(handler), nullptr, MethodKey{}, nullptr); }
    // Kept by `keeper` until it is released or the subscription ends otherwise.
    EventHandle Subscribe(Handler handler, SubscriptionList& keeper) {
        return Add(std::move(handler), nullptr, MethodKey{}, &keeper);
    }

    // Subscribes obj->method and remembers the pair, so Unsubscribe(obj, method) finds it.
    template <typename T>
    EventHandle Subscribe(T* obj, void (T::*method)(Args...)) {
        return Add([obj, method](Args... args) { (obj->*method)(args...); }, obj, KeyOf(method), nullptr);
    }
    template <typename T>
    EventHandle Subscribe(T* obj, void (T::*method)(Args...), SubscriptionList& keeper) {
        return Add([obj, method](Args... args) { (obj->*method)(args...); }, obj, KeyOf(method), &keeper);
    }

    void Unsubscribe(EventHandle handle) {
        if (!handle) return;
        for (auto* list : {&_entries, &_pending}) {
            for (auto& e : *list) {
                if (e.id == handle.id && e.alive) {
                    Kill(e);
                    return;
                }
            }
        }
    }

    // Removes the most recent live subscription of obj->method, if any.
    template <typename T>
    void Unsubscribe(T* obj, void (T::*method)(Args...)) {
        const MethodKey key = KeyOf(method);
        for (auto* list : {&_pending, &_entries}) {
            for (auto it = list->rbegin(); it != list->rend(); ++it) {
                if (it->alive && it->owner == obj && it->key == key) {
                    Kill(*it);
                    return;
                }
            }
        }
    }

    void Clear() {
        // Settled once at the end: a settle per entry would compact _entries under the
        // loop and skip every other subscription.
        ++_depth;
        for (auto& e : _entries) Kill(e);
        for (auto& e : _pending) Kill(e);
        if (--_depth == 0) Settle();
    }

    void Invoke(Args... args) {
        ++_depth;
        // While any call runs, new subscriptions go to _pending so _entries never moves
        // under a running handler; they join at the end of the outermost call.
        for (std::size_t i = 0; i < _entries.size(); ++i) {
            if (_entries[i].alive) _entries[i].handler(args...);
        }
        if (--_depth == 0) Settle();
    }
    void operator()(Args... args) { Invoke(args...); }

    // The live subscriptions in call order, for a caller that must later call only
    // those subscribed now (InvokeOnly). Allocates; not for the frame.
    std::vector<EventHandle> Handles() const {
        std::vector<EventHandle> out;
        HandlesInto(out);
        return out;
    }
    // The same into out (cleared first), which allocates only when out lacks the room.
    void HandlesInto(std::vector<EventHandle>& out) const {
        out.clear();
        for (const auto* list : {&_entries, &_pending}) {
            for (const auto& e : *list) {
                if (e.alive) out.push_back(EventHandle{e.id});
            }
        }
    }
    // Room for this many subscriptions, so that the first ones made in play (outside a
    // raise of this event) allocate nothing.
    void Reserve(std::size_t count) { _entries.reserve(count); }

    // Calls, in subscription order, the handlers of these subscriptions that are still
    // subscribed; those removed since are skipped.
    void InvokeOnly(const std::vector<EventHandle>& handles, Args... args) {
        ++_depth;
        for (std::size_t i = 0; i < _entries.size(); ++i) {
            const Entry& e = _entries[i];
            if (!e.alive) continue;
            for (const EventHandle& h : handles) {
                if (h.id == e.id) {
                    e.handler(args...);
                    break;
                }
            }
        }
        if (--_depth == 0) Settle();
    }

    std::size_t ListenerCount() const { return _entries.size() + _pending.size() - _dead; }
    bool HasListeners() const { return ListenerCount() > 0; }

private:
    struct MethodKey {
        unsigned char bytes[16] = {};
        bool operator==(const MethodKey& o) const { return std::memcmp(bytes, o.bytes, sizeof bytes) == 0; }
    };
    template <typename M>
    static MethodKey KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(MethodKey::bytes));
        MethodKey k;
        std::memcpy(k.bytes, &method, sizeof(M));
        return k;
    }
    struct Entry {
        std::uint64_t id;
        Handler handler;
        const void* owner;
        MethodKey key;
        SubscriptionList* keeper;  // null unless kept; cleared when the entry dies
        bool alive;
    };

    EventHandle Add(Handler handler, const void* owner, MethodKey key, SubscriptionList* keeper) {
        const std::uint64_t id = ++_nextId;
        (_depth > 0 ? _pending : _entries).push_back(Entry{id, std::move(handler), owner, key, keeper, true});
        if (keeper) keeper->Keep(this, &Event::DropById, id);
        return EventHandle{id};
    }
    static void DropById(void* event, std::uint64_t id) { static_cast<Event*>(event)->Unsubscribe(EventHandle{id}); }
    void Kill(Entry& e) {
        if (!e.alive) return;
        e.alive = false;
        if (SubscriptionList* keeper = e.keeper) {
            e.keeper = nullptr;
            keeper->Forget(this, e.id);
        }
        ++_dead;
        if (_depth == 0) Settle();
    }
    // Drops dead entries and appends the pending ones, keeping subscription order.
    void Settle() {
        if (_dead == 0 && _pending.empty()) return;
        std::size_t w = 0;
        for (std::size_t r = 0; r < _entries.size(); ++r) {
            if (_entries[r].alive) {
                if (w != r) _entries[w] = std::move(_entries[r]);
                ++w;
            }
        }
        _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(w), _entries.end());
        for (auto& e : _pending) {
            if (e.alive) _entries.push_back(std::move(e));
        }
        _pending.clear();
        _dead = 0;
    }

    std::vector<Entry> _entries;
    std::vector<Entry> _pending;
    std::uint64_t _nextId = 0;
    int _depth = 0;
    std::size_t _dead = 0;
};
