// A component that plays one clip through the installed audio device (AudioDevice),
// as plain 2D sound. The game's sound manager keeps one per named sound; the music is
// one with loop set. Field changes are heard from the next Play or LateUpdate.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/AudioClip.h"
#include "platform/Component.h"
#include "platform/audio/IAudioDevice.h"

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;  // may be null: Play then does nothing
    float volume = 1.0f;              // linear gain, clamped to [0, 1]
    float pitch = 1.0f;               // playback rate: 2 is an octave up in half the time
    bool loop = false;
    bool mute = false;                // silences without stopping: the clip runs on unheard
    bool playOnAwake = false;         // play whenever the source becomes enabled

    // From the start of the clip; restarts one that still plays or is paused. Does nothing
    // while the source is disabled or its object inactive.
    void Play();
    void Stop();
    void Pause();    // a playing source only
    void UnPause();  // a paused source only; goes on where it was
    bool isPlaying() const;  // false while paused, once stopped and once a one-shot ended
    bool isPaused() const;

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // The voice on the installed device; takes a new one when the device was replaced.
    // Null when the device has no voice left.
    IAudioDevice* Voice();
    void Apply(IAudioDevice& device);

    AudioVoice _voice = 0;
    std::uint32_t _deviceSerial = 0;
    // What the voice was last given, so a frame only talks to the device about changes.
    std::shared_ptr<AudioClip> _boundClip;
    float _appliedGain = -1.0f;
    float _appliedPitch = -1.0f;
    int _appliedLoop = -1;
};
