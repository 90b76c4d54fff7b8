/*
 * Keeps one unowned pointer to the installed audio device and falls back to a silent built-in one
 * whenever that pointer is null.
 */
#include "platform/audio/AudioDevice.h"

#include <string>

#include "platform/Log.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/OpenAlAudioDevice.h"

namespace {
IAudioDevice* g_installed = nullptr;

NullAudioDevice& BuiltIn() {
    static NullAudioDevice device;
    return device;
}
}  // namespace

IAudioDevice& AudioDevice::Get() { return g_installed ? *g_installed : BuiltIn(); }

void AudioDevice::Set(IAudioDevice* device) { g_installed = device; }

void AudioDevice::Forget(IAudioDevice& device) {
    // Compared by address, so destroying a device that was never installed, or was already
    // replaced, leaves the current one in place.
    if (g_installed == &device) g_installed = nullptr;
}

std::unique_ptr<IAudioDevice> AudioDevice::Open(const char* deviceName) {
    std::string error;
    if (auto device = OpenAlAudioDevice::Open(deviceName, error)) return device;
    Log::Info("Audio: no sound device (%s); the game runs silently", error.c_str());
    return std::make_unique<NullAudioDevice>();
}
