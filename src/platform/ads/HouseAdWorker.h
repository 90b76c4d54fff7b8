// The one worker thread of a house-ad SDK: runs its jobs in FIFO order (loads, event
// posts, notifications), so the notifications of one SDK keep the order they were
// queued in. Jobs block on their transfers (HttpTransfer::WaitFor), never spin; Stop
// ends such waits within a slice and joins. Shared by the SDK and the ad objects it made,
// which may outlive it: after Stop, posted jobs are dropped.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <atomic>

#include "platform/HttpClient.h"
#include "platform/ads/HouseAdFill.h"

class HouseAdWorker {
public:
    // http must outlive the worker's Stop. host is "name:port" of the ad server.
    HouseAdWorker(std::string host, IHttpClient& http, std::string logName);
    ~HouseAdWorker();
    HouseAdWorker(const HouseAdWorker&) = delete;
    HouseAdWorker& operator=(const HouseAdWorker&) = delete;

    // Any thread. Dropped after Stop.
    void Post(std::function<void()> job);
    // Drops queued jobs, ends the running job's waits and joins. Idempotent; never from a job.
    void Stop();
    bool stopping() const;

    // Results for the main thread (the cross-promotion SDK's completions): any thread
    // posts, the main thread runs them in DrainResults, in posting order. Without
    // allocating when nothing is queued; dropped after Stop.
    void PostResult(std::function<void()> result);
    void DrainResults();
    bool onWorkerThread() const { return std::this_thread::get_id() == _workerId.load(); }

    const std::string& host() const { return _host; }
    const std::string& logName() const { return _logName; }
    void SetAppId(const std::string& appId);
    std::string appId() const;

    // Worker thread only: blocking steps of a job.
    // Sends and waits; false (error set) on a transport or HTTP failure, or when stopped.
    bool Fetch(HttpRequest request, HttpResponse& response, std::string& error);
    // GET /ads/fill and check the answer; false with error ("No fill", ...) otherwise.
    bool LoadFill(const std::string& format, const std::string& unit, const std::string& placement,
                  HouseAdFill& out, std::string& error);
    // Downloads and decodes out.pictureUrl into out.image and out.texture.
    bool LoadPicture(HouseAdFill& fill, std::string& error);
    // POST /ads/event, not waited for. Any thread (the request starts at once).
    void SendEvent(const std::string& fillId, const char* event);

    static constexpr long TIMEOUT_MS = 30000;

private:
    void Run();

    const std::string _host;
    IHttpClient& _http;
    const std::string _logName;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;  // guarded by _mutex
    bool _stopping = false;                   // guarded by _mutex
    std::string _appId;                       // guarded by _mutex
    std::vector<std::function<void()>> _results, _draining;  // _results guarded by _mutex
    std::atomic<bool> _hasResults{false};
    std::thread _thread;  // started by the first Post, under _mutex
    std::atomic<std::thread::id> _workerId{};
    std::mutex _joinMutex;  // Stop may come from two threads
};
