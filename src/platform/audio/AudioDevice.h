// The process's audio device. The window loop opens one at start (Open) and installs
// it (Set); every AudioSource plays through whatever is installed. Until then, and in
// headless runs and tests that install none, a built-in NullAudioDevice stands in.
#pragma once

#include <memory>

#include "platform/audio/IAudioDevice.h"

class AudioDevice {
public:
    // Never null: the installed device or the built-in null one.
    static IAudioDevice& Get();
    // Not owned; null restores the built-in null device. A device uninstalls itself when
    // it is destroyed. Sources made on an earlier device take a new voice on their next use.
    static void Set(IAudioDevice* device);
    // The default output through OpenAL (or the output named deviceName). Without one,
    // a NullAudioDevice, and one log line saying the game runs silently. Never null.
    static std::unique_ptr<IAudioDevice> Open(const char* deviceName = nullptr);

private:
    friend class IAudioDevice;
    static void Forget(IAudioDevice& device);
};
