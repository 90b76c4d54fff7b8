// Two pelmora-server replicas on one database (a shared SQLite file, or PostgreSQL when a
// cluster is configured): what one imports from the operator's files, the other serves
// within the cache time; a bad edit changes nothing in the database; an empty database gets
// the shipped defaults and an imported one keeps its values; pictures come from the
// database with their type, with the folder gone.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "ConfigCache.h"
#include "ConfigStore.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

// The explicit lengths keep the zero byte: built from a plain literal, the second string would
// stop in front of it and be empty. The 0xFF byte is not valid UTF-8, so a picture handled as text
// on its way through the database would not compare equal.
const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0png\xff", 5);
const std::string JPEG = std::string("\xFF\xD8\xFF\xE0", 4) + std::string("\0jpeg", 5);
// Compared as exact text with the reply's body, so key order and spacing count. The two raw
// literals join into one line of JSON.
const std::string SHIPPED_CONFIG = R"({"second_chance_times":-1,"second_chance_times_debug":-1,)"
                                   R"("Interstitial_Interval_Times":0,"Interstitial_Interval_Times_debug":0})";
// The other replica sees a change within the cache time; the rest is slack for a busy machine.
constexpr auto WITHIN = ConfigCache::CACHE_TIME + 2s;

// The format list stays a JSON array because nlohmann builds an object from braces only when every
// element is a pair that starts with a string. "banner" is among the formats because FilledId asks
// for a banner.
json Creative(const std::string& id, const std::string& picture) {
    return json{{"id", id},           {"formats", {"banner", "interstitial"}}, {"title", "T " + id}, {"cta", "C"},
                {"background", "#112233"}, {"accent", "#AABBCC"},              {"picture", picture}};
}

// A status of 0 stands for no HTTP answer at all, such as a refused connection or a timeout, so it
// matches none of the codes the tests expect.
struct Reply {
    int status = 0;
    std::string body, type;
};

// Runs each test once per engine, with a fresh database and folder. Tests keep their ServerProcess
// objects as locals, so those are destroyed before the folder and database they were started on.
class ConfigReplicaTest : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        if (!database.Make(GetParam())) {
            // Only PostgreSQL without a configured cluster is skipped; any other failure to make
            // the database fails the test. Both macros leave SetUp, and the test body then does
            // not run.
            if (GetParam() == db::Engine::Postgres && TestDatabase::ClusterUrl().empty()) GTEST_SKIP() << TestDatabase::NO_CLUSTER;
            FAIL() << database.error();
        }
        std::filesystem::create_directory(dir.File("ads"));
        Replace("ads/pic.png", PNG);
        WriteInventory({Creative("alpha", "pic.png")});
        WriteConfig(R"({"k":1})");
    }

    // Writing beside the target and renaming means a running server finds either the old text or
    // the new one under the real name, not a half-written file.
    void Replace(const std::string& name, const std::string& bytes) {
        dir.Write(name + ".new", bytes);
        std::filesystem::rename(dir.File(name + ".new"), dir.File(name));
    }
    void WriteInventory(const std::vector<json>& creatives) { Replace("ads/inventory.json", json{{"creatives", creatives}}.dump()); }
    void WriteConfig(const std::string& text) { Replace("config.json", text); }
    // A log that cannot be opened gives an empty string, so this can be used in failure messages
    // before the server has written anything.
    std::string Log(const std::string& name) {
        std::ifstream in(dir.File(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The replica the operator gives the files to, and one that serves the database's copy.
    void StartImporter(ServerProcess& p) {
        // ASSERT in a helper leaves just the helper: a failed start is recorded, but the calling
        // test goes on. The log is read only when the start failed.
        ASSERT_TRUE(p.Start(database, {"--ads", dir.File("ads"), "--remote-config", dir.File("config.json")},
                            dir.File("importer.log")))
            << Log("importer.log");
    }
    // No file arguments are passed, which is what makes this replica serve the database's copy.
    // Readers running side by side need different log names.
    void StartReader(ServerProcess& p, const std::string& log = "reader.log") {
        ASSERT_TRUE(p.Start(database, {}, dir.File(log))) << Log(log);
    }

    // Each request has its own client, so no connection is carried over from one check to the
    // next. A request that gets no answer returns the default Reply.
    static Reply Get(const ServerProcess& p, const std::string& path) {
        httplib::Client client("127.0.0.1", p.port);
        client.set_read_timeout(5, 0);
        const auto r = client.Get(path.c_str());
        if (!r) return {};
        return {r->status, r->body, r->get_header_value("Content-Type")};
    }
    static std::string FilledId(const ServerProcess& p) {
        // With exceptions off, a body that is not JSON becomes a discarded value, which is not an
        // object, so the result is an empty id and a failed comparison instead of a throw.
        const json j = json::parse(Get(p, "/ads/fill?format=banner").body, nullptr, false);
        return j.is_object() && j.contains("creative") ? j["creative"].value("id", "") : "";
    }
    template <typename Check>
    static bool Eventually(Check check, std::chrono::milliseconds within) {
        // The steady clock is used so that a change of the system time cannot shorten or stretch
        // the wait.
        const auto deadline = Clock::now() + within;
        while (Clock::now() < deadline) {
            if (check()) return true;
            std::this_thread::sleep_for(20ms);
        }
        // One last look after the deadline: the change may have arrived during the final sleep or
        // a slow check.
        return check();
    }

    // What the database holds, read as a third party.
    std::string StoredConfig() {
        auto db = database.Open(1);
        std::string json, error;
        // Errors are returned in place of the config, so a failed comparison prints the reason.
        if (!db) return "no database";
        ConfigStore store(*db);
        return store.LoadRemoteConfig(json, error) ? json : error;
    }
    std::vector<std::string> StoredIds() {
        std::vector<std::string> ids;
        auto db = database.Open(1);
        std::vector<AdInventory::Creative> list;
        std::string error;
        // A failed open or load leaves the list empty, which differs from the ids a test expects.
        if (db && ConfigStore(*db).LoadInventory(list, error)) {
            for (const auto& c : list) ids.push_back(c.id);
        }
        return ids;
    }

    TestDatabase database;
    TempDir dir;
};

TEST_P(ConfigReplicaTest, AChangeOneReplicaImportsIsServedByAnotherWithinTheCacheTime) {
    ServerProcess importer, reader;
    StartImporter(importer);
    StartReader(reader);
    // Asking the reader first gives it a copy of the old values, so the later check shows that a
    // copy is refreshed and not just loaded for the first time.
    EXPECT_EQ(Get(reader, "/config").body, R"({"k":1})");
    EXPECT_EQ(FilledId(reader), "alpha");

    // The picture is in place before the inventory that names it, so an import set off by the new
    // inventory finds it.
    Replace("ads/new.jpg", JPEG);
    WriteInventory({Creative("beta", "new.jpg")});
    WriteConfig(R"({"k":2,"note":"edited"})");
    // The importing replica reads its files on a request and serves the change at once.
    EXPECT_EQ(Get(importer, "/config").body, R"({"k":2,"note":"edited"})");
    EXPECT_EQ(FilledId(importer), "beta");
    // Config, creative and picture must all be right in the same round, not one after another in
    // different rounds.
    EXPECT_TRUE(Eventually(
        [&] {
            const Reply picture = Get(reader, "/ads/media/new.jpg");
            return Get(reader, "/config").body == R"({"k":2,"note":"edited"})" && FilledId(reader) == "beta" &&
                   picture.status == 200 && picture.type == "image/jpeg" && picture.body == JPEG;
        },
        WITHIN))
        << Get(reader, "/config").body;
    // The old creative's landing page is gone as well: the import replaced the inventory and did
    // not add beta to it.
    EXPECT_EQ(Get(reader, "/ads/landing/alpha").status, 404);
    EXPECT_EQ(Get(reader, "/ads/landing/beta").status, 200);
}

TEST_P(ConfigReplicaTest, ABadEditChangesNothingInTheDatabase) {
    ServerProcess importer, reader;
    StartImporter(importer);
    StartReader(reader);
    // JSON cut short, valid JSON that is not an object, and an empty file. Each is followed by a
    // request because the importer looks at its files on requests; without it the next edit would
    // overwrite this one unread.
    for (const char* broken : {R"({"k":)", "[1,2]", ""}) {
        WriteConfig(broken);
        EXPECT_EQ(Get(importer, "/config").body, R"({"k":1})") << broken;
    }
    // The first text is cut short; the second is valid JSON but has no "creatives".
    for (const std::string& broken : {std::string(R"({"creatives":[{"id":"gamma")"), std::string(R"({"ads":[]})")}) {
        Replace("ads/inventory.json", broken);
        EXPECT_EQ(FilledId(importer), "alpha") << broken;
    }
    // A missing inventory file must be treated like a broken one, not as an empty inventory.
    std::filesystem::remove(dir.File("ads/inventory.json"));
    EXPECT_EQ(FilledId(importer), "alpha");
    const std::string log = Log("importer.log");
    EXPECT_NE(log.find("keeping the last good remote config"), std::string::npos) << log;
    EXPECT_NE(log.find("keeping the previous inventory"), std::string::npos) << log;

    // Read straight from the database, since a server's reply could come from the copy in its
    // memory.
    EXPECT_EQ(StoredConfig(), R"({"k":1})");
    EXPECT_EQ(StoredIds(), std::vector<std::string>{"alpha"});
    // Past the cache time the other replica still serves the good values.
    std::this_thread::sleep_for(ConfigCache::CACHE_TIME + 200ms);
    EXPECT_EQ(Get(reader, "/config").body, R"({"k":1})");
    EXPECT_EQ(FilledId(reader), "alpha");
}

TEST_P(ConfigReplicaTest, AnEmptyDatabaseGetsTheShippedDefaultsAndAnImportedOneKeepsItsValues) {
    {
        ServerProcess first;
        // Nothing has been imported yet and no files are given, so what this server answers can
        // only be the defaults.
        StartReader(first, "first.log");
        EXPECT_EQ(Get(first, "/config").body, SHIPPED_CONFIG);
        EXPECT_EQ(json::parse(Get(first, "/ads/status").body)["placements"], json::parse(R"(["game_over"])"));
    }
    {
        ServerProcess importer;
        // The defaults are already stored by now, and the operator's files must still replace
        // them.
        StartImporter(importer);
        EXPECT_EQ(Get(importer, "/config").body, R"({"k":1})");
    }
    // Replicas starting without files, several at once, leave the operator's import alone.
    std::vector<std::unique_ptr<ServerProcess>> replicas;
    std::vector<std::thread> starts;
    // All the objects exist before the first thread starts, so the vector does not grow while
    // threads index it.
    for (int i = 0; i < 3; ++i) replicas.push_back(std::make_unique<ServerProcess>());
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        starts.emplace_back([&, i] { StartReader(*replicas[i], "reader" + std::to_string(i) + ".log"); });
    }
    for (auto& t : starts) t.join();
    for (const auto& r : replicas) {
        EXPECT_EQ(Get(*r, "/config").body, R"({"k":1})");
        EXPECT_EQ(FilledId(*r), "alpha");
    }
    EXPECT_EQ(StoredConfig(), R"({"k":1})");
}

TEST_P(ConfigReplicaTest, PicturesAreServedFromTheDatabaseWithTheirType) {
    // No creative names this picture, yet it must be served: the import takes the folder's
    // pictures, not just those in use.
    Replace("ads/photo.jpg", JPEG);
    Replace("ads/notes.txt", "not a picture");
    {
        ServerProcess importer;
        // No request follows, so the test relies on the import being finished when Start reports
        // success.
        StartImporter(importer);
    }
    std::filesystem::remove_all(dir.File("ads"));
    ServerProcess reader;
    StartReader(reader);
    struct Case {
        std::string path;
        int status;
        std::string type, bytes;
    };
    // Type and bytes are compared for status 200 only. In the last path %2F is an encoded slash,
    // so the decoded name is "../pic.png", which must not be found even though pic.png exists.
    const Case cases[] = {
        {"/ads/media/pic.png", 200, "image/png", PNG},
        {"/ads/media/photo.jpg", 200, "image/jpeg", JPEG},
        {"/ads/media/notes.txt", 404, "", ""},
        {"/ads/media/inventory.json", 404, "", ""},
        {"/ads/media/absent.png", 404, "", ""},
        {"/ads/media/..%2Fpic.png", 404, "", ""},
    };
    for (const Case& c : cases) {
        const Reply r = Get(reader, c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        if (c.status == 200) {
            EXPECT_EQ(r.type, c.type) << c.path;
            EXPECT_EQ(r.body, c.bytes) << c.path;
        }
    }
    const json fill = json::parse(Get(reader, "/ads/fill?format=banner").body, nullptr, false);
    // The picture value in a fill reply must be a path that the same server answers, not the bare
    // file name of the inventory. The fallback "?" turns a missing value into a failed comparison.
    EXPECT_EQ(Get(reader, fill["creative"].value("picture", "?")).body, PNG) << fill.dump();
}

// The generator ends each test's name with its engine. GoogleTest needs these suffixes to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Engines, ConfigReplicaTest, ::testing::Values(db::Engine::Sqlite, db::Engine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
