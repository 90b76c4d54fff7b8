// A notification of an SDK object, which the SDK may raise on a thread of its own: a
// multicast like Event, but every call locks. Handlers run in subscription order on the
// raising thread; a handler may subscribe or unsubscribe (also itself) during a raise.
// Unsubscribe and Clear wait for a raise running on another thread to end, so once they
// return the removed handler is never called again and what it captured may go.
// Raises allocate (a copy of the handler list): SDK notifications are rare.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Event.h"

template <typename... Args>
class SdkEvent {
public:
    using Handler = std::function<void(Args...)>;

    SdkEvent() = default;
    SdkEvent(const SdkEvent&) = delete;
    SdkEvent& operator=(const SdkEvent&) = delete;

    EventHandle Subscribe(Handler handler) {
        std::lock_guard lock(_mutex);
        const std::uint64_t id = ++_nextId;
        _entries.push_back({id, std::make_shared<Handler>(std::move(handler))});
        return EventHandle{id};
    }
    void Unsubscribe(EventHandle handle) {
        if (!handle) return;
        std::lock_guard lock(_mutex);
        std::erase_if(_entries, [&](const Entry& e) { return e.id == handle.id; });
    }
    void Clear() {
        std::lock_guard lock(_mutex);
        _entries.clear();
    }
    int subscriberCount() const {
        std::lock_guard lock(_mutex);
        return static_cast<int>(_entries.size());
    }

    // The lock is held for the whole raise (it is recursive, so handlers may change the
    // list); a handler removed meanwhile is skipped.
    void Invoke(Args... args) {
        std::lock_guard lock(_mutex);
        // Those subscribed now, in order, each found afresh (ids only grow along the list),
        // so that no copy of the list is made; the handler is held while it runs, in case
        // it unsubscribes itself.
        const std::uint64_t newest = _nextId;
        std::uint64_t last = 0;
        for (;;) {
            std::shared_ptr<Handler> next;
            for (const Entry& e : _entries) {
                if (e.id > last && e.id <= newest) {
                    next = e.handler;
                    last = e.id;
                    break;
                }
            }
            if (!next) return;
            (*next)(args...);
        }
    }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Handler> handler;
    };
    mutable std::recursive_mutex _mutex;
    std::vector<Entry> _entries;
    std::uint64_t _nextId = 0;
};
