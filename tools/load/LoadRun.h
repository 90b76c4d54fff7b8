// Plays many simulated players against one or more servers: registers their identities,
// then schedules requests open-loop at the given rate (each request's time is fixed in
// advance, whatever the answers), drawn from the mix, spread round-robin over the
// targets and sent by a pool of worker threads. Fills the report and the ledger the
// count check reads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "LoadLedger.h"
#include "LoadOptions.h"
#include "LoadReport.h"

namespace httplib {
class Client;
}

class LoadRun {
public:
    explicit LoadRun(const LoadOptions& options);

    // Registration, the timed run and the wait for the last answers. False with a
    // message when the players cannot be registered (nothing timed was sent then).
    bool Run(std::string& error);

    LoadReport& report() { return _report; }
    const LoadLedger& ledger() const { return _ledger; }

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        RequestKind kind = RequestKind::Event;
        Clock::time_point scheduled;
        int target = 0;
        int player = 0;
        long long grade = 0;
        long long seq = 0;
        unsigned draw = 0;
    };
    struct Player {
        std::string userId, accessToken;  // the token stays in memory only
    };
    // One HTTP answer: status 0 and error set when nothing came back.
    struct Answer {
        int status = 0;
        std::string body, error;
    };
    class Worker;

    bool Register(std::string& error);
    void Schedule();
    void Perform(Worker& w, const Job& job);
    void Record(Worker& w, RequestKind kind, Clock::time_point scheduled, Clock::time_point sent, const Answer& a,
                bool answerOk);

    const LoadOptions& _options;
    std::string _runId;
    std::vector<Player> _players;

    std::mutex _queueLock;
    std::condition_variable _queueReady;
    std::deque<Job> _queue;
    bool _scheduleDone = false;

    std::mutex _ledgerLock;  // guards _ledger and the merge of the workers' reports
    LoadLedger _ledger;
    LoadReport _report;
    Clock::time_point _start;
};
