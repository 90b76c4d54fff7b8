// The process's haptics. The window loop makes an SdlControllerHaptics at start and
// installs it; headless runs and tests leave the built-in NullHaptics in place.
#pragma once

#include "platform/haptics/IHaptics.h"

class Haptics {
public:
    // Never null: the installed back end or the built-in null one.
    static IHaptics& Get();
    // Not owned; null restores the built-in one. A back end uninstalls itself when destroyed.
    static void Set(IHaptics* haptics);

private:
    friend class IHaptics;
    static void Forget(IHaptics& haptics);
};
