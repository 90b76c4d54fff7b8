// When the data folder is made durable: one sync for a batch of changes, never two at
// once, the changes made during a sync saved by the next one, and a failing store neither
// loses what was written nor is hammered every frame.
#include <gtest/gtest.h>

#include "platform/PersistentStorage.h"
#include "support/QuietLog.h"

namespace {

// Records the syncs asked for; the test ends them.
class HeldBackend : public PersistentStorage::IBackend {
public:
    void StartSync(PersistentStorage& storage) override {
        ++started;
        waiting = &storage;
    }
    void End(bool ok) {
        PersistentStorage* s = waiting;
        waiting = nullptr;
        if (s) s->SyncDone(ok);
    }
    int started = 0;
    PersistentStorage* waiting = nullptr;
};

// Ends every sync at once, as a store that answers within the call would.
class ImmediateBackend : public PersistentStorage::IBackend {
public:
    void StartSync(PersistentStorage& storage) override {
        ++started;
        storage.SyncDone(true);
    }
    int started = 0;
};

class PersistentStorageTest : public ::testing::Test {
protected:
    HeldBackend backend;
    PersistentStorage storage{&backend};
};

TEST_F(PersistentStorageTest, FramesWithoutChangesSyncNothing) {
    for (int i = 0; i < 10; ++i) storage.Flush();
    storage.FlushAll();
    EXPECT_EQ(backend.started, 0);
}

TEST_F(PersistentStorageTest, ABatchOfChangesIsOneSync) {
    storage.MarkChanged();
    storage.MarkChanged();
    storage.MarkChanged();
    storage.Flush();
    storage.Flush();
    EXPECT_EQ(backend.started, 1);
    backend.End(true);
    storage.Flush();
    EXPECT_EQ(backend.started, 1);
    EXPECT_FALSE(storage.changed());
    EXPECT_FALSE(storage.syncing());
}

TEST_F(PersistentStorageTest, ChangesDuringASyncGoInTheNextOneWithoutAnotherFrame) {
    storage.MarkChanged();
    storage.Flush();
    storage.MarkChanged();  // written while IndexedDB is still busy with the first
    storage.Flush();
    storage.FlushAll();
    EXPECT_EQ(backend.started, 1) << "a second sync must not start while one runs";
    // The page may be going away: the end of the first starts the second by itself.
    backend.End(true);
    EXPECT_EQ(backend.started, 2);
    EXPECT_TRUE(storage.syncing());
    backend.End(true);
    EXPECT_EQ(backend.started, 2);
    EXPECT_FALSE(storage.changed());
}

TEST_F(PersistentStorageTest, AFailedSyncKeepsItsChangesAndWaitsForTheNextChangeOrPause) {
    QuietLog quiet;
    storage.MarkChanged();
    storage.Flush();
    backend.End(false);
    EXPECT_TRUE(storage.changed()) << "what the failed sync held is still unsaved";
    for (int i = 0; i < 5; ++i) storage.Flush();
    EXPECT_EQ(backend.started, 1) << "a broken store is not retried every frame";

    struct Case {
        const char* name;
        void (*retry)(PersistentStorage&);
    };
    const Case cases[] = {
        {"a new change", [](PersistentStorage& s) { s.MarkChanged(); s.Flush(); }},
        {"a pause", [](PersistentStorage& s) { s.FlushAll(); }},
    };
    int expected = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.retry(storage);
        EXPECT_EQ(backend.started, ++expected);
        backend.End(false);
        storage.Flush();
        EXPECT_EQ(backend.started, expected);
    }
    storage.FlushAll();
    backend.End(true);
    EXPECT_FALSE(storage.changed());
}

TEST(PersistentStorage, ABackendThatAnswersAtOnceSyncsOncePerBatch) {
    ImmediateBackend backend;
    PersistentStorage storage(&backend);
    storage.MarkChanged();
    storage.Flush();
    storage.Flush();
    EXPECT_EQ(backend.started, 1);
    EXPECT_FALSE(storage.syncing());
}

TEST(PersistentStorage, WithoutABackendWritesAreDurableAndNothingIsPending) {
    PersistentStorage storage;
    storage.MarkChanged();
    storage.Flush();
    storage.FlushAll();
    EXPECT_FALSE(storage.changed());
    EXPECT_EQ(storage.syncsStarted(), 0);
    // The desktop's own storage is the same kind.
    PersistentStorage::Default().MarkChanged();
    EXPECT_FALSE(PersistentStorage::Default().changed());
}

}  // namespace
