/*
 * Actions posted to a dispatcher from other threads are queued and run later by whichever thread
 * calls Drain, and these tests pin down when, where and in what order. Each test posts, drains one
 * or more times and then checks plain local variables that the actions changed through captured
 * references. A Scene owns a dispatcher too and drains it within Step, ahead of its components'
 * updates. Posting threads are joined before the results are read, so the outcome does not hang on
 * timing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/MainThreadDispatcher.h"
#include "platform/Scene.h"
#include "support/AllocationCounter.h"

namespace {

TEST(MainThreadDispatcher, PostsFromFourThreadsRunOnTheDrainingThreadInPerThreadOrder) {
    constexpr int THREADS = 4;
    constexpr int PER_THREAD = 5000;
    MainThreadDispatcher dispatcher;
    const std::thread::id mainId = std::this_thread::get_id();
    // Touched only by the actions, which must all run here.
    std::vector<std::vector<int>> seen(THREADS);
    // A plain int is enough while the actions run on this thread; it is raised only by an action
    // that finds itself on another one.
    int offThread = 0;

    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < THREADS; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < PER_THREAD; ++i) {
                // t and i are copied because the loop has moved on by the time the action runs;
                // the captured locals outlive the last Drain.
                dispatcher.Post([&, t, i] {
                    if (std::this_thread::get_id() != mainId) ++offThread;
                    seen[t].push_back(i);
                });
            }
            // Raised after the thread's last Post has returned, so a count of 4 means that all
            // 20000 posts are queued or already run.
            finished.fetch_add(1);
        });
    }
    // Drain while the posters are still going, as the frame loop would.
    while (finished.load() < THREADS) dispatcher.Drain();
    for (auto& p : posters) p.join();
    // Posts that came in after the loop's last Drain had begun may still be queued; after the
    // joins no more can follow, so this one empties the queue.
    dispatcher.Drain();

    EXPECT_EQ(offThread, 0);
    EXPECT_EQ(dispatcher.pendingCount(), 0);
    for (int t = 0; t < THREADS; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(PER_THREAD)) << "thread " << t;
        for (int i = 0; i < PER_THREAD; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST(MainThreadDispatcher, PostsMadeWhileDrainingWaitForTheNextDrain) {
    MainThreadDispatcher dispatcher;
    std::vector<int> order;
    // An action that re-posts itself must not keep a Drain running forever.
    std::function<void()> again = [&] {
        // The value is the list's size so far, which shows the order of runs: 1 when it follows
        // the -1, and 3 when it follows -1, 1, -2.
        order.push_back(static_cast<int>(order.size()));
        dispatcher.Post(again);
    };
    dispatcher.Post([&] {
        order.push_back(-1);
        dispatcher.Post([&] { order.push_back(-2); });
    });
    dispatcher.Post(again);

    dispatcher.Drain();
    EXPECT_EQ(order, (std::vector<int>{-1, 1}));
    // The two waiting are the action that adds -2 and the second run of again, both posted during
    // the Drain above.
    EXPECT_EQ(dispatcher.pendingCount(), 2);
    dispatcher.Drain();
    EXPECT_EQ(order, (std::vector<int>{-1, 1, -2, 3}));
}

TEST(MainThreadDispatcher, DrainInsideAnActionAndNullActionsAreHarmless) {
    MainThreadDispatcher dispatcher;
    int runs = 0;
    dispatcher.Post(nullptr);
    dispatcher.Post([&] {
        ++runs;
        // The nested call may neither run this action again nor make the one queued behind it run
        // twice; either would take runs past 2.
        dispatcher.Drain();
    });
    dispatcher.Post([&] { ++runs; });
    dispatcher.Drain();
    EXPECT_EQ(runs, 2);
    dispatcher.Drain();
    EXPECT_EQ(runs, 2);
}

// Records, in its first Update, whether the posted action had already run.
class UpdateSpy : public Component {
public:
    // Keeps a reference, not a copy, so Update sees the flag as it stands at that moment; the flag
    // must outlive the component.
    explicit UpdateSpy(const bool& ran) : _ran(ran) {}
    void Update() override {
        if (updates++ == 0) ranBeforeFirstUpdate = _ran;
    }
    int updates = 0;
    bool ranBeforeFirstUpdate = false;

private:
    const bool& _ran;
};

TEST(MainThreadDispatcher, SceneDrainsBeforeTheFramesUpdates) {
    Scene scene;
    bool ran = false;
    auto& spy = scene.CreateGameObject("spy").AddComponent<UpdateSpy>(ran);
    scene.Load();
    // Joined before the step, so the action is certainly queued by then, and ran still being false
    // shows that posting alone does not run it.
    std::thread poster([&] { scene.dispatcher.Post([&] { ran = true; }); });
    poster.join();
    EXPECT_FALSE(ran);
    scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(ran);
    EXPECT_EQ(spy.updates, 1);
    EXPECT_TRUE(spy.ranBeforeFirstUpdate);
}

TEST(MainThreadDispatcher, DrainAllocatesNothingOnceItsBuffersHaveGrown) {
    MainThreadDispatcher dispatcher;
    int runs = 0;
    auto postBatch = [&] {
        std::thread poster([&] {
            for (int i = 0; i < 200; ++i) dispatcher.Post([&runs] { ++runs; });
        });
        poster.join();
    };
    // Two full rounds of 200 let the buffers reach their size first; only the draining of the
    // third round is counted.
    postBatch();
    dispatcher.Drain();
    postBatch();
    dispatcher.Drain();
    postBatch();

    // The counter sees this thread only: the posts above are not the frame's cost.
    AllocationCounter counter;
    dispatcher.Drain();
    // A Drain of an empty queue must not allocate either.
    dispatcher.Drain();
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(runs, 600);
}

TEST(MainThreadDispatcher, QueuedActionsAreReleasedUnrunWithTheDispatcher) {
    auto token = std::make_shared<int>(0);
    {
        MainThreadDispatcher dispatcher;
        dispatcher.Post([token] { ++*token; });
        // One count is the local token and the other the copy inside the queued action, so no
        // further copy was left behind by Post.
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(*token, 0);
}

TEST(MainThreadDispatcher, TheMainThreadIsTheOneThatMadeIt) {
    MainThreadDispatcher dispatcher;
    EXPECT_TRUE(dispatcher.IsMainThread());
    // Starts as true so that the check below fails if the thread never wrote its answer.
    bool onOther = true;
    std::thread([&] { onOther = dispatcher.IsMainThread(); }).join();
    EXPECT_FALSE(onOther);

    // Made on another thread, it answers for that thread.
    std::unique_ptr<MainThreadDispatcher> elsewhere;
    std::thread([&] { elsewhere = std::make_unique<MainThreadDispatcher>(); }).join();
    EXPECT_FALSE(elsewhere->IsMainThread());
}

}  // namespace
