// A serial FIFO queue of background jobs (coroutines, see Job.h), one at a time. Threaded
// (the desktop): one worker thread, started by the first job; a job's Wait blocks that
// thread. EventDriven (builds without threads, the web): jobs run on the main thread in
// PumpAll, which Scene::Step calls at the start of every frame, never inside the Post that
// queued them; a Wait suspends the job until its transfer is done. Used by the house-ad
// workers and the remote config.
#pragma once

#include <chrono>
#include <coroutine>
#include <cstddef>
#include <memory>

#include "platform/HttpClient.h"
#include "platform/InplaceFunction.h"
#include "platform/Job.h"

class JobQueue {
public:
    enum class Mode { Threaded, EventDriven };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    static constexpr Mode DEFAULT_MODE = Mode::EventDriven;
#else
    static constexpr Mode DEFAULT_MODE = Mode::Threaded;
#endif

    enum class WaitResult { Done, Stopped, TimedOut };
    static constexpr std::chrono::milliseconds NO_LIMIT{-1};
    // How often a blocked Threaded wait looks at the stop flag.
    static constexpr std::chrono::milliseconds WAIT_SLICE{20};

    // The posted callable makes the job's coroutine. The queue keeps it, in place, until
    // that job has ended, so a capturing lambda may itself be the coroutine. Held inline
    // (a larger capture does not compile) so that posting allocates nothing.
    static constexpr std::size_t JOB_MAKER_BYTES = 64;
    using JobMaker = InplaceFunction<Job<>(), JOB_MAKER_BYTES>;
    // Queued jobs the queue has room for from the start; more grow it (an allocation).
    static constexpr std::size_t RESERVED_JOBS = 16;

    // An EventDriven queue is made, pumped and destroyed on the main thread.
    explicit JobQueue(Mode mode = DEFAULT_MODE);
    // Stops. A job running or suspended ends (its waits answer Stopped) before this returns,
    // except when called from inside one of this queue's own jobs: then it ends once
    // control leaves it, with the queue's state kept alive until then.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Any thread. Dropped after Stop. Allocates nothing while fewer than RESERVED_JOBS (or
    // the most ever queued) wait.
    void Post(JobMaker job);
    // Drops queued jobs and ends the running job's wait as Stopped: Threaded joins the
    // worker (not when called on it); EventDriven resumes a suspended job here, on the main
    // thread, and it runs to its end (later waits answer Stopped at once). Idempotent.
    void Stop();
    bool stopping() const;
    Mode mode() const;
    // Whether the caller is this queue's worker thread; never in EventDriven mode, whose
    // jobs run on the main thread.
    bool onWorkerThread() const;

    // Inside a job: `const WaitResult r = co_await JobQueue::Wait(transfer);`. Done once the
    // transfer is done (at once if it already is), Stopped when the queue stops first,
    // TimedOut when a limit passes first. EventDriven: resumed from the transfer's OnDone
    // when that runs on the main thread, otherwise at the latest by the next PumpAll.
    struct TransferWait {
        std::shared_ptr<HttpTransfer> transfer;
        std::chrono::milliseconds limit = NO_LIMIT;
        WaitResult result = WaitResult::Done;

        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        bool await_suspend(std::coroutine_handle<Promise> h) {
            return Suspend(h.promise().queue, h);
        }
        WaitResult await_resume() const noexcept { return result; }
        bool Suspend(JobQueueState* queue, std::coroutine_handle<> h);
    };
    static TransferWait Wait(std::shared_ptr<HttpTransfer> transfer, std::chrono::milliseconds limit = NO_LIMIT) {
        return TransferWait{std::move(transfer), limit};
    }

    // Main thread, once per frame (Scene::Step). For every EventDriven queue: resumes a job
    // whose transfer is done (or whose limit passed), then starts the jobs queued before
    // this call, one after another until one suspends. With nothing to do it allocates
    // nothing; with no EventDriven queue it costs one check. Nested calls do nothing.
    static void PumpAll();

private:
    std::shared_ptr<JobQueueState> _state;
};
