#include "platform/JobQueue.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The queue's state, shared with the callbacks it leaves on transfers and kept alive by
// whoever is running one of its jobs, so that neither outlives what it points at.
class JobQueueState : public std::enable_shared_from_this<JobQueueState> {
public:
    using Mode = JobQueue::Mode;
    using WaitResult = JobQueue::WaitResult;

    explicit JobQueueState(Mode mode) : mode(mode), jobs(JobQueue::RESERVED_JOBS) {}
    ~JobQueueState() {
        // Only reached on the worker itself (a job let go of the last owner): Stop joined
        // in every other case.
        if (thread.joinable()) thread.detach();
    }

    void Post(JobQueue::JobMaker job) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            PushJob(std::move(job));
            hasJobs.store(true, std::memory_order_release);
            // The thread starts with the first job: a queue nobody posts to costs no thread
            // (and a process that forks, as some tests do, has none to trip over).
            if (mode == Mode::Threaded && !thread.joinable()) {
                thread = std::thread([self = shared_from_this()] { self->RunThread(); });
            }
        }
        wake.notify_one();
    }

    void Stop() {
        std::vector<JobQueue::JobMaker> dropped;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            dropped.swap(jobs);
            firstJob = jobCount = 0;
            hasJobs.store(false, std::memory_order_release);
        }
        dropped.clear();  // outside the lock: a job's captures may post or stop in turn
        if (mode == Mode::Threaded) {
            wake.notify_all();
            std::lock_guard join(joinMutex);  // Stop may come from two threads
            if (thread.joinable() && !onWorkerThread()) thread.join();
            return;
        }
        if (std::this_thread::get_id() == mainThread && suspended && !running) ResumeWith(WaitResult::Stopped);
    }

    bool onWorkerThread() const {
        return mode == Mode::Threaded && std::this_thread::get_id() == workerId.load();
    }

    // Threaded: the wait blocks this worker in slices that look at the stop flag.
    WaitResult Block(HttpTransfer& transfer, std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (transfer.done()) return WaitResult::Done;
            if (stopping) return WaitResult::Stopped;
            auto slice = JobQueue::WAIT_SLICE;
            if (limit >= std::chrono::milliseconds::zero()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left <= std::chrono::milliseconds::zero()) return WaitResult::TimedOut;
                slice = std::min(slice, left);
            }
            transfer.WaitFor(slice);
        }
    }

    // EventDriven: parks the job on the transfer. False when it need not wait after all.
    bool Park(JobQueue::TransferWait& wait, std::coroutine_handle<> h) {
        if (stopping) {
            wait.result = WaitResult::Stopped;
            return false;
        }
        if (wait.transfer->done()) {
            wait.result = WaitResult::Done;
            return false;
        }
        suspended = h;
        waiter = &wait;
        hasDeadline = wait.limit >= std::chrono::milliseconds::zero();
        if (hasDeadline) deadline = std::chrono::steady_clock::now() + wait.limit;
        const std::uint64_t serial = ++waitSerial;
        parking = true;
        wait.transfer->OnDone([weak = weak_from_this(), serial, main = mainThread] {
            // Off the main thread (a desktop client's worker) the next pump sees it done.
            if (std::this_thread::get_id() != main) return;
            if (const std::shared_ptr<JobQueueState> self = weak.lock()) self->TransferDone(serial);
        });
        parking = false;
        if (wait.transfer->done()) {  // finished meanwhile, or OnDone ran at once
            suspended = {};
            waiter = nullptr;
            wait.result = WaitResult::Done;
            return false;
        }
        return true;
    }

    bool HasWork() const { return suspended || hasJobs.load(std::memory_order_acquire); }

    // EventDriven, main thread: one pump of this queue.
    void Pump() {
        if (running) return;
        if (suspended) {
            if (waiter->transfer->done()) {
                ResumeWith(WaitResult::Done);
            } else if (hasDeadline && std::chrono::steady_clock::now() >= deadline) {
                ResumeWith(WaitResult::TimedOut);
            }
            if (suspended || running) return;
        }
        // Only the jobs queued before this pump: one that posts another waits a frame.
        std::size_t due = 0;
        {
            std::lock_guard lock(mutex);
            due = jobCount;
        }
        while (due-- > 0 && !suspended && !stopping) {
            {
                std::lock_guard lock(mutex);
                if (jobCount == 0) return;
                current = PopJob();
                hasJobs.store(jobCount > 0, std::memory_order_release);
            }
            Start();
        }
    }

    const Mode mode;
    const std::thread::id mainThread = std::this_thread::get_id();

private:
    void RunThread() {
        workerId.store(std::this_thread::get_id());
        for (;;) {
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || jobCount > 0; });
                if (stopping) return;
                current = PopJob();
                hasJobs.store(jobCount > 0, std::memory_order_release);
            }
            Job<> job = current();
            Job<>::Handle h = job.Release();
            h.promise().queue = this;
            h.resume();  // waits block here, so the job has ended when this returns
            assert(h.done());
            h.destroy();
            current = nullptr;
        }
    }

    // The queued jobs are a ring in `jobs`, so that posting and taking reuse its slots;
    // a full ring doubles, keeping the order. Under mutex.
    void PushJob(JobQueue::JobMaker&& job) {
        if (jobCount == jobs.size()) {
            std::vector<JobQueue::JobMaker> grown(std::max<std::size_t>(jobs.size() * 2, JobQueue::RESERVED_JOBS));
            for (std::size_t i = 0; i < jobCount; ++i) grown[i] = std::move(jobs[(firstJob + i) % jobs.size()]);
            jobs.swap(grown);
            firstJob = 0;
        }
        jobs[(firstJob + jobCount) % jobs.size()] = std::move(job);
        ++jobCount;
    }
    JobQueue::JobMaker PopJob() {
        JobQueue::JobMaker job = std::move(jobs[firstJob]);
        firstJob = (firstJob + 1) % jobs.size();
        --jobCount;
        return job;
    }

    void Start() {
        Job<> job = current();
        top = job.Release();
        top.promise().queue = this;
        Run(top);
    }

    void TransferDone(std::uint64_t serial) {
        if (parking || running || !suspended || serial != waitSerial) return;
        ResumeWith(WaitResult::Done);
    }

    void ResumeWith(WaitResult result) {
        const std::coroutine_handle<> h = suspended;
        suspended = {};
        waiter->result = result;
        waiter = nullptr;
        Run(h);
    }

    // Runs the job until it suspends or ends; frees it when it has ended.
    void Run(std::coroutine_handle<> h) {
        // The job may destroy the queue that runs it: this state stays until it returns.
        const std::shared_ptr<JobQueueState> keep = shared_from_this();
        running = true;
        h.resume();
        running = false;
        if (top.done()) {
            top.destroy();  // the frame before the callable whose captures it uses
            top = {};
            current = nullptr;
        }
    }

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<JobQueue::JobMaker> jobs;  // guarded by mutex: the ring's slots
    std::size_t firstJob = 0, jobCount = 0;  // guarded by mutex
    std::atomic<bool> hasJobs{false};
    std::atomic<bool> stopping{false};  // written under mutex

    // The running job's maker: its captures live here while the job does.
    JobQueue::JobMaker current;

    // Threaded.
    std::thread thread;  // started by the first Post, under mutex
    std::atomic<std::thread::id> workerId{};
    std::mutex joinMutex;

    // EventDriven, main thread only.
    Job<>::Handle top{};
    std::coroutine_handle<> suspended;
    JobQueue::TransferWait* waiter = nullptr;  // in the suspended frame
    bool hasDeadline = false;
    std::chrono::steady_clock::time_point deadline;
    std::uint64_t waitSerial = 0;
    bool parking = false;
    bool running = false;

    friend class JobQueue;
};

namespace {

// The EventDriven queues, for PumpAll. Main thread only. An entry is nulled when its
// queue goes during a pump and swept after it.
std::vector<std::shared_ptr<JobQueueState>>& Pumped() {
    static std::vector<std::shared_ptr<JobQueueState>> queues;
    return queues;
}
bool g_pumping = false;
bool g_sweep = false;

void Sweep() {
    auto& queues = Pumped();
    std::erase(queues, nullptr);
    g_sweep = false;
}

}  // namespace

JobQueue::JobQueue(Mode mode) : _state(std::make_shared<JobQueueState>(mode)) {
    if (mode == Mode::EventDriven) Pumped().push_back(_state);
}

JobQueue::~JobQueue() {
    Stop();
    if (_state->mode != Mode::EventDriven) return;
    auto& queues = Pumped();
    const auto it = std::find(queues.begin(), queues.end(), _state);
    if (it == queues.end()) return;
    if (g_pumping) {
        *it = nullptr;
        g_sweep = true;
    } else {
        queues.erase(it);
    }
}

void JobQueue::Post(JobMaker job) { _state->Post(std::move(job)); }
void JobQueue::Stop() { _state->Stop(); }
bool JobQueue::stopping() const { return _state->stopping; }
JobQueue::Mode JobQueue::mode() const { return _state->mode; }
bool JobQueue::onWorkerThread() const { return _state->onWorkerThread(); }

bool JobQueue::TransferWait::Suspend(JobQueueState* queue, std::coroutine_handle<> h) {
    if (!transfer) {
        result = WaitResult::Done;
        return false;
    }
    // Only queues run jobs; one run some other way has no stop flag and simply blocks.
    if (!queue) {
        while (!transfer->WaitFor(WAIT_SLICE)) {
        }
        result = WaitResult::Done;
        return false;
    }
    if (queue->mode == Mode::Threaded) {
        result = queue->Block(*transfer, limit);
        return false;
    }
    return queue->Park(*this, h);
}

void JobQueue::PumpAll() {
    auto& queues = Pumped();
    if (queues.empty() || g_pumping) return;
    g_pumping = true;
    // By index: a job may make or destroy queues while this walks them.
    for (std::size_t i = 0; i < queues.size(); ++i) {
        if (!queues[i] || !queues[i]->HasWork()) continue;
        const std::shared_ptr<JobQueueState> queue = queues[i];
        queue->Pump();
    }
    g_pumping = false;
    if (g_sweep) Sweep();
}
