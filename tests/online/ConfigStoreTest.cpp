// ConfigStore on both back ends: an imported inventory and remote config come back as they
// went in (picture bytes exactly), a new import replaces the old one whole, shipped defaults
// never undo an operator's import, a failed import leaves the previous one, and rows that
// break the inventory's rules are not served.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "ConfigStore.h"
#include "Migrations.h"
#include "support/FlakyDatabase.h"
#include "support/TestDatabase.h"

namespace {

using Creative = AdInventory::Creative;

// A zero byte, 0xFF and quotes are bytes that a path through C strings, text columns or pasted SQL
// would cut or change. The explicit length carries the data past the zero.
const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\xff\x01 pixels'\"\\", 12);
// The length of 5 keeps the zero at the end of the first part; "jpeg" is added after it.
const std::string JPEG = std::string("\xFF\xD8\xFF\xE0\0", 5) + "jpeg";

// Placements, duration and weight keep the defaults of Creative. The default picture is one that
// Contents supplies; a test naming another has to supply it too. Quotes and non-ASCII letters in
// the body show that text survives storage.
Creative Make(const std::string& id, std::vector<std::string> formats, const std::string& picture = "pic.png") {
    Creative c;
    c.id = id;
    c.formats = std::move(formats);
    c.title = "Title of " + id;
    c.body = "Body with 'quotes' and ünïcode";
    c.cta = "Go";
    c.background = "#112233";
    c.accent = "#AABBCC";
    c.picture = picture;
    return c;
}

// Both pictures are included whether or not a creative uses them, so tests that need a changed or
// missing picture edit the result.
AdInventory::Contents Contents(std::vector<Creative> creatives) {
    AdInventory::Contents out;
    out.creatives = std::move(creatives);
    out.pictures = {{"pic.png", "image/png", PNG}, {"photo.jpg", "image/jpeg", JPEG}};
    return out;
}

// The order is kept, so comparing ids also checks the order in which creatives are served.
std::vector<std::string> Ids(const std::vector<Creative>& list) {
    std::vector<std::string> ids;
    for (const auto& c : list) ids.push_back(c.id);
    return ids;
}

// The store works through a FlakyDatabase, which lets tests count statements and make chosen ones
// fail. The store refers to that wrapper, so it is declared last and destroyed first.
class ConfigStoreTest : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        if (!database.Make(GetParam())) {
            if (GetParam() == db::Engine::Postgres && TestDatabase::ClusterUrl().empty()) GTEST_SKIP() << TestDatabase::NO_CLUSTER;
            FAIL() << database.error();
        }
        flaky = std::make_unique<FlakyDatabase>(database.Open());
        ASSERT_TRUE(flaky);
        std::string error;
        // The tables must exist before the store is used, so migrations run first, through the
        // same wrapper.
        ASSERT_TRUE(Migrations::Apply(*flaky, error)) << error;
        store = std::make_unique<ConfigStore>(*flaky);
    }

    std::vector<Creative> Load() {
        std::vector<Creative> out;
        std::string error;
        // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
        // After a failure the test goes on with whatever was loaded.
        EXPECT_TRUE(store->LoadInventory(out, error)) << error;
        return out;
    }
    std::string Config() {
        std::string json, error;
        EXPECT_TRUE(store->LoadRemoteConfig(json, error)) << error;
        return json;
    }

    TestDatabase database;
    std::unique_ptr<FlakyDatabase> flaky;
    std::unique_ptr<ConfigStore> store;
};

TEST_P(ConfigStoreTest, InventoryComesBackInOrderWithEveryFieldAndExactPictureBytes) {
    // "native-one" comes first although it sorts after "full", so a list ordered by id would fail
    // the test.
    Creative native = Make("native-one", {"native"}, "photo.jpg");
    native.placements = {"game_over", "pause"};
    // 12.5 and 0.25 have exact binary forms, so they can come back unchanged, and a column that
    // dropped fractions would be noticed.
    native.duration = 12.5;
    native.weight = 0.25;
    Creative full = Make("full", {"interstitial", "rewarded"});
    // An empty body is a value of its own and must come back empty, not be taken for a missing
    // field.
    full.body = "";
    ASSERT_EQ(store->ImportInventory(Contents({native, full}), "/ads", false), ConfigStore::Import::Done);

    const std::vector<Creative> got = Load();
    // ASSERT, because the loop below picks the expected creative by index and needs exactly these
    // two.
    ASSERT_EQ(Ids(got), (std::vector<std::string>{"native-one", "full"}));
    for (std::size_t i = 0; i < got.size(); ++i) {
        const Creative& want = i == 0 ? native : full;
        SCOPED_TRACE(want.id);
        EXPECT_EQ(got[i].formats, want.formats);
        EXPECT_EQ(got[i].placements, want.placements);
        EXPECT_EQ(got[i].title, want.title);
        EXPECT_EQ(got[i].body, want.body);
        EXPECT_EQ(got[i].cta, want.cta);
        EXPECT_EQ(got[i].background, want.background);
        EXPECT_EQ(got[i].accent, want.accent);
        EXPECT_DOUBLE_EQ(got[i].duration, want.duration);
        EXPECT_EQ(got[i].picture, want.picture);
        EXPECT_DOUBLE_EQ(got[i].weight, want.weight);
    }

    std::map<std::string, ConfigStore::PictureInfo> index;
    std::string error;
    ASSERT_TRUE(store->LoadPictureIndex(index, error)) << error;
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index["pic.png"].type, "image/png");
    // The index must carry the digest of the stored bytes: that is how a changed picture is
    // recognised without reading its bytes.
    EXPECT_EQ(index["pic.png"].digest, ConfigStore::Digest(PNG));
    for (const auto& [name, bytes, type] : {std::tuple{"pic.png", PNG, "image/png"}, std::tuple{"photo.jpg", JPEG, "image/jpeg"}}) {
        AdInventory::Picture picture;
        std::string digest;
        bool found = false;
        ASSERT_TRUE(store->LoadPicture(name, picture, digest, found, error)) << error;
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(picture.bytes, bytes) << name;
        EXPECT_EQ(picture.type, type);
        EXPECT_EQ(digest, ConfigStore::Digest(bytes));
    }
    AdInventory::Picture none;
    std::string digest;
    // Starts as the opposite of what is expected, so the check fails if the call leaves it
    // untouched. An absent picture is a successful load with found set to false, not an error.
    bool found = true;
    ASSERT_TRUE(store->LoadPicture("absent.png", none, digest, found, error));
    EXPECT_FALSE(found);
}

TEST_P(ConfigStoreTest, AnImportReplacesTheWholeInventoryAndRewritesOnlyChangedPictures) {
    ASSERT_EQ(store->ImportInventory(Contents({Make("a", {"banner"}), Make("b", {"banner"})}), "/ads", false),
              ConfigStore::Import::Done);
    AdInventory::Contents next = Contents({Make("c", {"banner"}, "new.png")});
    // Compared with the first import, pic.png is the same, new.png is added and photo.jpg is left
    // out: one picture for each case of keep, write and delete.
    next.pictures = {{"pic.png", "image/png", PNG}, {"new.png", "image/png", PNG + "more"}};
    // The first import wrote pictures too, so only the difference from here on says what the
    // second one wrote.
    const int writesBefore = flaky->Count("INSERT INTO ad_pictures");
    ASSERT_EQ(store->ImportInventory(next, "/ads", false), ConfigStore::Import::Done);

    EXPECT_EQ(Ids(Load()), std::vector<std::string>{"c"});
    std::map<std::string, ConfigStore::PictureInfo> index;
    std::string error;
    ASSERT_TRUE(store->LoadPictureIndex(index, error));
    EXPECT_EQ(index.count("photo.jpg"), 0u);  // gone from the folder, gone from the database
    EXPECT_EQ(index["new.png"].digest, ConfigStore::Digest(PNG + "more"));
    // pic.png had the same bytes: only new.png was written.
    EXPECT_EQ(flaky->Count("INSERT INTO ad_pictures") - writesBefore, 1);
}

TEST_P(ConfigStoreTest, ShippedDefaultsReachOnlyADatabaseThatNeverHadAnImport) {
    // Before any import the load succeeds with an empty object; it is not an error.
    EXPECT_EQ(Config(), "{}");
    EXPECT_EQ(store->ImportRemoteConfig(R"({"shipped":1})", "shipped.json", true), ConfigStore::Import::Done);
    // The last argument marks shipped defaults. They are refused once anything is stored, even
    // earlier defaults with other text, so the value 1 stays.
    EXPECT_EQ(store->ImportRemoteConfig(R"({"shipped":2})", "shipped.json", true), ConfigStore::Import::AlreadyThere);
    EXPECT_EQ(Config(), R"({"shipped":1})");
    // An operator's import, marked false, replaces the stored defaults, and the defaults offered
    // next cannot take its place.
    EXPECT_EQ(store->ImportRemoteConfig(R"({"operator":3})", "mine.json", false), ConfigStore::Import::Done);
    EXPECT_EQ(store->ImportRemoteConfig(R"({"shipped":1})", "shipped.json", true), ConfigStore::Import::AlreadyThere);
    EXPECT_EQ(Config(), R"({"operator":3})");

    bool imported = true;
    std::string error;
    // The remote config has been imported by now but the ads have not: the two are tracked
    // separately.
    ASSERT_TRUE(store->Imported(ConfigStore::ADS, imported, error)) << error;
    EXPECT_FALSE(imported);
    ASSERT_EQ(store->ImportInventory(Contents({Make("mine", {"banner"})}), "/mine", false), ConfigStore::Import::Done);
    EXPECT_EQ(store->ImportInventory(Contents({Make("shipped", {"banner"})}), "/shipped", true),
              ConfigStore::Import::AlreadyThere);
    EXPECT_EQ(Ids(Load()), std::vector<std::string>{"mine"});
    ASSERT_TRUE(store->Imported(ConfigStore::ADS, imported, error));
    EXPECT_TRUE(imported);
}

TEST_P(ConfigStoreTest, AFailedImportLeavesThePreviousOneWhole) {
    ASSERT_EQ(store->ImportInventory(Contents({Make("a", {"banner"}), Make("b", {"banner"})}), "/ads", false),
              ConfigStore::Import::Done);
    ASSERT_EQ(store->ImportRemoteConfig(R"({"k":1})", "c.json", false), ConfigStore::Import::Done);
    // Each step of an import failing in turn: the creatives were already deleted and some
    // rewritten by then.
    AdInventory::Contents next = Contents({Make("c", {"banner"}), Make("d", {"banner"}, "photo.jpg")});
    // Unchanged pictures are not written again, so without new bytes for pic.png the step "INSERT
    // INTO ad_pictures" would not run and could not fail.
    next.pictures[0].bytes = PNG + "changed";
    // The steps follow an import to its end. A failing COMMIT is the last case: all the work is
    // done by then and must still be undone.
    for (const char* step : {"INSERT INTO ad_creatives", "SELECT name, digest", "INSERT INTO ad_pictures",
                             "DELETE FROM ad_pictures", "COMMIT"}) {
        SCOPED_TRACE(step);
        flaky->FailOn(step);
        AdInventory::Contents attempt = next;
        // Pictures are deleted when the new contents lack them, so photo.jpg is dropped here to
        // make the delete run.
        if (std::string(step) == "DELETE FROM ad_pictures") attempt.pictures.pop_back();
        EXPECT_EQ(store->ImportInventory(attempt, "/ads", false), ConfigStore::Import::Failed);
        // Lifted before the checks, because they read through the same wrapper.
        flaky->FailOn("");
        EXPECT_EQ(Ids(Load()), (std::vector<std::string>{"a", "b"}));
        std::map<std::string, ConfigStore::PictureInfo> index;
        std::string error;
        ASSERT_TRUE(store->LoadPictureIndex(index, error));
        EXPECT_EQ(index.size(), 2u);
        // The old digest shows that the picture's new bytes were undone together with the
        // creatives.
        EXPECT_EQ(index["pic.png"].digest, ConfigStore::Digest(PNG));
    }
    // The remote config has an import of its own, so its write and its commit are made to fail
    // separately.
    for (const char* step : {"INSERT INTO remote_config", "COMMIT"}) {
        SCOPED_TRACE(step);
        flaky->FailOn(step);
        EXPECT_EQ(store->ImportRemoteConfig(R"({"k":2})", "c.json", false), ConfigStore::Import::Failed);
        flaky->FailOn("");
        EXPECT_EQ(Config(), R"({"k":1})");
    }
}

TEST_P(ConfigStoreTest, StoredRowsThatBreakTheRulesAreNotServed) {
    ASSERT_EQ(store->ImportInventory(Contents({Make("good", {"banner"})}), "/ads", false), ConfigStore::Import::Done);
    // Rows an operator might write by hand: the landing page puts colours and picture names
    // into its HTML, so they are checked again.
    struct Case {
        const char* id;
        const char* formats;
        const char* background;
        const char* picture;
    };
    // Each row breaks one rule and is otherwise valid: a colour carrying markup, a picture that is
    // not stored, formats that are not JSON, an unknown format, and an id with a path in it. A
    // check that stopped working would show up as that row's id in the list.
    const Case cases[] = {
        {"style-escape", R"(["banner"])", "#000000;}</style><script>alert(1)</script>", "pic.png"},
        {"no-picture", R"(["banner"])", "#000000", "absent.png"},
        {"bad-formats", "banner", "#000000", "pic.png"},
        {"video", R"(["video"])", "#000000", "pic.png"},
        {"../path", R"(["banner"])", "#000000", "pic.png"},
    };
    {
    auto c = flaky->Acquire();  // SQLite's pool has one connection: handed back before loading
    long long position = 10;
    for (const Case& k : cases) {
        // Written straight to the table, past the checks of an import. Bound parameters store the
        // markup and quotes exactly as given; the five rows take positions 10 to 14.
        const db::Result r = c->Run(
            "INSERT INTO ad_creatives (position, id, formats, placements, title, body, cta, background, accent, duration,"
            " picture, weight) VALUES ($1, $2, $3, '[]', 't', 'b', 'c', $4, '#FFFFFF', 5, $5, 1)",
            {position++, std::string_view(k.id), std::string_view(k.formats), std::string_view(k.background),
             std::string_view(k.picture)});
        ASSERT_TRUE(r.ok()) << r.error();
    }
    // This test imported no remote config, so the row with id 1 is free.
    ASSERT_TRUE(c->Run("INSERT INTO remote_config (id, body) VALUES (1, 'not json')").ok());
    }
    // Load also expects success: bad rows are left out one by one and do not make the whole
    // inventory fail.
    EXPECT_EQ(Ids(Load()), std::vector<std::string>{"good"});

    std::string json, error;
    // Unlike a bad creative, a bad remote config makes the load itself fail, with the reason in
    // the error.
    EXPECT_FALSE(store->LoadRemoteConfig(json, error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
}

TEST_P(ConfigStoreTest, AReplicaReadingDuringImportsSeesOneWholeInventory) {
    // Two handles on one database, as two replicas have.
    auto other = database.Open();
    ASSERT_TRUE(other);
    ConfigStore reader(*other);
    // The two inventories share no ids and differ in size, so a mixture such as s1 with l0, or a
    // part such as l0 to l3, equals neither.
    const std::vector<Creative> small = {Make("s1", {"banner"}), Make("s2", {"banner"})};
    std::vector<Creative> large;
    for (int i = 0; i < 6; ++i) large.push_back(Make("l" + std::to_string(i), {"banner"}));
    ASSERT_EQ(store->ImportInventory(Contents(small), "/ads", false), ConfigStore::Import::Done);

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    // Needs no lock: the reader thread alone fills it, and the test looks at it after the join.
    // The flag and the counter are used by both threads while they run, so they are atomic.
    std::set<std::vector<std::string>> seen;
    std::thread readerThread([&] {
        while (!done) {
            std::vector<Creative> out;
            std::string error;
            // A load that fails during an import is allowed and not counted, so the number of good
            // reads is checked at the end; otherwise the test could pass without having seen
            // anything.
            if (reader.LoadInventory(out, error)) {
                seen.insert(Ids(out));
                ++reads;
            }
        }
    });
    for (int i = 0; i < 20; ++i) {
        // Even rounds import the large inventory and odd ones the small, so each of the 20 imports
        // changes what is stored, starting from the small one above.
        ASSERT_EQ(store->ImportInventory(Contents(i % 2 ? small : large), "/ads", false), ConfigStore::Import::Done);
    }
    // The imports may be over before the reader has had its five good reads, so it gets up to five
    // more seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reads < 5 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // Must come before the join, as the reader loops until it sees the flag.
    done = true;
    readerThread.join();
    EXPECT_GE(reads.load(), 5);
    for (const auto& ids : seen) EXPECT_TRUE(ids == Ids(small) || ids == Ids(large)) << ::testing::PrintToString(ids);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConfigStoreTest, ::testing::Values(db::Engine::Sqlite, db::Engine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
