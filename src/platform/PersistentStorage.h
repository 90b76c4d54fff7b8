// When the data folder's writes become durable. On the desktop a write is on disk when it
// returns, so there is nothing to do. In a browser the data folder is a memory copy that
// reaches IndexedDB only at a sync: writers (the settings store, file writes) say
// MarkChanged, the window loop calls Flush after each frame, and pausing (a hidden tab,
// the page going away) calls FlushAll. At most one sync is in flight; changes made during
// one start another when it ends. Main thread.
#pragma once

class PersistentStorage {
public:
    // Makes the data folder durable; SyncDone(ok) reports the end, later or at once.
    class IBackend {
    public:
        virtual ~IBackend() = default;
        virtual void StartSync(PersistentStorage& storage) = 0;
    };

    // Null: writes are durable as they are made (the desktop); nothing is ever synced.
    explicit PersistentStorage(IBackend* backend = nullptr) : _backend(backend) {}
    PersistentStorage(const PersistentStorage&) = delete;
    PersistentStorage& operator=(const PersistentStorage&) = delete;

    // The process's one: IndexedDB's in a browser, the no-op one on the desktop.
    static PersistentStorage& Default();

    void MarkChanged();
    // Starts a sync if something changed and none is in flight. After a failed sync it
    // waits for the next change (a broken store is not retried every frame).
    void Flush();
    // Flush, also right after a failure: for pauses and the page going away.
    void FlushAll();
    void SyncDone(bool ok);

    bool changed() const { return _changed; }  // changes no sync has taken yet
    bool syncing() const { return _syncing; }
    int syncsStarted() const { return _syncsStarted; }

private:
    IBackend* _backend;
    bool _changed = false;
    bool _syncing = false;
    bool _held = false;  // the last sync failed: loop flushes wait for a new change
    bool _failureLogged = false;
    int _syncsStarted = 0;
};
