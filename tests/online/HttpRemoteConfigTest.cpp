/*
 * Runs HttpRemoteConfig against a loopback server and checks which values are in force after a
 * fetch, an activation, a failure and a restart. ConfigServer serves an answer the test sets,
 * CompletionLog collects completions from whichever thread runs them, and the fixture's Fetch ties
 * them into one blocking call. Fetched values take effect only through ActivateFetched, so tests
 * read before and after it. The parameterized suite repeats the fetch tests in both job modes,
 * which is why the waits also pump the job queues. The closing tests check number reading and
 * writing without a server.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/CurlHttpClient.h"
#include "platform/HttpRemoteConfig.h"
#include "platform/JobQueue.h"
#include "support/LoopbackServer.h"
#include "support/QuietLog.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// What one completion saw: the outcome and the thread it ran on.
struct Outcome {
    FetchStatus status = FetchStatus::Failure;
    std::string message;
    std::thread::id thread;
};

// Gathers completions under a mutex, since they may arrive on a worker thread. The callbacks point
// back to the log, so it has to outlive any fetch that was given one.
class CompletionLog {
public:
    // Each call gives a fresh callback into the same list, so two fetches can share a log and
    // their outcomes stand in order of arrival.
    IRemoteConfigSdk::FetchCompletion Make() {
        return [this](FetchStatus status, const std::string& message) {
            std::lock_guard lock(_mutex);
            // The thread id is taken inside the callback, which lets a test tell a worker from its
            // own thread.
            _outcomes.push_back({status, message, std::this_thread::get_id()});
            _cv.notify_all();
        };
    }
    // The outcomes once count have arrived, or nullopt after the limit. Pumps the job
    // queues meanwhile, as frames would, for a remote config without a thread.
    std::optional<std::vector<Outcome>> Wait(std::size_t count, std::chrono::milliseconds limit = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(_mutex);
        for (;;) {
            // The count is checked before the deadline, so a limit of 0 still returns outcomes
            // that are already there.
            if (_outcomes.size() >= count) return _outcomes;
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            // Pumping may run a completion on this very thread, and that callback locks the same
            // mutex; holding it here would deadlock.
            lock.unlock();
            JobQueue::PumpAll();
            lock.lock();
            // Wakes early when a worker delivers the last outcome; otherwise gives up after a
            // millisecond so the loop can pump again.
            _cv.wait_for(lock, 1ms, [&] { return _outcomes.size() >= count; });
        }
    }
    std::size_t size() {
        std::lock_guard lock(_mutex);
        return _outcomes.size();
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    std::vector<Outcome> _outcomes;
};

// A config server on loopback whose answer the test sets; counts the requests.
class ConfigServer {
public:
    ConfigServer() {
        server.http().Get("/config", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the gate, so a test can see that a request has arrived while its
            // answer is still held back.
            ++requests;
            // Waits before taking the lock, so Answer can still change the reply meanwhile; the
            // text and status are read only after the gate lets go.
            if (gate) gate->Wait(5s);
            std::lock_guard lock(_mutex);
            res.status = status;
            res.set_content(body, "application/json");
        });
        // Kept in a field because a constructor cannot use a fatal gtest assertion; the tests
        // assert it themselves.
        started = server.Start();
    }
    void Answer(std::string text, int code = 200) {
        std::lock_guard lock(_mutex);
        body = std::move(text);
        status = code;
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(server.port()); }

    LoopbackServer server;
    // Atomic because the server's handler raises it while the test thread reads it.
    std::atomic<int> requests{0};
    Gate* gate = nullptr;  // set before the request arrives
    bool started = false;

private:
    // Guards the body and status, which Answer writes while the handler may be reading them.
    std::mutex _mutex;
    std::string body = "{}";
    int status = 200;
};

class HttpRemoteConfigTest : public ::testing::Test {
protected:
    // Virtual so that the parameterized fixture can run the same helpers in either mode; plain
    // tests get the threaded one.
    virtual JobQueue::Mode mode() const { return JobQueue::Mode::Threaded; }
    bool eventDriven() const { return mode() == JobQueue::Mode::EventDriven; }
    HttpRemoteConfig::Settings SettingsFor(const std::string& host, const std::string& folder = "") {
        HttpRemoteConfig::Settings s;
        s.host = host;
        s.http = &http;
        s.folder = folder;
        s.mode = mode();
        return s;
    }
    // Lets time pass as frames do: pumping the job queues.
    template <typename Done>
    void PumpUntil(Done done, std::chrono::milliseconds limit) {
        // Returns silently when the limit passes, so a caller that needs the condition has to
        // check it afterwards.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            JobQueue::PumpAll();
            std::this_thread::sleep_for(1ms);
        }
    }
    // One fetch to completion.
    Outcome Fetch(HttpRemoteConfig& sdk) {
        CompletionLog log;
        sdk.FetchAsync(0, log.Make());
        auto outcomes = log.Wait(1);
        if (!outcomes) {
            // A fatal assertion cannot be used in a function that returns a value. The empty
            // Outcome below has status Failure, so without this line a missing completion would
            // pass for a failed fetch.
            ADD_FAILURE() << "no completion";
            return {};
        }
        return outcomes->front();
    }

    CurlHttpClient http;
};

// The fetch's life, with its jobs on a worker thread or pumped on the main thread.
class HttpRemoteConfigModeTest : public HttpRemoteConfigTest, public ::testing::WithParamInterface<JobQueue::Mode> {
protected:
    // Feeds the suite's parameter into SettingsFor and eventDriven, so a test body needs no branch
    // of its own.
    JobQueue::Mode mode() const override { return GetParam(); }
};

TEST_P(HttpRemoteConfigModeTest, ActivatedValuesWinOverDefaultsAndOnlyAfterActivation) {
    ConfigServer server;
    ASSERT_TRUE(server.started);
    server.Answer(R"({"second_chance_times":3,"Interstitial_Interval_Times":2.9,"skin":"blue"})");
    HttpRemoteConfig sdk(SettingsFor(server.Host()));
    // One default shares its key with the server's answer and one does not, so both the override
    // and the fallback are visible after activation.
    sdk.SetDefaults({{"second_chance_times", -1}, {"Interstitial_Interval_Times_debug", 0.5}});

    const Outcome outcome = Fetch(sdk);
    EXPECT_EQ(outcome.status, FetchStatus::Success) << outcome.message;
    // Fetched but not activated: still the default.
    EXPECT_EQ(sdk.GetValue("second_chance_times").source(), ConfigValue::Source::Default);
    EXPECT_DOUBLE_EQ(sdk.GetValue("second_chance_times").DoubleValue(), -1.0);

    EXPECT_TRUE(sdk.ActivateFetched());
    EXPECT_FALSE(sdk.ActivateFetched()) << "the same fetch activates once";
    EXPECT_EQ(sdk.GetValue("second_chance_times").source(), ConfigValue::Source::Remote);
    EXPECT_DOUBLE_EQ(sdk.GetValue("second_chance_times").DoubleValue(), 3.0);
    EXPECT_DOUBLE_EQ(sdk.GetValue("Interstitial_Interval_Times").DoubleValue(), 2.9);
    EXPECT_EQ(sdk.GetValue("skin").StringValue(), "blue");
    // The server did not send this key, so its default still answers although other values are now
    // remote.
    EXPECT_EQ(sdk.GetValue("Interstitial_Interval_Times_debug").source(), ConfigValue::Source::Default);
    EXPECT_DOUBLE_EQ(sdk.GetValue("Interstitial_Interval_Times_debug").DoubleValue(), 0.5);
    // A key in neither set gives the Static source and empty text instead of failing.
    const ConfigValue missing = sdk.GetValue("nobody");
    EXPECT_EQ(missing.source(), ConfigValue::Source::Static);
    EXPECT_EQ(missing.StringValue(), "");

    // A later activation replaces the set whole: a key the server dropped falls back.
    server.Answer(R"({"skin":"red"})");
    // This answer holds only "skin". Were it merged into the earlier set, second_chance_times
    // would still read 3 from the remote side; instead its default answers again.
    EXPECT_EQ(Fetch(sdk).status, FetchStatus::Success);
    EXPECT_TRUE(sdk.ActivateFetched());
    EXPECT_EQ(sdk.GetValue("skin").StringValue(), "red");
    EXPECT_EQ(sdk.GetValue("second_chance_times").source(), ConfigValue::Source::Default);
}

TEST_F(HttpRemoteConfigTest, BadAnswersFailWithAMessageAndFetchNothing) {
    ConfigServer server;
    ASSERT_TRUE(server.started);
    std::string manyKeys = "{";
    // Counts from 0 through 100, which makes 101 keys, one more than is accepted.
    for (int i = 0; i <= 100; ++i) manyKeys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
    manyKeys += "}";
    const std::string huge = R"({"pad":")" + std::string(70 * 1024, 'x') + R"("})";
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* inMessage;
        // False only for the oversized answer, which ends as a failed transfer and writes no log
        // line of its own.
        bool logged = true;  // a wrong answer, not a failed transfer
    };
    const std::vector<Case> cases = {
        {"not JSON", "second_chance_times=3", 200, "not valid JSON"},
        {"an array", "[1,2]", 200, "not a JSON object"},
        {"a true value", R"({"a":true})", 200, "'a'"},
        {"a null value", R"({"a":null})", 200, "'a'"},
        {"a nested object", R"({"a":{"b":1}})", 200, "'a'"},
        {"a long text", R"({"a":")" + std::string(257, 'x') + R"("})", 200, "'a'"},
        {"a long key", "{\"" + std::string(129, 'k') + "\":1}", 200, "longer than 128"},
        {"101 keys", manyKeys, 200, "more than 100 keys"},
        {"an answer over 64 KiB", huge, 200, "larger", false},
        {"a server error", R"({"a":1})", 500, "500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuietLog quiet;
        HttpRemoteConfig sdk(SettingsFor(server.Host()));
        // Several bodies carry the key "a", so a 7 afterwards shows that nothing of a refused
        // answer got through. The 500 case has a body that would be valid, so there the status
        // alone causes the failure.
        sdk.SetDefaults({{"a", 7}});
        server.Answer(c.body, c.status);
        const Outcome outcome = Fetch(sdk);
        EXPECT_EQ(outcome.status, FetchStatus::Failure);
        EXPECT_NE(outcome.message.find(c.inMessage), std::string::npos) << outcome.message;
        EXPECT_FALSE(sdk.ActivateFetched());
        EXPECT_DOUBLE_EQ(sdk.GetValue("a").DoubleValue(), 7.0);
        // Exactly one line for a wrong answer and none for a failed transfer, so double logging
        // fails as well.
        EXPECT_EQ(quiet.lines.size(), c.logged ? 1u : 0u);
    }
}

TEST_F(HttpRemoteConfigTest, AnswersAtTheLimitsAreTaken) {
    std::string hundredKeys = "{";
    // Stops at 99, giving exactly 100 keys: the counterpart of the 101-key case that is refused.
    for (int i = 0; i < 100; ++i) hundredKeys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
    hundredKeys += "}";
    // Key and text sit exactly on their limits of 128 and 256; one character more in either is
    // refused in the test above.
    const std::string longKey(128, 'k');
    const std::string longText(256, 't');
    HttpRemoteConfig::Values values;
    std::string error;
    EXPECT_TRUE(HttpRemoteConfig::ParseValues(hundredKeys, values, error)) << error;
    EXPECT_EQ(values.size(), 100u);
    EXPECT_TRUE(HttpRemoteConfig::ParseValues("{\"" + longKey + "\":\"" + longText + "\", \"n\": -1e300}", values, error))
        << error;
    EXPECT_EQ(values[longKey], longText);
    // The map still holds the two entries of the previous parse, so finding it empty shows that
    // parsing replaces the contents instead of adding to them.
    EXPECT_TRUE(HttpRemoteConfig::ParseValues("{}", values, error)) << error;
    EXPECT_TRUE(values.empty());
}

TEST_P(HttpRemoteConfigModeTest, ServerDownFailsInAJobNeverInsideTheCall) {
    // A port without a listener makes the transfer itself fail, so no HTTP status is involved.
    HttpRemoteConfig sdk(SettingsFor("127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort())));
    sdk.SetDefaults({{"second_chance_times", -1}});
    CompletionLog log;
    std::atomic<bool> inCall{true};
    std::atomic<bool> ranInCall{false};
    auto record = log.Make();
    sdk.FetchAsync(0, [&](FetchStatus status, const std::string& message) {
        if (inCall) ranInCall = true;
        record(status, message);
    });
    inCall = false;
    auto outcomes = log.Wait(1);
    ASSERT_TRUE(outcomes);
    EXPECT_FALSE(ranInCall);
    EXPECT_EQ(outcomes->front().status, FetchStatus::Failure);
    EXPECT_NE(outcomes->front().message.find("/config"), std::string::npos) << outcomes->front().message;
    // One comparison covers both modes: event-driven jobs run on this thread while Wait pumps
    // them, threaded ones on a worker.
    EXPECT_EQ(outcomes->front().thread == std::this_thread::get_id(), eventDriven());
    EXPECT_FALSE(sdk.ActivateFetched());
    EXPECT_EQ(sdk.GetValue("second_chance_times").source(), ConfigValue::Source::Default);
}

TEST_P(HttpRemoteConfigModeTest, AnOfflineClientStillCompletesInAJob) {
    OfflineHttpClient offline;
    HttpRemoteConfig::Settings s;
    // Only the client and the mode are set, since the offline client fails without reaching a
    // server.
    s.http = &offline;
    s.mode = mode();
    HttpRemoteConfig sdk(s);
    CompletionLog log;
    sdk.FetchAsync(0, log.Make());
    EXPECT_EQ(log.size(), 0u) << "an answer ready at once still completes later";
    auto outcomes = log.Wait(1);
    ASSERT_TRUE(outcomes);
    const Outcome& outcome = outcomes->front();
    EXPECT_EQ(outcome.status, FetchStatus::Failure);
    EXPECT_NE(outcome.message.find(OfflineHttpClient::OFFLINE_ERROR), std::string::npos) << outcome.message;
    EXPECT_EQ(outcome.thread == std::this_thread::get_id(), eventDriven());
}

TEST_P(HttpRemoteConfigModeTest, AServerThatNeverAnswersTimesOut) {
    ConfigServer server;
    ASSERT_TRUE(server.started);
    Gate gate;
    // The gate stays shut during the fetch, so the server accepts the request but sends no answer.
    server.gate = &gate;
    HttpRemoteConfig::Settings s = SettingsFor(server.Host());
    s.timeoutMs = 300;
    HttpRemoteConfig sdk(s);
    const auto began = std::chrono::steady_clock::now();
    const Outcome outcome = Fetch(sdk);
    EXPECT_EQ(outcome.status, FetchStatus::Failure);
    // The bound lies well above the 300 ms timeout and below the handler's 5 s gate wait, so a
    // fetch that merely waited for the gate would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);
    // Lets the handler that is still held go on, so it does not sit out the rest of its wait.
    gate.Open();
}

TEST_P(HttpRemoteConfigModeTest, ASecondFetchWhileOneRunsAsksAgainAfterIt) {
    ConfigServer server;
    ASSERT_TRUE(server.started);
    server.Answer(R"({"a":1})");
    Gate gate;
    server.gate = &gate;
    HttpRemoteConfig sdk(SettingsFor(server.Host()));
    CompletionLog log;
    sdk.FetchAsync(0, log.Make());
    sdk.FetchAsync(0, log.Make());
    // The condition is never true, so this simply pumps for 100 ms, time in which a second request
    // sent too early would show up in the count.
    PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(server.requests.load(), 1) << "the second fetch waits for the first";
    gate.Open();
    auto outcomes = log.Wait(2);
    ASSERT_TRUE(outcomes);
    EXPECT_EQ((*outcomes)[0].status, FetchStatus::Success);
    EXPECT_EQ((*outcomes)[1].status, FetchStatus::Success);
    // Two requests for two calls: the second fetch is neither dropped nor answered with the first
    // one's result.
    EXPECT_EQ(server.requests.load(), 2);
}

TEST_P(HttpRemoteConfigModeTest, DestroyingCancelsTheRunningAndQueuedFetchesBeforeItReturns) {
    ConfigServer server;
    ASSERT_TRUE(server.started);
    Gate gate;
    server.gate = &gate;
    CompletionLog log;
    {
        auto sdk = std::make_unique<HttpRemoteConfig>(SettingsFor(server.Host()));
        sdk->FetchAsync(0, log.Make());
        sdk->FetchAsync(0, log.Make());
        // Let the first request reach the server before the SDK goes.
        PumpUntil([&] { return server.requests.load() > 0; }, 1s);
        ASSERT_EQ(server.requests.load(), 1);
        sdk.reset();
        // Read directly after the reset, with no pumping in between, so the destructor itself must
        // have run both completions.
        EXPECT_EQ(log.size(), 2u) << "both completions ran before the destructor returned";
    }
    // Opened only now, so the server cannot have answered earlier and the outcomes have to be
    // cancellations.
    gate.Open();
    // A limit of 0 is enough because both outcomes are already in the log.
    auto outcomes = log.Wait(2, 0ms);
    ASSERT_TRUE(outcomes);
    EXPECT_EQ((*outcomes)[0].status, FetchStatus::Cancelled);
    EXPECT_EQ((*outcomes)[1].status, FetchStatus::Cancelled);
}

TEST_F(HttpRemoteConfigTest, ActivatedValuesAreKeptForTheNextStart) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string folder = dir.File("data");  // made on the first write
    {
        ConfigServer server;
        ASSERT_TRUE(server.started);
        server.Answer(R"({"second_chance_times":2,"skin":"blue"})");
        HttpRemoteConfig first(SettingsFor(server.Host(), folder));
        EXPECT_EQ(Fetch(first).status, FetchStatus::Success);
        // Fetched but never activated is not kept.
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + HttpRemoteConfig::FILE_NAME));
        // Activation is what writes the file; the second instance below starts from it.
        EXPECT_TRUE(first.ActivateFetched());
    }
    // With no server behind the second instance, any remote value it reports must come from the
    // kept file.
    const std::string closed = "127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort());
    HttpRemoteConfig second(SettingsFor(closed, folder));
    second.SetDefaults({{"second_chance_times", -1}});
    // In force from the start, and still after a failed fetch and its activation.
    EXPECT_EQ(second.GetValue("second_chance_times").source(), ConfigValue::Source::Remote);
    EXPECT_EQ(Fetch(second).status, FetchStatus::Failure);
    // False because the failed fetch left nothing to activate; the kept values stay in force all
    // the same.
    EXPECT_FALSE(second.ActivateFetched());
    EXPECT_DOUBLE_EQ(second.GetValue("second_chance_times").DoubleValue(), 2.0);
    EXPECT_EQ(second.GetValue("skin").StringValue(), "blue");
    // Nothing but the file itself is left behind.
    int files = 0;
    // Counts every entry in the folder, so a leftover temporary file would raise the number above
    // 1.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(HttpRemoteConfigTest, ABrokenKeptFileIsLoggedAndIgnored) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // Three ways to be broken: JSON cut off before its closing brace, an array where an object is
    // needed, and an object as a value.
    for (const char* text : {"{\"second_chance_times\": 2", "[2]", "{\"second_chance_times\": {}}"}) {
        SCOPED_TRACE(text);
        dir.Write(HttpRemoteConfig::FILE_NAME, text);
        QuietLog quiet;
        // The test never calls FetchAsync, so the address only fills the setting; what is checked
        // happens while the kept file is loaded.
        HttpRemoteConfig sdk(SettingsFor("127.0.0.1:1", dir.path()));
        sdk.SetDefaults({{"second_chance_times", -1}});
        EXPECT_EQ(sdk.GetValue("second_chance_times").source(), ConfigValue::Source::Default);
        ASSERT_EQ(quiet.lines.size(), 1u);
        EXPECT_NE(quiet.lines[0].find(HttpRemoteConfig::FILE_NAME), std::string::npos) << quiet.lines[0];
    }
}

// Runs each test of the suite once per mode, and the name generator puts the mode into the test
// name in place of an index.
INSTANTIATE_TEST_SUITE_P(Modes, HttpRemoteConfigModeTest,
                         ::testing::Values(JobQueue::Mode::Threaded, JobQueue::Mode::EventDriven),
                         [](const auto& info) { return info.param == JobQueue::Mode::Threaded ? "Threaded" : "EventDriven"; });

TEST(ConfigValueTest, OnlyAWholeFiniteNumberReadsAsOne) {
    struct Case {
        const char* text;
        double expected;
    };
    // Surrounding spaces are accepted, so " -5 " reads as -5, but "12abc" gives 0 and not 12.
    // "1e999" overflows a double and also gives 0, as do the spellings of nan and infinity.
    for (const Case& c : std::vector<Case>{{"2.9", 2.9}, {" -5 ", -5.0}, {"+3", 3.0}, {"1e3", 1000.0}, {"0", 0.0},
                                           {"", 0.0}, {"12abc", 0.0}, {"nan", 0.0}, {"inf", 0.0}, {"0x10", 0.0},
                                           {"1e999", 0.0}, {"blue", 0.0}}) {
        EXPECT_DOUBLE_EQ(ConfigValue(c.text, ConfigValue::Source::Remote).DoubleValue(), c.expected) << c.text;
    }
}

// The web's library has no <charconv> for doubles: the portable forms must give the same
// texts and the same readings as the library's, so defaults and remote values agree
// across builds.
TEST(NumberTextTest, ThePortableFormsAgreeWithCharconv) {
    // Chosen for edges: both zeros, powers of ten where the notation may change, 9007199254740993,
    // which no double can hold exactly, and the smallest and largest magnitudes.
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 2.9, 0.5, -5.0, 10.0, 100.0, 1e3, 123456.0, 1234567.0,
                                  1e15, 1e16, 1e17, 1e21, 1e22, 1e23, 1.2345678901234567e20, 9007199254740993.0,
                                  0.1, 0.3, 1.0 / 3.0, 1e-5, 1e-7, 0.000123, 5e-324, 2.2250738585072014e-308,
                                  1.7976931348623157e308, 4.35, 3.14159, 65536.5};
    // A fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        double v = 0;
        // Random bits taken as a double reach the whole exponent range, which evenly spread
        // numbers would not. Some patterns are NaN or infinity and are left out.
        const std::uint64_t bits = random();
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
        // Thousandths from -1000 to 1000, the short decimals a config is likely to hold: a draw of
        // 2500000 cannot occur, while 1002900 becomes 2.9.
        values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) / 1000.0);
        // The random shift of 0 to 63 bits yields whole numbers of many different lengths instead
        // of nearly all huge ones.
        values.push_back(static_cast<double>(random() >> (random() % 64)));
    }
    int mismatches = 0;
    for (const double v : values) {
        const std::string text = HttpRemoteConfig::NumberText(v);
        // Counts each mismatch but prints only the first nine, so one systematic difference does
        // not flood the output.
        if (HttpRemoteConfig::PortableNumberText(v) != text && ++mismatches < 10) {
            ADD_FAILURE() << text << " written as " << HttpRemoteConfig::PortableNumberText(v);
        }
        // The two start values differ from each other, so a reader that returned true without
        // storing a result would show up in the comparisons.
        double read = 1.0, portable = 2.0;
        ASSERT_TRUE(HttpRemoteConfig::ReadNumber(text, read)) << text;
        ASSERT_TRUE(HttpRemoteConfig::PortableReadNumber(text, portable)) << text;
        // Compares bytes because == treats -0.0 and 0.0 as equal. Both readings are held against
        // the original number, so the text has to survive the round trip exactly.
        EXPECT_EQ(std::memcmp(&read, &v, sizeof v), 0) << text;
        EXPECT_EQ(std::memcmp(&portable, &v, sizeof v), 0) << text;
    }
    EXPECT_EQ(mismatches, 0);

    // No expected results are listed: the two readers only have to agree. The texts cover doubled
    // signs, cut-off exponents, hex, overflow, underflow, stray spaces and leading zeros.
    for (const char* text : {"2.9", "-5", "+3", "1e3", "1E3", ".5", "5.", "0", "-0", "", "+", "++3", "+-3", "-+3",
                             "12abc", "nan", "NAN", "inf", "-infinity", "0x10", "0X1p3", "1e", "1e+", "e5", ".",
                             "1e999", "-1e999", "1e-400", "4e-320", " 5", "5 ", "\v5", "1,5", "1.2.3", "--1",
                             "00012", "1e0001", "0.0000000000000000000000000000000000001"}) {
        double charconv = 11.0, portable = 11.0;
        const bool a = HttpRemoteConfig::ReadNumber(text, charconv);
        const bool b = HttpRemoteConfig::PortableReadNumber(text, portable);
        EXPECT_EQ(a, b) << '"' << text << '"';
        // The numbers are compared only when both readers accept the text; after a refusal only
        // the verdicts have to match.
        if (a && b) {
            EXPECT_EQ(std::memcmp(&charconv, &portable, sizeof charconv), 0) << text;
        }
    }
}

}  // namespace
