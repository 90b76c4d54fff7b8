// The job queue in both modes, with transfers the test finishes by hand: FIFO and one job
// at a time, never inside Post, resumption when a transfer finishes, waits with a limit,
// steps with a result, stop and destruction with a job suspended or queued, and a pump
// with nothing to do allocating nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/JobQueue.h"
#include "support/AllocationCounter.h"

namespace {

using namespace std::chrono_literals;
using Mode = JobQueue::Mode;
using WaitResult = JobQueue::WaitResult;

std::shared_ptr<HttpTransfer> OpenTransfer() { return std::make_shared<HttpTransfer>(HttpRequest{}); }

// What the jobs did, in order, and on which thread.
class Trace {
public:
    void Add(std::string what) {
        std::lock_guard lock(_mutex);
        _lines.push_back(std::move(what));
        _threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(_mutex);
        return _lines;
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(_mutex);
        return _threads;
    }
    std::size_t Count() const { return Lines().size(); }
    void Clear() {
        std::lock_guard lock(_mutex);
        _lines.clear();
        _threads.clear();
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
    std::vector<std::thread::id> _threads;
};

const char* ResultName(WaitResult r) {
    switch (r) {
        case WaitResult::Done: return "done";
        case WaitResult::Stopped: return "stopped";
        case WaitResult::TimedOut: return "timed out";
    }
    return "?";
}

class JobQueueTest : public ::testing::TestWithParam<Mode> {
protected:
    bool eventDriven() const { return GetParam() == Mode::EventDriven; }
    // Pumps (what the frame does) until n lines are traced or the limit passes.
    bool PumpUntil(std::size_t n, std::chrono::milliseconds limit = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (trace.Count() < n && std::chrono::steady_clock::now() < deadline) {
            JobQueue::PumpAll();
            std::this_thread::sleep_for(1ms);
        }
        return trace.Count() >= n;
    }
    // A job that waits on transfer and traces name and what the wait answered.
    JobQueue::JobMaker Waiting(std::string name, std::shared_ptr<HttpTransfer> transfer,
                               std::chrono::milliseconds limit = JobQueue::NO_LIMIT) {
        return [this, name, transfer, limit]() -> Job<> {
            trace.Add(name + " starts");
            const WaitResult r = co_await JobQueue::Wait(transfer, limit);
            trace.Add(name + " " + ResultName(r));
        };
    }
    JobQueue::JobMaker Note(std::string name) {
        return [this, name]() -> Job<> {
            trace.Add(name);
            co_return;
        };
    }

    Trace trace;
    const std::thread::id main = std::this_thread::get_id();
};

TEST_P(JobQueueTest, JobsRunInPostingOrderOneAtATimeNeverInsidePost) {
    JobQueue queue(GetParam());
    const auto first = OpenTransfer();
    queue.Post(Waiting("first", first));
    queue.Post(Note("second"));
    queue.Post(Note("third"));
    if (eventDriven()) {
        EXPECT_EQ(trace.Count(), 0u) << "nothing runs before the next pump";
    }
    ASSERT_TRUE(PumpUntil(1));
    JobQueue::PumpAll();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{"first starts"}) << "the others wait behind the first";
    first->MarkDone();
    ASSERT_TRUE(PumpUntil(4));
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"first starts", "first done", "second", "third"}));
    for (const std::thread::id t : trace.Threads()) EXPECT_EQ(t == main, eventDriven());
    EXPECT_EQ(queue.onWorkerThread(), false);
}

TEST_P(JobQueueTest, AJobWaitingOnADoneTransferGoesStraightOn) {
    JobQueue queue(GetParam());
    OfflineHttpClient offline;
    queue.Post([this, &offline]() -> Job<> {
        const auto transfer = offline.Send(HttpRequest{});
        const WaitResult r = co_await JobQueue::Wait(transfer);
        trace.Add(std::string("offline ") + ResultName(r) + ": " + transfer->response().error);
    });
    queue.Post(Note("next"));
    if (eventDriven()) {
        JobQueue::PumpAll();  // one pump: neither job has to wait
        EXPECT_EQ(trace.Count(), 2u);
    }
    ASSERT_TRUE(PumpUntil(2));
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{std::string("offline done: ") + OfflineHttpClient::OFFLINE_ERROR,
                                                       "next"}));
}

TEST_P(JobQueueTest, ATransferFinishedOnTheMainThreadOrAnotherResumesItsJob) {
    struct Case {
        const char* name;
        bool fromAnotherThread;
    };
    for (const Case c : {Case{"main thread", false}, Case{"another thread", true}}) {
        SCOPED_TRACE(c.name);
        trace.Clear();
        Trace& t = trace;
        JobQueue queue(GetParam());
        const auto transfer = OpenTransfer();
        queue.Post(Waiting("job", transfer));
        ASSERT_TRUE(PumpUntil(1));
        if (c.fromAnotherThread) {
            std::thread([transfer] { transfer->MarkDone(); }).join();
        } else {
            transfer->MarkDone();
        }
        // EventDriven: a finish on the main thread resumes at once, one elsewhere by the
        // next pump; either way on the main thread.
        if (eventDriven() && !c.fromAnotherThread) {
            EXPECT_EQ(t.Count(), 2u);
        }
        ASSERT_TRUE(PumpUntil(2));
        EXPECT_EQ(t.Lines()[1], "job done");
        EXPECT_EQ(t.Threads()[1] == main, eventDriven());
    }
}

TEST_P(JobQueueTest, AWaitWithALimitTimesOutButOneThatFinishesInTimeIsDone) {
    JobQueue queue(GetParam());
    const auto never = OpenTransfer();
    const auto soon = OpenTransfer();
    const auto began = std::chrono::steady_clock::now();
    queue.Post(Waiting("never", never, 50ms));
    queue.Post(Waiting("soon", soon, 5000ms));
    ASSERT_TRUE(PumpUntil(3));
    EXPECT_GE(std::chrono::steady_clock::now() - began, 50ms);
    soon->MarkDone();
    ASSERT_TRUE(PumpUntil(4));
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"never starts", "never timed out", "soon starts", "soon done"}));
}

// A step of a job: two waits and a result, awaited by the job.
Job<int> TwoWaits(std::shared_ptr<HttpTransfer> a, std::shared_ptr<HttpTransfer> b) {
    int done = 0;
    if (co_await JobQueue::Wait(a) == WaitResult::Done) ++done;
    if (co_await JobQueue::Wait(b) == WaitResult::Done) ++done;
    co_return done;
}

TEST_P(JobQueueTest, StepsSuspendAndResumeInsideTheirJobAndHandBackAResult) {
    JobQueue queue(GetParam());
    const auto a = OpenTransfer();
    const auto b = OpenTransfer();
    queue.Post([this, a, b]() -> Job<> {
        const int done = co_await TwoWaits(a, b);
        trace.Add("steps done: " + std::to_string(done));
    });
    JobQueue::PumpAll();
    a->MarkDone();
    JobQueue::PumpAll();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(trace.Count(), 0u);
    b->MarkDone();
    ASSERT_TRUE(PumpUntil(1));
    EXPECT_EQ(trace.Lines()[0], "steps done: 2");
}

TEST_P(JobQueueTest, StopEndsTheSuspendedJobAsStoppedBeforeReturningAndDropsTheQueued) {
    JobQueue queue(GetParam());
    const auto transfer = OpenTransfer();
    queue.Post(Waiting("running", transfer));
    queue.Post(Note("queued"));
    ASSERT_TRUE(PumpUntil(1));
    const auto before = std::chrono::steady_clock::now();
    queue.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"running starts", "running stopped"}));
    EXPECT_TRUE(queue.stopping());
    queue.Post(Note("after stop"));
    queue.Stop();  // again: nothing
    transfer->MarkDone();
    for (int i = 0; i < 5; ++i) JobQueue::PumpAll();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(trace.Count(), 2u);
}

TEST_P(JobQueueTest, DestroyingTheQueueWithAJobSuspendedEndsItAndLaterFinishesAreHarmless) {
    const auto transfer = OpenTransfer();
    const auto other = OpenTransfer();
    {
        JobQueue queue(GetParam());
        queue.Post(Waiting("running", transfer));
        queue.Post(Waiting("queued", other));
        ASSERT_TRUE(PumpUntil(1));
    }
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"running starts", "running stopped"}));
    transfer->MarkDone();  // its continuation outlives the queue
    other->MarkDone();
    JobQueue::PumpAll();
    EXPECT_EQ(trace.Count(), 2u);
}

TEST_P(JobQueueTest, AJobMayDestroyItsOwnQueue) {
    auto queue = std::make_unique<JobQueue>(GetParam());
    const auto transfer = OpenTransfer();
    std::atomic<bool> gone{false};
    queue->Post([&]() -> Job<> {
        co_await JobQueue::Wait(transfer);
        queue.reset();  // the SDK going from inside one of its notifications
        trace.Add("still running after the queue went");
        gone = true;
    });
    queue->Post(Note("queued"));
    JobQueue::PumpAll();
    std::this_thread::sleep_for(20ms);
    transfer->MarkDone();
    ASSERT_TRUE(PumpUntil(1));
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!gone && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    JobQueue::PumpAll();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(trace.Lines(), std::vector<std::string>{"still running after the queue went"});
}

// Jobs wait in reused slots: posting while there is room allocates nothing, and a queue
// that wrapped round its slots and then outgrew them still runs everything in order.
TEST_P(JobQueueTest, PostingIntoTheReservedRoomAllocatesNothingAndGrowingKeepsTheOrder) {
    JobQueue queue(GetParam());
    std::atomic<int> ran{0};
    std::vector<int> order;  // written by the jobs only, one at a time
    auto numbered = [&](int i) -> JobQueue::JobMaker {
        return [&ran, &order, i]() -> Job<> {
            order.push_back(i);
            ++ran;
            co_return;
        };
    };
    auto wait = [&](int n) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (ran < n && std::chrono::steady_clock::now() < deadline) {
            JobQueue::PumpAll();
            std::this_thread::sleep_for(1ms);
        }
        return ran >= n;
    };
    order.reserve(1000);
    constexpr int ROOM = static_cast<int>(JobQueue::RESERVED_JOBS);
    // Round the ring a few times, the worker started by the first post.
    int next = 0;
    queue.Post(numbered(next++));
    ASSERT_TRUE(wait(next));
    for (int round = 0; round < 3; ++round) {
        std::vector<JobQueue::JobMaker> makers;
        for (int i = 0; i < ROOM - 1; ++i) makers.push_back(numbered(next++));
        {
            AllocationCounter counter;
            for (auto& maker : makers) queue.Post(std::move(maker));
            EXPECT_EQ(counter.count(), 0) << "round " << round;
        }
        ASSERT_TRUE(wait(next));
    }
    // Many more than the room behind a job that waits, so the ring is full while it grows.
    const auto held = OpenTransfer();
    queue.Post(Waiting("held", held));
    for (int i = 0; i < 3 * ROOM; ++i) queue.Post(numbered(next++));
    ASSERT_TRUE(PumpUntil(1));
    held->MarkDone();
    ASSERT_TRUE(wait(next));
    std::vector<int> expected(next);
    for (int i = 0; i < next; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, JobQueueTest, ::testing::Values(Mode::Threaded, Mode::EventDriven),
                         [](const auto& info) { return info.param == Mode::Threaded ? "Threaded" : "EventDriven"; });

TEST(JobQueuePump, WithNothingToDoAllocatesNothing) {
    JobQueue idle(Mode::EventDriven);
    JobQueue threaded(Mode::Threaded);
    JobQueue::PumpAll();
    AllocationCounter counter;
    for (int i = 0; i < 100; ++i) JobQueue::PumpAll();
    EXPECT_EQ(counter.count(), 0);
}

TEST(JobQueuePump, DefaultsToThreadsWhereThePlatformHasThem) {
    EXPECT_EQ(JobQueue().mode(), JobQueue::DEFAULT_MODE);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    EXPECT_EQ(JobQueue::DEFAULT_MODE, Mode::EventDriven);
#else
    EXPECT_EQ(JobQueue::DEFAULT_MODE, Mode::Threaded);
#endif
}

}  // namespace
