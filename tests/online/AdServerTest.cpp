// pelmora-server's house-ad network and remote configuration as the game's stand-ins meet
// them: the real binary on a free loopback port with its own folder, database and config,
// spoken to with a raw HTTP client; what it logs is read back from its standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "support/GameProcess.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"

// Starts the server binary over a temporary folder for a test, sends it HTTP requests and checks
// status, body, stored rows and log text. The fixture lays out an inventory, two pictures and a
// config but starts nothing, so a test can first rewrite those files and then call Start. Requests
// go to the port held by the process object, while rows are read straight from the SQLite file and
// messages from the file that takes standard error. Edits made while the server runs are watched
// through repeated requests. The tests for the fill rate and for refused starts run process
// objects of their own.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Enough of a picture for the server, which checks the signature only.
const std::string PNG_BYTES = std::string("\x89PNG\r\n\x1a\n", 8) + "not really pixels";
// Four signature bytes and then the same filler as the PNG text, so the two pictures differ at the
// front alone. The media test compares whole bodies, which shows that the right file was sent.
const std::string JPEG_BYTES = std::string("\xFF\xD8\xFF\xE0", 4) + "not really pixels";

// Builds one inventory entry. Each inner pair starts with a string, which is what makes nlohmann
// build an object instead of an array. Weight, placements, duration and link are left out, so
// tests that need the first three add them afterwards, and FillIsAnsweredInFullAndStored sees what
// the server fills in.
json Creative(const std::string& id, std::vector<std::string> formats, const std::string& picture = "pic.png") {
    return json{{"id", id},           {"formats", formats}, {"title", "T " + id}, {"body", "B"}, {"cta", "C"},
                {"background", "#112233"}, {"accent", "#AABBCC"}, {"picture", picture}};
}

// Outcome of one request, copied out of the httplib result so that it outlives the client.
struct Reply {
    int status = 0;  // 0: no answer
    std::string body;
    std::string type;
    // Parses with exceptions off: a body that is not JSON gives a discarded value. On that value
    // contains() is false, but value() still throws, so check the status before relying on fields.
    json Json() const { return json::parse(body, nullptr, false); }
};

// Gives each test its own folder and a server object that is not yet running. Helpers that talk
// HTTP need Start to have succeeded; the file helpers work before and after it.
class AdServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp also keeps the test body from running, so nothing is written to
        // paths built on an empty folder name.
        ASSERT_FALSE(dir.path().empty());
        std::filesystem::create_directory(AdsDir());
        Write("ads/pic.png", PNG_BYTES);
        Write("ads/photo.jpg", JPEG_BYTES);
        // One creative covers the four formats and names no placement, so a test that keeps this
        // inventory can get a fill for whichever format it asks.
        WriteInventory({Creative("alpha", {"interstitial", "rewarded", "banner", "native"})});
        // Mixed case, a fraction and a text are deliberate variety: the config test compares the
        // answer with this text character by character.
        WriteConfig(R"({"second_chance_times":2,"Interstitial_Interval_Times":1.5,"note":"hello"})");
    }

    std::string AdsDir() const { return dir.File("ads"); }
    std::string ErrFile() const { return dir.File("server.err"); }
    // Reads the whole file on each call, so finding a message proves that it was logged at some
    // point, not that the latest request caused it.
    std::string Log() const { return ReadFile(ErrFile()); }

    // Replaces a file through a rename, as editors do, so the change is always visible.
    void Write(const std::string& name, const std::string& bytes) {
        // The temporary name lies in the same folder as the target, so the rename stays within one
        // file system and swaps the file in one step. A server reading at that moment gets the old
        // or the new content, not half of it. A subfolder in the name must exist already.
        dir.Write(name + ".new", bytes);
        std::filesystem::rename(dir.File(name + ".new"), dir.File(name));
    }
    // Takes plain json values, not a stricter type, so a test can put a bare string where an entry
    // object belongs.
    void WriteInventory(const std::vector<json>& creatives) {
        json doc = json::object();
        doc["creatives"] = creatives;
        Write("ads/inventory.json", doc.dump());
    }
    void WriteConfig(const std::string& text) { Write("config.json", text); }

    // Appends extra after the usual options. Files a test wants the server to see at startup have
    // to be written before this call.
    void Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--db", dir.File("ads.db"), "--ads", AdsDir(), "--remote-config",
                                         dir.File("config.json")};
        args.insert(args.end(), extra.begin(), extra.end());
        // ASSERT returns from this helper only, not from the test that called it. After a failed
        // start the test goes on and its later checks fail as well, so look at the first failure.
        ASSERT_TRUE(server.Start(args, ErrFile())) << Log();
    }

    // Makes a new client per call, so calls share no connection and several threads can use this
    // at once. The timeout has to be longer than a configured fill delay, or the client gives up
    // first and the reply has status 0.
    Reply Get(const std::string& path, int timeoutSeconds = 5) {
        httplib::Client client("127.0.0.1", server.port);
        client.set_read_timeout(timeoutSeconds, 0);
        const auto r = client.Get(path.c_str());
        if (!r) return {};
        return {r->status, r->body, r->get_header_value("Content-Type")};
    }
    // Sends the body exactly as given, without encoding it, so a test controls each character of
    // the form, a stray quote included.
    Reply PostEvent(const std::string& body) {
        httplib::Client client("127.0.0.1", server.port);
        client.set_read_timeout(5, 0);
        const auto r = client.Post("/ads/event", body, "application/x-www-form-urlencoded");
        if (!r) return {};
        return {r->status, r->body, r->get_header_value("Content-Type")};
    }
    // For requests that should be accepted, whether or not they bring a creative. A status other
    // than 200 is recorded as a failure but the body is still returned; refusals are tested
    // through Get instead.
    json Fill(const std::string& query) {
        const Reply r = Get("/ads/fill?" + query);
        EXPECT_EQ(r.status, 200) << query << ": " << r.body;
        return r.Json();
    }
    // Asks until check holds (the server re-reads files when it is asked).
    template <typename Check>
    bool Eventually(Check check) {
        // The check makes the request that gives the server its chance to notice a new file, so
        // waiting without asking would not help. It runs every 20 ms or so; one that begins just
        // before the deadline may end after it.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            if (check()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Returns the first column of the first row, or -1 when the database cannot be opened or the
    // query fails. As -1 differs from a count of 0, a missing table cannot pass for an empty one.
    int Rows(const char* sql) {
        sqlite3* db = nullptr;
        int n = -1;
        // Read-only mode does not create a missing file, so this check cannot leave an empty
        // database behind for the server to find.
        if (sqlite3_open_v2(dir.File("ads.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
                n = sqlite3_column_int(s, 0);
            }
            sqlite3_finalize(s);
        }
        // SQLite usually hands back a handle even when opening fails, so closing sits outside the
        // branch; closing a null handle does nothing.
        sqlite3_close(db);
        return n;
    }
    // Gives the first row as texts, and an empty vector when there is no row or the query fails.
    // The SQL is built from strings, so pass in nothing but values the test has made or checked.
    std::vector<std::string> Row(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(dir.File("ads.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(s); ++i) {
                    const auto* t = sqlite3_column_text(s, i);
                    // The text belongs to the statement and is gone after finalize, hence the
                    // copy. NULL becomes "", so the result cannot tell it from an empty text.
                    out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
                }
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return out;
    }

    // Declared before server and therefore destroyed after it: the folder with the database and
    // the log outlives the process object.
    TempDir dir;
    ServerProcess server;
};

// Calls server.Start directly because the fixture's Start would pass its own folder and config.
// Native is asked with a placement, as a native request without one is refused.
TEST_F(AdServerTest, ShippedFolderAndConfigServeEveryFormat) {
    // No --ads and no --remote-config: the folder and file committed with the server.
    ASSERT_TRUE(server.Start({"--db", dir.File("ads.db")}, ErrFile())) << Log();
    EXPECT_EQ(Log().find("skipped"), std::string::npos) << Log();

    for (const std::string query : {"format=interstitial", "format=rewarded", "format=banner",
                                    "format=native&placement=game_over"}) {
        const json fill = Fill(query + "&unit=u&app=pelmora-house-app");
        // Has to be fatal: an answer without a fill has no creative, and reading a missing key
        // from a const json is undefined.
        ASSERT_TRUE(fill.value("fill", false)) << query << ": " << fill.dump();
        const json& c = fill["creative"];
        const Reply picture = Get(c["picture"].get<std::string>());
        EXPECT_EQ(picture.status, 200) << c.dump();
        EXPECT_EQ(picture.type, "image/png");
        // Compares just the 8 signature bytes, since the real pictures share nothing else with
        // PNG_BYTES.
        EXPECT_EQ(picture.body.compare(0, 8, PNG_BYTES, 0, 8), 0);
        // The limit is 150 * 1024 = 153600 bytes per picture.
        EXPECT_LE(picture.body.size(), 150u * 1024u);
        const Reply landing = Get(c["link"].get<std::string>());
        EXPECT_EQ(landing.status, 200);
        EXPECT_NE(landing.type.find("text/html"), std::string::npos);
    }
    const Reply status = Get("/ads/status");
    // Parsed objects compare without regard to key order, but the order of the formats in the
    // array counts.
    EXPECT_EQ(status.Json(), json::parse(R"({"ok":true,"formats":["interstitial","rewarded","banner","native"],
                                            "placements":["game_over"]})"));
    // Compared as text, unlike the status above, so key order and the spelling of numbers count
    // too.
    EXPECT_EQ(Get("/config").body, R"({"second_chance_times":-1,"second_chance_times_debug":-1,)"
                                   R"("Interstitial_Interval_Times":0,"Interstitial_Interval_Times_debug":0})");
}

// Follows one fill from the answer to its row. The expected creative holds what the entry did not
// say: a duration of 5 and a link made from the id. The picture comes back as a server path, not
// as the bare file name.
TEST_F(AdServerTest, FillIsAnsweredInFullAndStored) {
    Start();
    const json fill = Fill("format=rewarded&unit=pelmora-rewarded&app=pelmora-house-app");
    const json expectedCreative = {{"id", "alpha"},          {"title", "T alpha"},  {"body", "B"},
                                   {"cta", "C"},             {"link", "/ads/landing/alpha"},
                                   {"background", "#112233"}, {"accent", "#AABBCC"}, {"duration", 5.0},
                                   {"picture", "/ads/media/pic.png"}};
    EXPECT_EQ(fill["fill"], true);
    EXPECT_EQ(fill["format"], "rewarded");
    EXPECT_EQ(fill["adapter"], "HouseAdapter");
    // nlohmann compares numbers by value, so a duration sent as 5 or as 5.0 would match.
    EXPECT_EQ(fill["creative"], expectedCreative);
    const std::string id = fill.value("id", "");
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
    // The request named no placement, so that column is expected to read as "". The id was matched
    // against 32 hex digits just above, so it brings no quote into the SQL.
    EXPECT_EQ(Row("SELECT format, unit, app, placement, creative_id FROM ad_fills WHERE id = '" + id + "'"),
              (std::vector<std::string>{"rewarded", "pelmora-rewarded", "pelmora-house-app", "", "alpha"}));
    // Fill ids differ per fill.
    EXPECT_NE(Fill("format=rewarded").value("id", ""), id);
}

TEST_F(AdServerTest, EventsAreStoredOnlyForKnownFillsAndEvents) {
    Start();
    const std::string id = Fill("format=rewarded").value("id", "");
    struct Case {
        std::string body;
        int status;
    };
    // A known fill with the unknown event "install", or with no event, gives 400. A good event
    // with an unknown or absent fill gives 404, and so does an id with a quote and SQL comment
    // dashes added. The last case is refused because its extra value has 129 characters, though
    // fill and event are both good.
    const Case cases[] = {
        {"fill=" + id + "&event=impression", 200},
        {"fill=" + id + "&event=click", 200},
        {"fill=" + id + "&event=reward", 200},
        {"fill=" + id + "&event=skip", 200},
        {"fill=" + id + "&event=install", 400},
        {"fill=" + id, 400},
        {"fill=0123456789abcdef0123456789abcdef&event=click", 404},
        {"event=click", 404},
        {"fill=" + id + "'--&event=click", 404},
        {"fill=" + id + "&event=click&x=" + std::string(129, 'x'), 400},
    };
    for (const Case& c : cases) {
        const Reply r = PostEvent(c.body);
        EXPECT_EQ(r.status, c.status) << c.body << ": " << r.body;
        if (c.status == 200) {
            EXPECT_EQ(r.Json(), json::parse(R"({"ok":true})"));
        } else {
            EXPECT_TRUE(r.Json().contains("error")) << r.body;
        }
    }
    // Four of the ten cases expect 200, so four rows show that the refused ones stored nothing.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ad_events"), 4);
    EXPECT_EQ(Rows(("SELECT COUNT(DISTINCT event) FROM ad_events WHERE fill_id = '" + id + "'").c_str()), 4);
    // The fields come from the form, not from the query.
    httplib::Client client("127.0.0.1", server.port);
    // The query holds a valid fill and event while the form is empty. If the query counted, this
    // would be 200. An empty form lacks the event as well, so it gets 400 and not the 404 of a
    // form with an event but no fill.
    const auto r = client.Post(("/ads/event?fill=" + id + "&event=click").c_str(), "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
}

TEST_F(AdServerTest, MalformedFillRequestsAreRefused) {
    Start();
    // The longest value accepted; adding one "u" makes 129 and is refused. The cases apply this to
    // a unit, a placement and a parameter name.
    const std::string at128(128, 'u');
    struct Case {
        std::string query;
        int status;
    };
    // Format names are case-sensitive, and an empty placement counts as a missing one for native.
    // The last two cases are the accepted ones.
    const Case cases[] = {
        {"", 400},
        {"unit=u&app=a", 400},
        {"format=", 400},
        {"format=video", 400},
        {"format=Interstitial", 400},
        {"format=native", 400},
        {"format=native&placement=", 400},
        {"format=banner&unit=" + at128 + "u", 400},
        {"format=banner&placement=" + at128 + "u", 400},
        {"format=banner&" + at128 + "u=1", 400},
        {"format=banner&unit=" + at128, 200},
        {"format=native&placement=game_over", 200},
    };
    for (const Case& c : cases) {
        const Reply r = Get("/ads/fill?" + c.query);
        EXPECT_EQ(r.status, c.status) << c.query << ": " << r.body;
        EXPECT_EQ(r.type, "application/json") << c.query;
        EXPECT_TRUE(r.Json().contains(c.status == 200 ? "fill" : "error")) << c.query << ": " << r.body;
    }
    // One row for each of the two accepted cases, so a refused request leaves no fill behind.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM ad_fills"), 2);
}

// Candidates must match the format and, if they list placements, the one asked for. An entry
// without a list matches any placement, so "anywhere" turns up even for "shop", which no entry
// names.
TEST_F(AdServerTest, FillsComeOnlyFromMatchingCreatives) {
    json game = Creative("game", {"native"});
    game["placements"] = {"game_over"};
    json pause = Creative("pause", {"native"});
    // Two strings in braces become an array here, not a key with its value: nlohmann makes an
    // object only when each element is itself a pair.
    pause["placements"] = {"pause", "menu"};
    json anywhere = Creative("anywhere", {"native"});
    json full = Creative("full", {"interstitial"});
    json unused = Creative("unused", {"interstitial"});
    // A weight of 0 keeps the entry valid but out of the draw, so "full" has to win each
    // interstitial request.
    unused["weight"] = 0;
    WriteInventory({game, pause, anywhere, full, unused});
    Start();
    const std::map<std::string, std::set<std::string>> expected = {
        {"format=native&placement=game_over", {"game", "anywhere"}},
        {"format=native&placement=menu", {"pause", "anywhere"}},
        {"format=native&placement=shop", {"anywhere"}},
        {"format=interstitial", {"full"}},
    };
    for (const auto& [query, ids] : expected) {
        std::set<std::string> seen;
        // The choice is random, so the ids are gathered over 60 requests. With two equally likely
        // candidates the chance of missing one would be 2 in 2^60.
        for (int i = 0; i < 60; ++i) seen.insert(Fill(query)["creative"].value("id", "?"));
        EXPECT_EQ(seen, ids) << query;
    }
    const json none = Fill("format=rewarded");
    EXPECT_EQ(none, json::parse(R"({"fill":false,"reason":"no fill"})"));
    // The stored placement is the one asked for, not the entry's list. "pause" matches just the
    // "menu" query here, so whichever row comes first must say "menu".
    EXPECT_EQ(Row("SELECT placement FROM ad_fills WHERE creative_id = 'pause'"), std::vector<std::string>{"menu"});
    // The list is the sorted union over the entries: "menu" precedes "pause" although the entry
    // names them the other way round.
    EXPECT_EQ(Get("/ads/status").Json()["placements"], json::parse(R"(["game_over","menu","pause"])"));
}

TEST_F(AdServerTest, FillRateDecidesHowOftenAFillComes) {
    for (const int rate : {0, 50}) {
        SCOPED_TRACE(rate);
        // A fresh process and a separate database per rate, because the rate is fixed on the
        // command line at start.
        ServerProcess process;
        ASSERT_TRUE(process.Start({"--db", dir.File("rate" + std::to_string(rate) + ".db"), "--ads", AdsDir(),
                                   "--remote-config", dir.File("config.json"), "--ad-fill-rate", std::to_string(rate)},
                                  ErrFile()));
        httplib::Client client("127.0.0.1", process.port);
        const int requests = 400;
        int fills = 0;
        for (int i = 0; i < requests; ++i) {
            const auto r = client.Get("/ads/fill?format=banner");
            // Fatal because the next line reads through r, which is empty when no answer came.
            ASSERT_TRUE(r && r->status == 200);
            const json j = json::parse(r->body, nullptr, false);
            if (j.value("fill", false)) {
                ++fills;
            } else {
                ASSERT_EQ(j, json::parse(R"({"fill":false,"reason":"no fill"})"));
            }
        }
        // 50 %: the count's standard deviation is 10, so this is a 6-sigma band.
        if (rate == 0) {
            EXPECT_EQ(fills, 0);
        } else {
            // Half of 400 is 200, and the strict bounds accept 141 to 259.
            EXPECT_TRUE(fills > 140 && fills < 260) << fills;
        }
    }
}

TEST_F(AdServerTest, FillWaitsItsDelay) {
    Start({"--ad-fill-delay-ms", "400"});
    const auto t0 = Clock::now();
    EXPECT_TRUE(Fill("format=interstitial").value("fill", false));
    // The time includes the round trip, so it can exceed 400 ms but must not fall below it.
    EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(400));
    // Refusals are not delayed.
    const auto t1 = Clock::now();
    EXPECT_EQ(Get("/ads/fill?format=video").status, 400);
    // The bound lies below the 400 ms delay, so a refusal that waited like a fill would break it.
    EXPECT_LT(Clock::now() - t1, std::chrono::milliseconds(300));
}

// Fills are held back for a minute while the server must go on answering and then shut down
// promptly. From the first thread to the joins the checks are EXPECT, not ASSERT: an early return
// would destroy running threads and end the whole test program.
TEST_F(AdServerTest, SlowFillsLeaveRoomForOtherRequestsAndEndWhenTheServerStops) {
    Start({"--ad-fill-delay-ms", "60000"});
    // More slow fills than the server lets wait: the surplus is refused at once.
    constexpr int clients = 30;
    std::atomic<int> refusedAtOnce{0};
    std::atomic<int> stopping{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&] {
            // 70 s is longer than the 60 s delay, so a waiting client does not time out by itself
            // and drop out of both counts.
            const Reply r = Get("/ads/fill?format=interstitial", 70);
            if (r.status == 503 && r.body.find("too many") != std::string::npos) ++refusedAtOnce;
            if (r.status == 503 && r.body.find("stopping") != std::string::npos) ++stopping;
        });
    }
    // 30 clients minus 24 places leaves 6 refusals. Waiting for them makes sure the places are
    // taken before the prompt requests below are timed.
    EXPECT_TRUE(Eventually([&] { return refusedAtOnce.load() == clients - 24; })) << refusedAtOnce.load();

    // The leaderboard server's own paths and the config still answer promptly.
    const auto t0 = Clock::now();
    EXPECT_EQ(Get("/pelmora?type=ad_env&action=reward_show").status, 200);
    EXPECT_EQ(Get("/config").status, 200);
    EXPECT_EQ(Get("/ads/status").status, 200);
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));

    const auto stopAt = Clock::now();
    server.Terminate();
    EXPECT_EQ(server.WaitExit(std::chrono::seconds(10)), 0);
    // The delays still have most of their minute to run, so an end within 5 s shows that the
    // waiting fills were cut short.
    EXPECT_LT(Clock::now() - stopAt, std::chrono::seconds(5));
    // Joining comes before stopping is read, as the replies to the cut-off fills may still be on
    // their way to the threads.
    for (auto& t : threads) t.join();
    EXPECT_EQ(stopping.load(), 24);
}

TEST_F(AdServerTest, MediaServesOnlyPlainPictureNamesFromTheFolder) {
    Write("ads/.hidden.png", PNG_BYTES);
    std::filesystem::create_directory(dir.File("ads/sub"));
    Write("ads/sub/deep.png", PNG_BYTES);
    // A real picture one level above the ads folder, so a 404 for the paths that climb out cannot
    // be put down to a missing file.
    Write("outside.png", PNG_BYTES);
    Write("ads/notes.txt", "plain text");
    Start();
    struct Case {
        std::string name;
        int status;
        std::string type;
    };
    // Climbing paths come plain and percent-encoded, since decoding might turn an innocent-looking
    // name into a path. The type column is read for the 200 cases alone.
    const Case cases[] = {
        {"pic.png", 200, "image/png"},
        {"photo.jpg", 200, "image/jpeg"},
        {"missing.png", 404, ""},
        {".hidden.png", 404, ""},
        {"notes.txt", 404, ""},
        {"inventory.json", 404, ""},
        {"..%2Foutside.png", 404, ""},
        {"%2E%2E%2Foutside.png", 404, ""},
        {"../outside.png", 404, ""},
        {"sub%2Fdeep.png", 404, ""},
        {"sub/deep.png", 404, ""},
        {"%2Fetc%2Fpasswd", 404, ""},
        {"pic.png%00.txt", 404, ""},
        {"", 404, ""},
    };
    for (const Case& c : cases) {
        const Reply r = Get("/ads/media/" + c.name);
        EXPECT_EQ(r.status, c.status) << c.name;
        if (c.status == 200) {
            EXPECT_EQ(r.type, c.type) << c.name;
            EXPECT_EQ(r.body, c.type == "image/png" ? PNG_BYTES : JPEG_BYTES);
        }
    }
}

// The title lands in HTML, so its markup has to arrive as text. Looking for both the raw and the
// escaped form also catches a page that simply drops the title.
TEST_F(AdServerTest, LandingPageEscapesTheCreativeAndRefusesUnknownIds) {
    json c = Creative("alpha", {"banner"});
    c["title"] = "<script>alert(1)</script>";
    WriteInventory({c});
    Start();
    const Reply page = Get("/ads/landing/alpha");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;script&gt;"), std::string::npos);
    EXPECT_EQ(Get("/ads/landing/beta").status, 404);
    EXPECT_EQ(Get("/ads/landing/").status, 404);
}

TEST_F(AdServerTest, BadInventoryEntriesAreSkippedByName) {
    // One unknown format drops the whole entry, although "interstitial" is valid; the interstitial
    // request at the end therefore gets no fill.
    json unknownFormat = Creative("video-ad", {"interstitial", "video"});
    json noPicture = Creative("no-picture", {"banner"}, "absent.png");
    // Names a file that does exist in the ads folder but is no picture, unlike the absent file in
    // the entry above.
    json notAPicture = Creative("text-picture", {"banner"}, "inventory.json");
    json badColour = Creative("bad-colour", {"banner"});
    badColour["accent"] = "red";
    json badId = Creative("../escape", {"banner"});
    json badPicturePath = Creative("picture-path", {"banner"}, "../config.json");
    json badDuration = Creative("long-video", {"rewarded"});
    badDuration["duration"] = 61;
    json noFormats = Creative("no-formats", {});
    // The second "good" repeats an id, so the first one stays. The bare string has no id to
    // report, which is why the log is searched for "(no id)".
    WriteInventory({Creative("good", {"banner"}), unknownFormat, noPicture, notAPicture, badColour, badId,
                    badPicturePath, badDuration, noFormats, Creative("good", {"rewarded"}), "not an object"});
    Start();
    const std::string log = Log();
    for (const char* name : {"video-ad", "no-picture", "text-picture", "bad-colour", "../escape", "picture-path",
                             "long-video", "no-formats", "(good)", "(no id)"}) {
        EXPECT_NE(log.find(name), std::string::npos) << name << " in:\n" << log;
    }
    EXPECT_NE(log.find("unknown format \"video\""), std::string::npos) << log;
    // Five of the bad entries also ask for banner, so several draws make it likely that one
    // wrongly kept would show up.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Fill("format=banner")["creative"].value("id", ""), "good");
    // Every other entry was dropped, including the second "good", which was rewarded.
    EXPECT_FALSE(Fill("format=interstitial").value("fill", true));
    // The default is true, so an answer without the "fill" key fails the check too.
    EXPECT_FALSE(Fill("format=rewarded").value("fill", true));
}

TEST_F(AdServerTest, InventoryIsReReadAndABrokenEditKeepsTheLastGoodOne) {
    Start();
    EXPECT_EQ(Fill("format=banner")["creative"].value("id", ""), "alpha");

    WriteInventory({Creative("beta", {"banner"})});
    EXPECT_TRUE(Eventually([&] { return Fill("format=banner")["creative"].value("id", "") == "beta"; }));
    // Landing pages follow the current inventory: once alpha is replaced, its page is gone as
    // well.
    EXPECT_EQ(Get("/ads/landing/alpha").status, 404);

    // Three ways to be broken: JSON cut off midway, an object without "creatives", and an array at
    // the top level.
    for (const std::string& broken : {std::string(R"({"creatives":[{"id":"gamma")"), std::string(R"({"ads":[]})"),
                                     std::string("[]")}) {
        Write("ads/inventory.json", broken);
        // Asked once, without Eventually: beta must be served whether or not the server has looked
        // at the broken file yet.
        EXPECT_EQ(Fill("format=banner")["creative"].value("id", ""), "beta") << broken;
    }
    EXPECT_NE(Log().find("keeping the previous inventory"), std::string::npos) << Log();
    std::filesystem::remove(dir.File("ads/inventory.json"));
    EXPECT_EQ(Fill("format=banner")["creative"].value("id", ""), "beta");

    WriteInventory({Creative("gamma", {"banner"})});
    // Shows that the server goes on looking after bad edits and even after the file was removed.
    EXPECT_TRUE(Eventually([&] { return Fill("format=banner")["creative"].value("id", "") == "gamma"; }));
}

TEST_F(AdServerTest, RemoteConfigIsReReadAndABrokenEditKeepsTheLastGoodValues) {
    Start();
    // Numbers and texts as written, in file order.
    const Reply first = Get("/config");
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.type, "application/json");
    EXPECT_EQ(first.body, R"({"second_chance_times":2,"Interstitial_Interval_Times":1.5,"note":"hello"})");

    // Written in place this time, as an editor that keeps the file does.
    dir.Write("config.json", R"({"second_chance_times":0,"Interstitial_Interval_Times":3})");
    // Writing in place could let the server read half a file; it should then keep the old values,
    // and repeated asking covers that.
    EXPECT_TRUE(Eventually([&] { return Get("/config").body == R"({"second_chance_times":0,"Interstitial_Interval_Times":3})"; }));

    // "7" and "[1,2]" are valid JSON but not objects, so they are turned down like the cut-off and
    // the empty text.
    for (const char* broken : {R"({"second_chance_times":)", "[1,2]", "", "7"}) {
        WriteConfig(broken);
        EXPECT_EQ(Get("/config").body, R"({"second_chance_times":0,"Interstitial_Interval_Times":3})") << broken;
    }
    EXPECT_NE(Log().find("keeping the last good remote config"), std::string::npos) << Log();

    // Values that are neither numbers nor texts are left out, naming the key.
    WriteConfig(R"({"second_chance_times":-1,"flag":true,"nested":{"a":1},"list":[1]})");
    // Three of the four keys drop out while the number stays: unlike a broken file, an unusable
    // value does not reject the whole edit.
    EXPECT_TRUE(Eventually([&] { return Get("/config").body == R"({"second_chance_times":-1})"; }));
    for (const char* key : {"\"flag\"", "\"nested\"", "\"list\""}) EXPECT_NE(Log().find(key), std::string::npos) << key;
}

TEST_F(AdServerTest, StartIsRefusedWithBadAdOptionsOrFiles) {
    Write("broken.json", "{");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // 101 and 60001 lie just past the upper limits; other tests start the server with a delay of
    // exactly 60000 and with rates of 0 and 50. File problems must name the file in the message.
    const Case cases[] = {
        {{"--ad-fill-rate", "101"}, "bad fill rate"},
        {{"--ad-fill-rate", "-1"}, "bad fill rate"},
        {{"--ad-fill-rate", "half"}, "bad fill rate"},
        {{"--ad-fill-delay-ms", "60001"}, "bad fill delay"},
        {{"--ad-fill-delay-ms", "-5"}, "bad fill delay"},
        {{"--ads", dir.File("nowhere")}, "nowhere/inventory.json"},
        {{"--remote-config", dir.File("broken.json")}, "broken.json is not valid JSON"},
        {{"--remote-config", dir.File("absent.json")}, "absent.json"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--db", dir.File("ads.db"), "--ads", AdsDir(), "--remote-config",
                                         dir.File("config.json")};
        // The case's option follows the usual ones, so for --ads and --remote-config it appears
        // twice and the later value has to win.
        args.insert(args.end(), c.args.begin(), c.args.end());
        ServerProcess process;
        EXPECT_FALSE(process.Start(args, ErrFile())) << c.args[0];
        // A refused start must end the process by itself with exit code 2, as opposed to the 0 of
        // a normal stop.
        EXPECT_EQ(process.WaitExit(), 2) << c.args[0];
        EXPECT_NE(Log().find(c.message), std::string::npos) << c.args[0] << ": " << Log();
    }
}

}  // namespace
