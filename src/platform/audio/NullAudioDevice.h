// The silent audio device: voices keep their state and run through their clips on the
// time the sources hand it (Advance), but nothing is mixed. Serves headless runs, the
// game's tests and machines without a sound device; tests may read what was played.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/IAudioDevice.h"

class NullAudioDevice final : public IAudioDevice {
public:
    // Room for this many voices before the table grows.
    explicit NullAudioDevice(int voiceCapacity = 64);

    bool isSilent() const override { return true; }
    AudioVoice CreateVoice() override;
    void ReleaseVoice(AudioVoice voice) override;
    void SetClip(AudioVoice voice, const std::shared_ptr<AudioClip>& clip) override;
    void SetGain(AudioVoice voice, float gain) override;
    void SetPitch(AudioVoice voice, float pitch) override;
    void SetLooping(AudioVoice voice, bool looping) override;
    void Play(AudioVoice voice) override;
    void Stop(AudioVoice voice) override;
    void Pause(AudioVoice voice) override;
    void Resume(AudioVoice voice) override;
    AudioVoiceState State(AudioVoice voice) const override;
    void Advance(AudioVoice voice, float seconds) override;
    void SetPaused(bool paused) override { _paused = paused; }
    bool paused() const override { return _paused; }

    // What tests read: the Play calls made on a voice, its gain and its position in the
    // clip in seconds (0 for an unknown voice).
    int playCount(AudioVoice voice) const;
    float gain(AudioVoice voice) const;
    float position(AudioVoice voice) const;
    int liveVoices() const;

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        float gain = 1.0f;
        float pitch = 1.0f;
        float position = 0.0f;
        int playCount = 0;
        std::uint16_t generation = 0;
        bool inUse = false;
        bool looping = false;
        AudioVoiceState state = AudioVoiceState::Stopped;
    };
    Voice* Find(AudioVoice voice);
    const Voice* Find(AudioVoice voice) const;

    std::vector<Voice> _voices;
    bool _paused = false;
};
