/*
 * Gives each device its own serial, counting from 1, and uninstalls a destroyed one.
 */
#include "platform/audio/IAudioDevice.h"

#include <atomic>

#include "platform/audio/AudioDevice.h"

namespace {
std::atomic<std::uint32_t> g_nextSerial{1};
}

IAudioDevice::IAudioDevice() : _serial(g_nextSerial.fetch_add(1)) {}

IAudioDevice::~IAudioDevice() { AudioDevice::Forget(*this); }
