/*
 * Drives one device voice from the component's public fields. Voice obtains or renews the handle,
 * Apply sends the device only the fields that differ from what the voice last received, and the
 * playback calls then act on the handle. Each use of a stored handle first compares its device
 * serial with that of the installed device.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/audio/AudioDevice.h"

IAudioDevice* AudioSource::Voice() {
    IAudioDevice& device = AudioDevice::Get();
    // A zero voice also lands here, so a source that was refused a voice asks again on its next
    // Play.
    if (_voice == 0 || _deviceSerial != device.serial()) {
        // A handle from a replaced device means nothing here; that device keeps its voice.
        _voice = device.CreateVoice();
        _deviceSerial = device.serial();
        _boundClip.reset();
        _appliedGain = _appliedPitch = -1.0f;
        // Loop casts to 0 or 1, so -1 differs from both and the next Apply sends it whatever its
        // value.
        _appliedLoop = -1;
    }
    return _voice ? &device : nullptr;
}

void AudioSource::Apply(IAudioDevice& device) {
    // SetClip stops the voice, so Play must apply before it starts the voice. A clip swapped
    // during playback ends that playback at the next LateUpdate.
    if (_boundClip != clip) {
        device.SetClip(_voice, clip);
        _boundClip = clip;
    }
    const float gain = mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (gain != _appliedGain) {
        device.SetGain(_voice, gain);
        _appliedGain = gain;
    }
    if (pitch != _appliedPitch) {
        device.SetPitch(_voice, pitch);
        _appliedPitch = pitch;
    }
    if (static_cast<int>(loop) != _appliedLoop) {
        device.SetLooping(_voice, loop);
        _appliedLoop = loop;
    }
}

void AudioSource::Play() {
    if (!enabled() || !gameObject().activeInHierarchy() || !clip) return;
    IAudioDevice* device = Voice();
    if (!device) return;
    Apply(*device);
    device->Play(_voice);
}

void AudioSource::Stop() {
    if (_voice && _deviceSerial == AudioDevice::Get().serial()) AudioDevice::Get().Stop(_voice);
}

void AudioSource::Pause() {
    if (_voice && _deviceSerial == AudioDevice::Get().serial()) AudioDevice::Get().Pause(_voice);
}

void AudioSource::UnPause() {
    if (!_voice || _deviceSerial != AudioDevice::Get().serial()) return;
    IAudioDevice& device = AudioDevice::Get();
    // If the clip changed during the pause, binding the new one stops the voice, and Resume then
    // finds nothing paused.
    Apply(device);
    device.Resume(_voice);
}

bool AudioSource::isPlaying() const {
    const IAudioDevice& device = AudioDevice::Get();
    return _voice && _deviceSerial == device.serial() && device.State(_voice) == AudioVoiceState::Playing;
}

bool AudioSource::isPaused() const {
    const IAudioDevice& device = AudioDevice::Get();
    return _voice && _deviceSerial == device.serial() && device.State(_voice) == AudioVoiceState::Paused;
}

void AudioSource::Awake() {
    // The voice and the clip's upload happen at load, not in the first frame that plays.
    if (IAudioDevice* device = Voice()) Apply(*device);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::LateUpdate() {
    if (!_voice || _deviceSerial != AudioDevice::Get().serial()) return;
    IAudioDevice& device = AudioDevice::Get();
    Apply(device);
    device.Advance(_voice, scene().time.unscaledDeltaTime);
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    if (_voice && _deviceSerial == AudioDevice::Get().serial()) AudioDevice::Get().ReleaseVoice(_voice);
    _voice = 0;
    _boundClip.reset();
}
