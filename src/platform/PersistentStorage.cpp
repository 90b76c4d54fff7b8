#include "platform/PersistentStorage.h"

#include "platform/Log.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/IdbfsSync.h"
#endif

PersistentStorage& PersistentStorage::Default() {
#ifdef __EMSCRIPTEN__
    static IdbfsSync idbfs;
    static PersistentStorage storage(&idbfs);
#else
    static PersistentStorage storage;
#endif
    return storage;
}

void PersistentStorage::MarkChanged() {
    if (!_backend) return;
    _changed = true;
    _held = false;
}

void PersistentStorage::Flush() {
    if (!_changed || _syncing || _held) return;
    _changed = false;
    _syncing = true;
    ++_syncsStarted;
    _backend->StartSync(*this);
}

void PersistentStorage::FlushAll() {
    _held = false;
    Flush();
}

void PersistentStorage::SyncDone(bool ok) {
    _syncing = false;
    if (!ok) {
        // What that sync would have written is still unwritten.
        _changed = true;
        _held = true;
        if (!_failureLogged) Log::Error("Storage: the game's data could not be saved in the browser; it is kept for the next try");
        _failureLogged = true;
        return;
    }
    _failureLogged = false;
    // Changes made while it ran; the loop may not come again (the page is going away).
    Flush();
}
