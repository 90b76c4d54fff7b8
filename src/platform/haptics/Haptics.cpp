/*
 * Keeps one unowned pointer to the installed back end; Get falls back to a function-local
 * NullHaptics whenever that pointer is null.
 */
#include "platform/haptics/Haptics.h"

#include "platform/haptics/NullHaptics.h"

namespace {
IHaptics* g_installed = nullptr;

NullHaptics& BuiltIn() {
    static NullHaptics haptics;
    return haptics;
}
}  // namespace

IHaptics& Haptics::Get() { return g_installed ? *g_installed : BuiltIn(); }

void Haptics::Set(IHaptics* haptics) { g_installed = haptics; }

void Haptics::Forget(IHaptics& haptics) {
    if (g_installed == &haptics) g_installed = nullptr;
}
