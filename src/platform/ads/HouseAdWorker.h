// The job queue of a house-ad SDK: runs its jobs in FIFO order (loads, event posts,
// notifications), so the notifications of one SDK keep the order they were queued in.
// Jobs await their transfers (JobQueue::Wait) on the queue's worker thread, or on the
// main thread between frames where there are no threads; Stop ends such waits and joins.
// Shared by the SDK and the ad objects it made, which may outlive it: after Stop, posted
// jobs are dropped.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/JobQueue.h"
#include "platform/ads/HouseAdFill.h"

class HouseAdWorker {
public:
    // http must outlive the worker's Stop. host is "name:port" of the ad server.
    HouseAdWorker(std::string host, IHttpClient& http, std::string logName,
                  JobQueue::Mode mode = JobQueue::DEFAULT_MODE);
    ~HouseAdWorker();
    HouseAdWorker(const HouseAdWorker&) = delete;
    HouseAdWorker& operator=(const HouseAdWorker&) = delete;

    // Any thread. Dropped after Stop. A job that waits is a coroutine (PostJob).
    void Post(std::function<void()> job);
    void PostJob(JobQueue::JobMaker job);
    // Drops queued jobs, ends the running job's waits (it goes on with "stopped") and
    // joins. Idempotent; never from a job.
    void Stop();
    bool stopping() const;
    JobQueue::Mode mode() const { return _jobs.mode(); }

    // Results for the main thread (the cross-promotion SDK's completions): any thread
    // posts, the main thread runs them in DrainResults, in posting order. Without
    // allocating when nothing is queued; dropped after Stop.
    void PostResult(std::function<void()> result);
    void DrainResults();
    // Whether the caller is the worker thread (never where jobs run on the main thread).
    bool onWorkerThread() const { return _jobs.onWorkerThread(); }

    const std::string& host() const { return _host; }
    const std::string& logName() const { return _logName; }
    void SetAppId(const std::string& appId);
    std::string appId() const;

    // Steps of this worker's jobs, co_awaited; the outputs belong to the awaiting job.
    // Sends and waits; false (error set) on a transport or HTTP failure, or when stopped.
    Job<bool> Fetch(HttpRequest request, HttpResponse& response, std::string& error);
    // GET /ads/fill and check the answer; false with error ("No fill", ...) otherwise.
    Job<bool> LoadFill(std::string format, std::string unit, std::string placement, HouseAdFill& out,
                       std::string& error);
    // Downloads and decodes out.pictureUrl into out.image and out.texture.
    Job<bool> LoadPicture(HouseAdFill& fill, std::string& error);
    // POST /ads/event, not waited for. Any thread (the request starts at once).
    void SendEvent(const std::string& fillId, const char* event);

    static constexpr long TIMEOUT_MS = 30000;

private:
    const std::string _host;
    IHttpClient& _http;
    const std::string _logName;
    mutable std::mutex _mutex;
    bool _stopping = false;  // guarded by _mutex
    std::string _appId;      // guarded by _mutex
    std::vector<std::function<void()>> _results, _draining;  // _results guarded by _mutex
    std::atomic<bool> _hasResults{false};
    JobQueue _jobs;  // last: stopped and gone before the rest its jobs use
};
