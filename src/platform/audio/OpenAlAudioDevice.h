// The audio device on OpenAL Soft: one OpenAL source per voice, one buffer per clip
// (uploaded on first use, freed once the clip is gone), plain 2D sound with no
// distance. AudioDevice::Open makes the one the game plays through; tests make a
// loopback one, which mixes only when asked and needs no sound card.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/IAudioDevice.h"

class OpenAlAudioDevice final : public IAudioDevice {
public:
    // The output named deviceName (null: the default one). Null, with the reason in
    // error, when no device or context could be made.
    static std::unique_ptr<OpenAlAudioDevice> Open(const char* deviceName, std::string& error);
    // A device that plays nothing by itself: Render mixes the next frames into memory,
    // as stereo floats at frequency frames per second.
    static std::unique_ptr<OpenAlAudioDevice> OpenLoopback(int frequency, std::string& error);
    ~OpenAlAudioDevice() override;

    bool isLoopback() const;
    int frequency() const;  // output frames per second
    // Loopback only: mixes frameCount frames into out (2 * frameCount floats, left and
    // right interleaved); silence while the device is paused. False on any other device.
    bool Render(float* out, int frameCount);

    bool isSilent() const override { return false; }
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
    void Advance(AudioVoice, float) override {}
    void SetPaused(bool paused) override;
    bool paused() const override;

private:
    struct Impl;
    explicit OpenAlAudioDevice(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> _impl;
};
