#include "platform/web/BrowserHaptics.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "platform/Log.h"

namespace {
EM_JS(int, BrowserCanVibrate, (), { return typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function' ? 1 : 0; });
}  // namespace

BrowserHaptics::BrowserHaptics() : _available(BrowserCanVibrate() != 0) {
    if (!_available) Log::Info("Haptics: this browser cannot vibrate; vibration does nothing");
}

void BrowserHaptics::Vibrate() {
    // The browser may refuse (no user gesture yet, a setting); that is not worth a word.
    if (_available) emscripten_vibrate(static_cast<int>(DEFAULT_DURATION_MS));
}
