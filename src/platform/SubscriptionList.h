// The event subscriptions one owner holds (every component has one, filled by Listen).
// Release ends them all; the runtime calls it when the component is destroyed. An event
// that is destroyed first, or a subscription ended by hand, takes its record out, so a
// record never points at an event that is gone. The first few records are kept inline:
// a component that subscribes and unsubscribes in play allocates nothing. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SubscriptionList {
public:
    // Ends subscription `id` of the event at `event` (which knows its own type).
    using Drop = void (*)(void* event, std::uint64_t id);

    SubscriptionList() = default;
    SubscriptionList(const SubscriptionList&) = delete;
    SubscriptionList& operator=(const SubscriptionList&) = delete;
    ~SubscriptionList() { Release(); }

    // Ends every subscription still held, newest first.
    void Release();
    std::size_t size() const { return _count; }

    // For Event: a subscription was made for this owner, or has ended on the event's side.
    void Keep(void* event, Drop drop, std::uint64_t id);
    void Forget(const void* event, std::uint64_t id);

private:
    struct Record {
        void* event;
        Drop drop;
        std::uint64_t id;
    };
    static constexpr std::size_t INLINE = 4;

    Record& At(std::size_t i) { return i < INLINE ? _inline[i] : _more[i - INLINE]; }
    void RemoveLast();

    Record _inline[INLINE] = {};
    std::vector<Record> _more;  // records past the inline ones, in order
    std::size_t _count = 0;
};
