#include "platform/SubscriptionList.h"

void SubscriptionList::Keep(void* event, Drop drop, std::uint64_t id) {
    const Record r{event, drop, id};
    if (_count < INLINE) {
        _inline[_count] = r;
    } else {
        _more.push_back(r);
    }
    ++_count;
}

void SubscriptionList::RemoveLast() {
    if (_count > INLINE) _more.pop_back();
    --_count;
}

void SubscriptionList::Forget(const void* event, std::uint64_t id) {
    // The order of the records is of no account: releasing only unsubscribes.
    for (std::size_t i = _count; i-- > 0;) {
        Record& r = At(i);
        if (r.event == event && r.id == id) {
            r = At(_count - 1);
            RemoveLast();
            return;
        }
    }
}

void SubscriptionList::Release() {
    while (_count > 0) {
        // Out of the list before the event hears of it, so its Forget finds nothing.
        const Record r = At(_count - 1);
        RemoveLast();
        r.drop(r.event, r.id);
    }
}
