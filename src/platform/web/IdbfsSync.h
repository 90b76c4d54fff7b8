// The browser's storage back end: FS.syncfs(false) copies the data folder (/data, an IDBFS
// mount) into IndexedDB and reports back to the PersistentStorage that asked. It also
// flushes everything when the page goes away (pagehide), when no frame may come again.
#pragma once

#include "platform/PersistentStorage.h"

class IdbfsSync final : public PersistentStorage::IBackend {
public:
    IdbfsSync();
    void StartSync(PersistentStorage& storage) override;
};
