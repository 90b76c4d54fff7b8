/*
 * Runs a load test: registers the players, then lets one thread queue jobs at fixed times while a
 * pool of workers sends them and waits for the answers. The times do not depend on how fast
 * answers come, so a slow server makes the queue grow rather than the load shrink. Each worker
 * counts into its own tables, which are merged into the report after the threads are joined, while
 * the ledger is shared and written under a lock. Registration must finish first, because later
 * steps index the players and ledger identities it fills.
 */
#include "LoadRun.h"

#include <httplib.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <thread>

#include "GameTraffic.h"
#include "online/LeaderBoardRecords.h"

namespace {

constexpr const char* FORM = "application/x-www-form-urlencoded";

// Drawn from the system's random source and not from --seed, so two runs with the same seed still
// get different markers. Hex digits also contain none of the characters LoadLedger::Load refuses.
std::string RandomRunId() {
    std::random_device rd;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(rd()));
    return buf;
}

// Gives an empty string for a missing key, a value that is not a string and a body that failed to
// parse, so callers need only test for empty.
std::string Text(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// The HTTP clients and counters of one thread. The clients stand in the order of the options'
// targets, so a job's target number indexes them. No other thread touches a worker before the
// join, so it needs no lock.
class LoadRun::Worker {
public:
    Worker(const LoadOptions& options) {
        for (const std::string& t : options.targets) {
            auto c = std::make_unique<httplib::Client>(t);
            // 1500 ms becomes 1 s and 500000 microseconds. The limit applies to connecting,
            // reading and writing separately, so a whole request can take longer.
            const time_t sec = options.timeoutMs / 1000;
            const time_t usec = (options.timeoutMs % 1000) * 1000;
            c->set_connection_timeout(sec, usec);
            c->set_read_timeout(sec, usec);
            c->set_write_timeout(sec, usec);
            clients.push_back(std::move(c));
        }
    }
    Answer Get(int target, const std::string& path) { return Read(clients[target]->Get(path)); }
    Answer Post(int target, const std::string& path, const std::string& body) {
        return Read(clients[target]->Post(path, body, FORM));
    }

    std::vector<std::unique_ptr<httplib::Client>> clients;
    std::array<LoadReport::Kind, REQUEST_KINDS> kinds;
    Clock::time_point lastAnswer{};
    Clock::time_point lastSent{};

private:
    static Answer Read(const httplib::Result& r) {
        Answer a;
        if (!r) {
            a.error = httplib::to_string(r.error());
            return a;
        }
        a.status = r->status;
        a.body = r->body;
        return a;
    }
};

LoadRun::LoadRun(const LoadOptions& options) : _options(options), _runId(RandomRunId()) {
    _ledger.runId = _runId;
    _report.rate = options.rate;
    _report.seconds = options.seconds;
    _report.targets = static_cast<int>(options.targets.size());
    _report.connections = options.connections;
    _report.mix = options.mix.ToText();
}

void LoadRun::Record(Worker& w, RequestKind kind, Clock::time_point scheduled, Clock::time_point sent, const Answer& a,
                     bool answerOk) {
    const Clock::time_point done = Clock::now();
    LoadReport::Kind& k = w.kinds[static_cast<int>(kind)];
    ++k.sent;
    ++k.statuses[a.status];
    // Registration runs before _start and must not count towards the send window.
    if (kind != RequestKind::Register) w.lastSent = std::max(w.lastSent, sent);
    // An unanswered request counts as sent and as an error but adds no latency, so time-outs show
    // in the error counts and not in the percentiles.
    if (a.status == 0) {
        ++k.errors["transport: " + a.error];
        return;
    }
    w.lastAnswer = std::max(w.lastAnswer, done);
    k.fromScheduled.Add(std::chrono::duration<double, std::milli>(done - scheduled).count());
    k.fromSent.Add(std::chrono::duration<double, std::milli>(done - sent).count());
    if (a.status != 200) {
        ++k.errors["http " + std::to_string(a.status)];
    } else if (!answerOk) {
        ++k.errors["bad answer"];
    }
}

// Players are split among the threads by stride: with 4 threads, thread 1 takes players 1, 5, 9
// and so on. No two threads write the same element of _players or failures, so neither needs a
// lock. One player without an id and token after three attempts fails the whole run.
bool LoadRun::Register(std::string& error) {
    _players.assign(static_cast<std::size_t>(_options.players), {});
    std::vector<std::string> failures(_players.size());
    const int threads = std::max(1, std::min(_options.connections, _options.players));
    std::vector<std::thread> pool;
    std::vector<std::unique_ptr<Worker>> workers;
    for (int t = 0; t < threads; ++t) workers.push_back(std::make_unique<Worker>(_options));
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            Worker& w = *workers[t];
            for (int i = t; i < _options.players; i += threads) {
                const int target = i % static_cast<int>(_options.targets.size());
                // Setup, not measurement: a refused or dropped registration is tried again
                // under a new name (the first may have made an account whose token was lost).
                for (int attempt = 0; attempt < 3; ++attempt) {
                    // Unique per run, 2-20 characters as the identity service wants.
                    const std::string name =
                        "L" + _runId + "-" + std::to_string(i) + (attempt ? "r" + std::to_string(attempt) : "");
                    const Clock::time_point sent = Clock::now();
                    const Answer a = w.Post(target, "/identity/register", GameTraffic::RegisterBody(name));
                    const nlohmann::json j = nlohmann::json::parse(a.body, nullptr, false);
                    Player p{Text(j, "userId"), Text(j, "accessToken")};
                    const bool ok = a.status == 200 && !p.userId.empty() && !p.accessToken.empty();
                    // Each attempt is recorded, so retries raise the registration counts. There is
                    // no slot, so the send time stands in for the scheduled time.
                    Record(w, RequestKind::Register, sent, sent, a, ok);
                    if (ok) {
                        _players[i] = std::move(p);
                        failures[i].clear();
                        break;
                    }
                    failures[i] = a.status ? "status " + std::to_string(a.status) : a.error;
                }
            }
        });
    }
    for (auto& t : pool) t.join();
    for (auto& w : workers) {
        for (int i = 0; i < REQUEST_KINDS; ++i) _report.kinds[i].Append(w->kinds[i]);
    }
    for (std::size_t i = 0; i < failures.size(); ++i) {
        if (!failures[i].empty()) {
            error = "registering player " + std::to_string(i) + " failed: " + failures[i];
            return false;
        }
    }
    // Kept in the order of _players, because job.player indexes both lists.
    for (const Player& p : _players) _ledger.identities.push_back({p.userId, 0, 0});
    return true;
}

// Decides all jobs on one thread from one seeded generator, so the same options and seed give the
// same sequence of jobs whatever the servers do. Adding, removing or reordering a draw changes
// that sequence for existing seeds.
void LoadRun::Schedule() {
    std::mt19937_64 random(_options.seed);
    const long long total = static_cast<long long>(_options.seconds * _options.rate);
    const auto period = std::chrono::duration<double>(1.0 / _options.rate);
    const int targets = static_cast<int>(_options.targets.size());
    std::vector<long long> grades(_players.size());
    // The increment comes before the use, so player 3 starts at 103 and first uploads 104.
    for (std::size_t i = 0; i < grades.size(); ++i) grades[i] = 100 + static_cast<long long>(i);
    long long seq = 0;
    for (long long i = 0; i < total; ++i) {
        Job job;
        // Worked out from the slot number and not from the previous job, so delays do not add up:
        // at 100 a second, slot 250 is due 2.5 s after _start.
        job.scheduled = _start + std::chrono::duration_cast<Clock::duration>(period * static_cast<double>(i));
        job.kind = _options.mix.Pick(random() % _options.mix.total());
        job.target = static_cast<int>(i % targets);
        job.seq = seq++;
        job.draw = static_cast<unsigned>(random());
        if (!_players.empty()) job.player = static_cast<int>(random() % _players.size());
        std::vector<Job> jobs{job};
        if (job.kind == RequestKind::Upload) {
            // Grades rise per player; a race sends the next two at once, on two targets when
            // there are several, and takes the next slot as well.
            jobs[0].grade = ++grades[job.player];
            // A race needs a following slot, so the run never exceeds total. With the player at
            // 100, it queues 101 and 102, both due at the first slot's time, and skipping the
            // second slot keeps the average rate. The second job takes its own sequence number.
            if (static_cast<int>(random() % 100) < _options.racePercent && i + 1 < total) {
                Job second = job;
                second.grade = ++grades[job.player];
                second.target = static_cast<int>((i + 1) % targets);
                second.seq = seq++;
                jobs.push_back(second);
                ++i;
            }
        }
        // Returns at once when the time has passed, so a late schedule catches up while the jobs
        // keep their original times and the delay shows in the latency.
        std::this_thread::sleep_until(job.scheduled);
        {
            std::lock_guard<std::mutex> lock(_queueLock);
            for (const Job& j : jobs) _queue.push_back(j);
        }
        if (jobs.size() == 1) {
            _queueReady.notify_one();
        } else {
            // Waking a single worker could send the pair one after the other instead of at once.
            _queueReady.notify_all();
        }
    }
    {
        // Set under the lock, so that a worker between testing the condition and going to sleep
        // cannot miss it and wait forever.
        std::lock_guard<std::mutex> lock(_queueLock);
        _scheduleDone = true;
    }
    _queueReady.notify_all();
}

void LoadRun::Perform(Worker& w, const Job& job) {
    // The sequence number is unique within the run, so a marker names one request. The -e and -a
    // parts must match the ledger's EventPattern and AnonymousPattern.
    const std::string marker = _runId + (job.kind == RequestKind::Anon ? "-a" : "-e") + std::to_string(job.seq);
    const int level = 1 + static_cast<int>(job.draw % 45);
    const Clock::time_point sent = Clock::now();
    switch (job.kind) {
        case RequestKind::Event: {
            const GameTraffic::Event e = GameTraffic::PickEvent(job.draw % 100, level);
            const std::string mid = "load-" + _runId + "-" + std::to_string(job.player);
            const Answer a = w.Get(job.target, GameTraffic::EventPath(mid, e.type, e.action, e.ext, marker));
            Record(w, job.kind, job.scheduled, sent, a, true);
            std::lock_guard<std::mutex> lock(_ledgerLock);
            _ledger.events[marker] = a.status;
            break;
        }
        case RequestKind::Upload: {
            const Player& p = _players[job.player];
            {
                // Counted before it leaves: an upload that gets no answer may still be stored.
                std::lock_guard<std::mutex> lock(_ledgerLock);
                auto& id = _ledger.identities[job.player];
                id.maxSent = std::max(id.maxSent, job.grade);
            }
            const GameTraffic::FormPost post = GameTraffic::Upload(p.userId, p.accessToken, job.grade, level, "Germany");
            const Answer a = w.Post(job.target, post.path, post.body);
            RatingRoot root;
            // The chain stops at the first part the answer lacks, so an incomplete answer is
            // counted as bad instead of dereferencing null. A rank above 0 is required here,
            // unlike for anonymous uploads.
            const bool ok = LeaderBoardJson::Parse(a.body, root) && root.modules && root.modules->uploadUserInfo &&
                            root.modules->uploadUserInfo->data && root.modules->uploadUserInfo->data->rank > 0;
            Record(w, job.kind, job.scheduled, sent, a, ok);
            if (a.status == 200) {
                std::lock_guard<std::mutex> lock(_ledgerLock);
                auto& id = _ledger.identities[job.player];
                // The answers to a race can arrive in either order: the maximum keeps 102 even
                // when the answer to 101 comes last.
                id.maxAnswered = std::max(id.maxAnswered, job.grade);
            }
            break;
        }
        case RequestKind::Anon: {
            // There is no identity to look up afterwards, so the country field carries the marker
            // that identifies this upload.
            const GameTraffic::FormPost post = GameTraffic::Upload("", "", 1 + job.draw % 5000, level, marker);
            const Answer a = w.Post(job.target, post.path, post.body);
            RatingRoot root;
            const bool ok = LeaderBoardJson::Parse(a.body, root) && root.modules && root.modules->uploadUserInfo &&
                            root.modules->uploadUserInfo->data;
            Record(w, job.kind, job.scheduled, sent, a, ok);
            std::lock_guard<std::mutex> lock(_ledgerLock);
            _ledger.anonymous[marker] = a.status;
            break;
        }
        case RequestKind::TopTen: {
            const GameTraffic::FormPost post = GameTraffic::TopTen();
            const Answer a = w.Post(job.target, post.path, post.body);
            Root root;
            const bool ok = LeaderBoardJson::Parse(a.body, root) && root.modules && root.modules->getRankList;
            Record(w, job.kind, job.scheduled, sent, a, ok);
            break;
        }
        case RequestKind::Config: {
            const Answer a = w.Get(job.target, "/config");
            Record(w, job.kind, job.scheduled, sent, a, nlohmann::json::parse(a.body, nullptr, false).is_object());
            break;
        }
        case RequestKind::Ad: {
            // All choices about the ad come from one draw. Of its 100 possible last two digits, 40
            // end in 0 to 3 and are rewarded, and the 28 of those below 70 pay. Of the other 60,
            // the values 4 to 9 lead to a tap.
            const bool rewarded = job.draw % 10 < 4;
            const Answer a = w.Get(job.target, GameTraffic::AdFillPath(rewarded ? "rewarded" : "interstitial"));
            const nlohmann::json j = nlohmann::json::parse(a.body, nullptr, false);
            const bool isObject = j.is_object();
            // An answer without an ad is still good as long as it has the fill field.
            Record(w, job.kind, job.scheduled, sent, a, isObject && j.contains("fill"));
            const std::string id = isObject ? Text(j, "id") : std::string();
            if (a.status != 200 || !isObject || !j.value("fill", false) || id.empty()) break;
            {
                std::lock_guard<std::mutex> lock(_ledgerLock);
                _ledger.fills[id] = 1;
            }
            // What the player's ad does next: it shows, and a rewarded video pays or is
            // skipped; now and then an interstitial is tapped.
            std::vector<const char*> events{"impression"};
            if (rewarded) {
                events.push_back(job.draw % 100 < 70 ? "reward" : "skip");
            } else if (job.draw % 100 < 10) {
                events.push_back("click");
            }
            for (const char* event : events) {
                const Clock::time_point at = Clock::now();
                const Answer e = w.Post(job.target, "/ads/event", GameTraffic::AdEventBody(id, event));
                // Ad events follow a fill and have no slot of their own, so both latencies start
                // at the same moment.
                Record(w, RequestKind::AdEvent, at, at, e, true);
                std::lock_guard<std::mutex> lock(_ledgerLock);
                _ledger.adEvents[id + " " + event] = e.status;
            }
            break;
        }
        case RequestKind::AdEvent:
        case RequestKind::Register:
            break;
    }
}

bool LoadRun::Run(std::string& error) {
    _ledger.startedAt = static_cast<long long>(std::time(nullptr)) - 1;
    if (!Register(error)) return false;
    // Scripts and tests wait for this line before they disturb the servers.
    std::printf("load: %d players registered; running %.1f requests a second for %.1f s\n", _options.players,
                _options.rate, _options.seconds);
    std::fflush(stdout);

    // Fresh workers, because Register has already merged the counts of its own; using those again
    // would count registrations twice.
    std::vector<std::unique_ptr<Worker>> workers;
    for (int t = 0; t < _options.connections; ++t) workers.push_back(std::make_unique<Worker>(_options));
    // A little head start so the first requests are not late because threads were starting.
    _start = Clock::now() + std::chrono::milliseconds(50);
    std::vector<std::thread> pool;
    for (int t = 0; t < _options.connections; ++t) {
        pool.emplace_back([this, &w = *workers[t]] {
            for (;;) {
                Job job;
                {
                    std::unique_lock<std::mutex> lock(_queueLock);
                    _queueReady.wait(lock, [this] { return !_queue.empty() || _scheduleDone; });
                    // The wait ends with an empty queue only once the schedule is done, so jobs
                    // still queued at that point are sent before the workers leave.
                    if (_queue.empty()) return;
                    job = _queue.front();
                    _queue.pop_front();
                }
                Perform(w, job);
            }
        });
    }
    Schedule();
    for (auto& t : pool) t.join();
    // Starting from _start gives windows of zero when nothing was sent or answered, since an idle
    // worker's times stay at their defaults.
    Clock::time_point last = _start, lastSent = _start;
    for (auto& w : workers) {
        for (int i = 0; i < REQUEST_KINDS; ++i) _report.kinds[i].Append(w->kinds[i]);
        last = std::max(last, w->lastAnswer);
        lastSent = std::max(lastSent, w->lastSent);
    }
    _report.elapsed = std::chrono::duration<double>(last - _start).count();
    _report.sendWindow = std::chrono::duration<double>(lastSent - _start).count();
    return true;
}
