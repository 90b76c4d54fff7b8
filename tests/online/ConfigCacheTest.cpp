// ConfigCache in one process on SQLite: requests share one query per cache time, a database
// failure keeps serving the last good copy and is logged once, a changed file that cannot be
// stored is stored once the database is back, and pictures are fetched again only when
// their bytes changed. Short cache times keep it quick.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "ConfigCache.h"
#include "Migrations.h"
#include "platform/Log.h"
#include "support/FlakyDatabase.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
const std::string CREATIVE_SELECT = "SELECT c.id";
const std::string CONFIG_SELECT = "SELECT body";

// Log lines of the test, kept while it runs.
class LogLines {
public:
    LogLines() {
        Log::SetSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(_lock);
            _lines.push_back(line);
        });
    }
    ~LogLines() { Log::SetSink(nullptr); }
    int Count(const std::string& piece) {
        std::lock_guard<std::mutex> guard(_lock);
        int n = 0;
        for (const auto& l : _lines) n += l.find(piece) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    std::mutex _lock;
    std::vector<std::string> _lines;
};

class ConfigCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir.File("ads"));
        dir.Write("ads/pic.png", PNG);
        WriteInventory("first");
        WriteConfig(R"({"k":1})");
        std::string error;
        ASSERT_TRUE(Migrations::Apply(*flaky, error)) << error;
    }
    static std::unique_ptr<FlakyDatabase> Open(const TempDir& dir) {
        std::string error;
        auto inner = db::Database::Open(dir.File("db.sqlite"), error);
        EXPECT_TRUE(inner) << error;
        return std::make_unique<FlakyDatabase>(std::move(inner));
    }

    // Replaced through a rename, so every change is seen.
    void Replace(const std::string& name, const std::string& text) {
        dir.Write(name + ".new", text);
        std::filesystem::rename(dir.File(name + ".new"), dir.File(name));
    }
    void WriteConfig(const std::string& text) { Replace("config.json", text); }
    void WriteInventory(const std::string& id) {
        Replace("ads/inventory.json", R"({"creatives":[{"id":")" + id +
                                          R"(","formats":["banner"],"title":"T","cta":"C","background":"#000000",)"
                                          R"("accent":"#FFFFFF","picture":"pic.png"}]})");
    }

    // A replica: given the files (importing them) or not (serving the database's copy).
    std::unique_ptr<ConfigCache> Replica(bool given, std::chrono::milliseconds cacheTime,
                                         std::size_t pictureBudget = ConfigCache::MAX_CACHED_PICTURE_BYTES) {
        auto cache = std::make_unique<ConfigCache>(store, configFile, given, adsFolder, given, cacheTime, pictureBudget);
        std::string error;
        EXPECT_EQ(cache->Prepare(error), ConfigCache::Start::Ready) << error;
        return cache;
    }
    std::string FirstId(ConfigCache& cache) {
        const auto list = cache.Creatives();
        return list->empty() ? "" : list->front().id;
    }
    template <typename Check>
    bool Eventually(Check check, std::chrono::milliseconds within = 3s) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            if (check()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    TempDir dir;
    std::unique_ptr<FlakyDatabase> flaky = Open(dir);
    ConfigStore store{*flaky};
    RemoteConfigFile configFile{dir.File("config.json")};
    AdInventory adsFolder{dir.File("ads")};
};

TEST_F(ConfigCacheTest, RequestsShareOneQueryPerCacheTime) {
    const auto cache = Replica(true, 1000ms);
    const int configBefore = flaky->Count(CONFIG_SELECT), creativesBefore = flaky->Count(CREATIVE_SELECT);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                EXPECT_EQ(*cache->RemoteConfig(), R"({"k":1})");
                EXPECT_EQ(FirstId(*cache), "first");
            }
        });
    }
    for (auto& t : threads) t.join();
    // Prepare's copies are fresh: nothing was asked yet.
    EXPECT_EQ(flaky->Count(CONFIG_SELECT), configBefore);
    EXPECT_EQ(flaky->Count(CREATIVE_SELECT), creativesBefore);

    std::this_thread::sleep_for(1100ms);
    for (int i = 0; i < 50; ++i) {
        cache->RemoteConfig();
        cache->Creatives();
    }
    EXPECT_EQ(flaky->Count(CONFIG_SELECT), configBefore + 1);
    EXPECT_EQ(flaky->Count(CREATIVE_SELECT), creativesBefore + 1);
}

TEST_F(ConfigCacheTest, AnotherReplicasImportIsServedOnceTheCacheTimeIsOver) {
    const auto importer = Replica(true, 50ms);
    const auto reader = Replica(false, 1000ms);
    EXPECT_EQ(*reader->RemoteConfig(), R"({"k":1})");

    WriteConfig(R"({"k":2})");
    WriteInventory("second");
    // The importing replica serves its own change at once, the other one its copy until
    // that is a cache time old.
    EXPECT_EQ(*importer->RemoteConfig(), R"({"k":2})");
    EXPECT_EQ(FirstId(*importer), "second");
    EXPECT_EQ(*reader->RemoteConfig(), R"({"k":1})");
    EXPECT_EQ(FirstId(*reader), "first");
    EXPECT_TRUE(Eventually([&] { return *reader->RemoteConfig() == R"({"k":2})" && FirstId(*reader) == "second"; }));
}

TEST_F(ConfigCacheTest, ADatabaseFailureServesTheLastGoodCopyAndIsLoggedOnce) {
    LogLines log;
    const auto cache = Replica(false, 20ms);
    ASSERT_NE(cache->Picture("pic.png"), nullptr);
    flaky->down = true;
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(25ms);
        EXPECT_EQ(*cache->RemoteConfig(), R"({"k":1})");
        EXPECT_EQ(FirstId(*cache), "first");
        const auto picture = cache->Picture("pic.png");
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->bytes, PNG);
    }
    EXPECT_EQ(log.Count("cannot read the remote config from the database"), 1);
    EXPECT_EQ(log.Count("cannot read the ad inventory from the database"), 1);
    EXPECT_EQ(log.Count("cannot read the ad picture list from the database"), 1);

    flaky->down = false;
    ConfigStore other(*flaky);
    ASSERT_EQ(other.ImportRemoteConfig(R"({"k":3})", "elsewhere", false), ConfigStore::Import::Done);
    EXPECT_TRUE(Eventually([&] { return *cache->RemoteConfig() == R"({"k":3})"; }));
    EXPECT_EQ(log.Count("remote config is read from the database again"), 1);
}

TEST_F(ConfigCacheTest, AChangedFileTheDatabaseRefusedIsStoredOnceItIsBack) {
    LogLines log;
    const auto cache = Replica(true, 500ms);
    flaky->down = true;
    WriteConfig(R"({"k":2})");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(*cache->RemoteConfig(), R"({"k":1})");
    // Retried after a cache time, not on every request.
    EXPECT_EQ(log.Count("the changed remote config could not be stored"), 1);
    flaky->down = false;
    EXPECT_TRUE(Eventually([&] { return *cache->RemoteConfig() == R"({"k":2})"; }));
    std::string stored, error;
    ASSERT_TRUE(store.LoadRemoteConfig(stored, error));
    EXPECT_EQ(stored, R"({"k":2})");
}

TEST_F(ConfigCacheTest, PictureBytesAreFetchedAgainOnlyWhenTheyChange) {
    const auto importer = Replica(true, 50ms);
    const auto reader = Replica(false, 50ms);
    const std::string bytesQuery = "SELECT type, digest, bytes";
    const int before = flaky->Count(bytesQuery);
    for (int i = 0; i < 3; ++i) {
        const auto p = reader->Picture("pic.png");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->bytes, PNG);
        EXPECT_EQ(p->type, "image/png");
        std::this_thread::sleep_for(60ms);  // the picture list is read again, the bytes are not
    }
    EXPECT_EQ(flaky->Count(bytesQuery), before + 1);
    EXPECT_EQ(reader->Picture("absent.png"), nullptr);
    EXPECT_EQ(reader->Picture("../db.sqlite"), nullptr);
    EXPECT_EQ(flaky->Count(bytesQuery), before + 1);

    dir.Write("ads/pic.png", PNG + " repainted");
    WriteInventory("first");  // pictures are read with the inventory
    importer->Creatives();
    EXPECT_TRUE(Eventually([&] {
        const auto p = reader->Picture("pic.png");
        return p && p->bytes == PNG + " repainted";
    }));
}

TEST_F(ConfigCacheTest, PictureBytesKeptStayWithinTheBudgetLeastRecentlyServedFirst) {
    // 40-byte pictures, a budget of 100 bytes: two of them fit.
    for (const char* name : {"a.png", "b.png", "c.png"}) dir.Write(std::string("ads/") + name, PNG + std::string(26, name[0]));
    dir.Write("ads/big.png", PNG + std::string(200, 'x'));
    const auto cache = Replica(true, 10s, 100);
    const std::string bytesQuery = "SELECT type, digest, bytes";
    const auto fetches = [&](const char* name) {
        const int before = flaky->Count(bytesQuery);
        const auto p = cache->Picture(name);
        EXPECT_TRUE(p && p->bytes.compare(0, 8, PNG, 0, 8) == 0) << name;
        return flaky->Count(bytesQuery) - before;
    };
    struct Step {
        const char* name;
        int fetched;  // 1: read from the database, 0: served from memory
    };
    const Step steps[] = {
        {"a.png", 1}, {"b.png", 1}, {"a.png", 0},  // a is now the more recent
        {"c.png", 1},                              // b makes room
        {"a.png", 0}, {"b.png", 1},                // c makes room
        {"big.png", 1}, {"big.png", 1},            // never kept, and evicts nothing
        {"a.png", 0}, {"b.png", 0},
    };
    int index = 0;
    for (const Step& s : steps) EXPECT_EQ(fetches(s.name), s.fetched) << "step " << index++ << ": " << s.name;
}

}  // namespace
