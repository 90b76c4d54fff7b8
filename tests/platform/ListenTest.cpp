/*
 * Checks that a subscription made through a component's Listen ends with whichever goes first, the
 * listener or the event, and that neither side reaches for the other afterwards. Listeners write
 * to a shared journal, which shows who was called, in what order and with which value. Tests
 * subscribe, raise events by hand, and call Step where a destruction has to be carried out, since
 * Destroy alone leaves the component subscribed until the frame ends. The listening count on the
 * component and the listener count on the event are two views of the same subscriptions, and both
 * have to agree with the journal.
 */
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"

namespace {

// Owns the events the listeners below subscribe to.
class Source : public Component {
public:
    Event<int> changed;
    Event<> ping;
};

// Subscribes with Listen and writes "name:value" for every call it gets.
class Listener : public Component {
public:
    Listener(std::vector<std::string>& journal, std::string name) : _journal(journal), _name(std::move(name)) {}

    // The handle is needed just to end a subscription early; callers may drop it, because the
    // subscription ends with the component anyway.
    EventHandle ListenMethod(Event<int>& e) { return Listen(e, &Listener::OnChanged); }
    EventHandle ListenLambda(Event<int>& e) {
        return Listen(e, [this](int v) { Note("lambda:" + std::to_string(v)); });
    }
    EventHandle ListenPing(Event<>& e) {
        return Listen(e, [this] {
            Note("ping");
            // Runs inside the event's own call, after the note, so a test can destroy listeners or
            // unsubscribe this very handler while the event is still going through its list.
            if (onPing) onPing();
        });
    }
    InplaceFunction<void()> onPing, onDisable, onDestroy;

    void OnChanged(int v) { Note(std::to_string(v)); }
    void OnDisable() override {
        if (onDisable) onDisable();
    }
    void OnDestroy() override {
        if (onDestroy) onDestroy();
    }

private:
    void Note(const std::string& what) { _journal.push_back(_name + ":" + what); }
    std::vector<std::string>& _journal;
    std::string _name;
};

class ListenTest : public SceneFixture {
protected:
    // Loading first means that components added by the tests wake at once and that Step carries
    // out their destruction.
    void SetUp() override { scene.Load(); }
    // The journal dies before the base's scene.
    void TearDown() override { scene.Unload(); }

    Source& MakeSource() { return scene.CreateGameObject("source").AddComponent<Source>(); }
    Listener& MakeListener(const std::string& name) {
        return scene.CreateGameObject(name).AddComponent<Listener>(journal, name);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> j;
        j.swap(journal);
        return j;
    }
    std::vector<std::string> journal;
};

TEST_F(ListenTest, KeepsSubscriptionOrderAmongPlainSubscribers) {
    Source& source = MakeSource();
    Listener& a = MakeListener("a");
    Listener& b = MakeListener("b");
    a.ListenMethod(source.changed);
    source.changed.Subscribe([&](int v) { journal.push_back("plain:" + std::to_string(v)); });
    b.ListenLambda(source.changed);
    a.ListenLambda(source.changed);
    source.changed.Invoke(3);
    // Calls follow the order of subscribing and are not grouped by component: a comes first and
    // last, with a plain subscriber and b between its two.
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:3", "plain:3", "b:lambda:3", "a:lambda:3"}));
}

TEST_F(ListenTest, ADestroyedListenerIsNeverCalledAgain) {
    Source& source = MakeSource();
    Listener& gone = MakeListener("gone");
    Listener& stays = MakeListener("stays");
    gone.ListenMethod(source.changed);
    gone.ListenLambda(source.changed);
    gone.ListenPing(source.ping);
    stays.ListenMethod(source.changed);
    // Two on changed and one on ping; the one made by stays belongs to another component and is
    // not counted here.
    ASSERT_EQ(gone.listeningCount(), 3u);

    // Destroy waits for the end of the frame; until then the listener is still called.
    scene.Destroy(gone.gameObject());
    source.changed.Invoke(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"gone:1", "gone:lambda:1", "stays:1"}));

    Step();
    source.changed.Invoke(2);
    source.ping.Invoke();
    EXPECT_EQ(Take(), (std::vector<std::string>{"stays:2"}));
    // Of the three subscriptions on changed, the two of the destroyed listener are gone, and the
    // one on ping went with them.
    EXPECT_EQ(source.changed.ListenerCount(), 1u);
    EXPECT_FALSE(source.ping.HasListeners());
}

TEST_F(ListenTest, EndsAfterOnDisableAndBeforeOnDestroy) {
    Source& source = MakeSource();
    Listener& l = MakeListener("l");
    l.ListenMethod(source.changed);
    // What a component does on its way out may raise the events it listens to.
    l.onDisable = [&] { source.changed.Invoke(1); };
    // The journal ends up with l:1 and no l:2, which places the end of the subscriptions between
    // the two hooks.
    l.onDestroy = [&] { source.changed.Invoke(2); };
    scene.Destroy(l.gameObject());
    Step();
    EXPECT_EQ(Take(), (std::vector<std::string>{"l:1"}));
}

TEST_F(ListenTest, AnEventWhoseOwnerGoesFirstDropsTheSubscription) {
    Source& source = MakeSource();
    Listener& l = MakeListener("l");
    l.ListenMethod(source.changed);
    l.ListenPing(source.ping);
    Source& other = MakeSource();
    l.ListenMethod(other.changed);

    scene.Destroy(source.gameObject());
    Step();
    // Three before the step, two of them on the source that went. The listener must forget those,
    // or its own end would reach into destroyed events.
    EXPECT_EQ(l.listeningCount(), 1u) << "only the subscription on the living source is left";

    // A plain event (not a component's) destroyed before its listener.
    auto loose = std::make_unique<Event<int>>();
    l.ListenLambda(*loose);
    // Destroying the event takes the count from 2 back to 1 at once; no step is needed, as no
    // component is being destroyed.
    loose.reset();
    EXPECT_EQ(l.listeningCount(), 1u);

    other.changed.Invoke(5);
    EXPECT_EQ(Take(), (std::vector<std::string>{"l:5"}));
    // Its own going must not reach the events that are gone (the sanitizer watches).
    scene.Destroy(l.gameObject());
    Step();
    // The subscription that was left ends from the other side, by the listener going while the
    // event lives on.
    EXPECT_FALSE(other.changed.HasListeners());
}

TEST_F(ListenTest, DestroyedDuringTheEventsCall) {
    Source& source = MakeSource();
    Listener& killer = MakeListener("killer");
    Listener& victim = MakeListener("victim");
    Listener& after = MakeListener("after");
    killer.ListenPing(source.ping);
    victim.ListenPing(source.ping);
    // A second subscription, on an event that is not being raised, shows that the victim's end
    // reaches all its events and not just the one in progress.
    victim.ListenMethod(source.changed);
    after.ListenPing(source.ping);
    killer.onPing = [&] {
        scene.Destroy(victim.gameObject());
        // Destroys the component alone, while the victim goes with its whole object; both are
        // carried out at the end of the frame.
        scene.Destroy(killer);  // itself too, in its own call
    };

    source.ping.Invoke();
    EXPECT_EQ(Take(), (std::vector<std::string>{"killer:ping", "victim:ping", "after:ping"}))
        << "the destroyed are still there for the rest of the frame";
    Step();
    source.ping.Invoke();
    source.changed.Invoke(7);
    EXPECT_EQ(Take(), (std::vector<std::string>{"after:ping"}));
    EXPECT_FALSE(source.changed.HasListeners());
}

TEST_F(ListenTest, UnloadEndsEverySubscriptionWhateverGoesFirst) {
    Event<int> outlives;  // a static event, say
    Source& early = MakeSource();  // made first, so it goes last
    Listener& a = MakeListener("a");
    Listener& b = MakeListener("b");
    // Made between the two sources, the listeners go after late and before early, so one unload
    // covers both orders: event gone first and listener gone first.
    Source& late = MakeSource();
    a.ListenMethod(early.changed);
    a.ListenMethod(late.changed);
    b.ListenLambda(late.changed);
    a.ListenMethod(outlives);
    b.ListenPing(early.ping);
    Step();

    scene.Unload();
    EXPECT_EQ(scene.objectCount(), 0);
    // This event is not part of the scene, so its list is empty just because a took its
    // subscription back.
    EXPECT_FALSE(outlives.HasListeners());
    outlives.Invoke(1);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ListenTest, OneShotHandlersEndByHandAndReuseTheirRecord) {
    Source& source = MakeSource();
    Listener& l = MakeListener("l");
    // More subscriptions than the inline records, so the spilled ones are covered too.
    for (int i = 0; i < 5; ++i) l.ListenMethod(source.changed);
    ASSERT_EQ(l.listeningCount(), 5u);

    // Declared before it is assigned because the callback captures it by reference and reads it
    // when the event is raised.
    EventHandle once;
    once = l.ListenPing(source.ping);
    l.onPing = [&] { source.ping.Unsubscribe(once); };
    source.ping.Invoke();
    source.ping.Invoke();
    // Two calls but one line: the handler removed itself during the first, so the second found
    // nobody.
    EXPECT_EQ(Take(), (std::vector<std::string>{"l:ping"}));
    EXPECT_EQ(l.listeningCount(), 5u) << "a handler ended by hand leaves no record behind";

    // Armed and ended again and again in play (as a pooled block is): no allocation.
    l.onPing = nullptr;
    // One round before counting lets any storage the subscription needs be set up, so the hundred
    // rounds measure reuse alone.
    once = l.ListenPing(source.ping);
    source.ping.Unsubscribe(once);
    AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        once = l.ListenPing(source.ping);
        source.ping.Unsubscribe(once);
    }
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(l.listeningCount(), 5u);

    // The five subscriptions from the start must still end with the component after all the reuse
    // of records around them.
    scene.Destroy(l.gameObject());
    Step();
    EXPECT_FALSE(source.changed.HasListeners());
}

}  // namespace
