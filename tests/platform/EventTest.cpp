/*
 * Checks the order in which Event calls its handlers, and what a call does when handlers
 * subscribe, unsubscribe, clear or raise again while it runs. Handlers write into a local vector
 * or counter, and the tests compare the whole record, so a missing, extra or misplaced call fails
 * alike.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Event.h"

namespace {

struct Listener {
    std::vector<int>* seen;
    int id;
    // Listener 1 turns the value 7 into 107 and the plain lambda records a bare 7, so each entry
    // tells who was called.
    void OnValue(int v) { seen->push_back(id * 100 + v); }
};

TEST(EventTest, CallsInSubscriptionOrderAndUnsubscribesByHandleOrMethod) {
    Event<int> e;
    std::vector<int> seen;
    Listener a{&seen, 1}, b{&seen, 2};
    e.Subscribe(&a, &Listener::OnValue);
    const EventHandle h = e.Subscribe([&](int v) { seen.push_back(v); });
    e.Subscribe(&b, &Listener::OnValue);
    e.Invoke(7);
    EXPECT_EQ(seen, (std::vector<int>{107, 7, 207}));

    seen.clear();
    e.Unsubscribe(h);
    e.Unsubscribe(&a, &Listener::OnValue);
    e.Unsubscribe(&a, &Listener::OnValue);  // a second removal finds nothing and is harmless
    e.Invoke(1);
    EXPECT_EQ(seen, (std::vector<int>{201}));
    EXPECT_EQ(e.ListenerCount(), 1u);
}

TEST(EventTest, ChangesDuringACall) {
    Event<> e;
    std::vector<std::string> calls;
    EventHandle selfRemoving, removedByOther, late;
    // The handle is captured by reference because it is assigned only after Subscribe returns; a
    // copy would still be the empty one.
    selfRemoving = e.Subscribe([&] {
        calls.push_back("once");
        e.Unsubscribe(selfRemoving);  // the one-shot pattern of the panels
    });
    e.Subscribe([&] {
        calls.push_back("remover");
        e.Unsubscribe(removedByOther);
        // Subscribes only while the handle is empty, so the second Invoke does not add another
        // "late".
        if (!late) late = e.Subscribe([&] { calls.push_back("late"); });
    });
    removedByOther = e.Subscribe([&] { calls.push_back("removed"); });

    e.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "remover"}))
        << "a handler removed during the call is skipped; one added waits for the next call";
    calls.clear();
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"remover", "late"}));
}

TEST(EventTest, NestedRaiseAndClearDuringCall) {
    Event<int> e;
    std::vector<int> seen;
    e.Subscribe([&](int depth) {
        seen.push_back(depth);
        if (depth < 2) e.Invoke(depth + 1);
    });
    e.Subscribe([&](int depth) {
        seen.push_back(10 + depth);
        if (depth == 0) e.Clear();
    });
    // Depth 0 raises 1, which raises 2, before the second handler runs at all. It then runs from
    // the inside out, giving 12, 11 and 10, and clears in the outermost call.
    e.Invoke(0);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 12, 11, 10}));
    EXPECT_FALSE(e.HasListeners());
    e.Invoke(0);
    EXPECT_EQ(seen.size(), 6u);
}

TEST(EventTest, ClearOutsideACallRemovesEverySubscription) {
    Event<> e;
    int calls = 0;
    for (int i = 0; i < 5; ++i) e.Subscribe([&calls] { ++calls; });
    e.Clear();
    EXPECT_FALSE(e.HasListeners());
    e.Invoke();
    EXPECT_EQ(calls, 0) << "a handler outlived Clear (its captures may be gone by now)";
}

}  // namespace
