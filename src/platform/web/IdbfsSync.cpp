#include "platform/web/IdbfsSync.h"

#include <emscripten/emscripten.h>

namespace {
PersistentStorage* g_waiting = nullptr;  // the storage whose sync is in flight
}  // namespace

extern "C" {
// Called by the sync's callback and by the pagehide listener; kept out of dead-code removal.
EMSCRIPTEN_KEEPALIVE void pelmora_storage_synced(int ok) {
    PersistentStorage* storage = g_waiting;
    g_waiting = nullptr;
    if (storage) storage->SyncDone(ok != 0);
}
EMSCRIPTEN_KEEPALIVE void pelmora_storage_flush_all() { PersistentStorage::Default().FlushAll(); }
}

EM_JS(void, StartDataFolderSync, (), {
    FS.syncfs(false, function(err) {
        if (err) (Module['printErr'] || console.error)('pelmora: syncing the data folder failed: ' + err);
        Module['_pelmora_storage_synced'](err ? 0 : 1);
    });
});

EM_JS(void, FlushDataFolderOnPageHide, (), {
    if (typeof window === 'undefined') return;
    window.addEventListener('pagehide', function() { Module['_pelmora_storage_flush_all'](); });
});

IdbfsSync::IdbfsSync() { FlushDataFolderOnPageHide(); }

void IdbfsSync::StartSync(PersistentStorage& storage) {
    g_waiting = &storage;
    StartDataFolderSync();
}
