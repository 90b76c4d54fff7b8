// The sound back end that AudioSource plays through: voices (one per source), each
// bound to one clip. OpenAlAudioDevice mixes for real; NullAudioDevice only keeps the
// state, for headless runs, tests and machines without a sound device. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

class AudioClip;

// A voice handle; 0 is none. Handles that were released, or that came from another
// device, are ignored by every call (State reads Stopped).
using AudioVoice = std::uint32_t;

enum class AudioVoiceState { Stopped, Playing, Paused };

class IAudioDevice {
public:
    // Every back end plays pitches in this range; others are clamped to it.
    static constexpr float MIN_PITCH = 0.01f;
    static constexpr float MAX_PITCH = 16.0f;

    IAudioDevice();
    // Uninstalls itself if it is the installed device (see AudioDevice).
    virtual ~IAudioDevice();
    IAudioDevice(const IAudioDevice&) = delete;
    IAudioDevice& operator=(const IAudioDevice&) = delete;

    // Unique among the devices made in this process, so a source can tell that the
    // installed device was replaced and its voice handle means nothing any more.
    std::uint32_t serial() const { return _serial; }
    // True when nothing is heard.
    virtual bool isSilent() const = 0;

    // 0 when the device has no voice left (logged once by the device).
    virtual AudioVoice CreateVoice() = 0;
    // Stops the voice and lets go of its clip.
    virtual void ReleaseVoice(AudioVoice voice) = 0;
    // Stops the voice and binds clip (null unbinds). The device shares the clip while it
    // is bound and keeps a copy of its samples for as long as the clip lives. A clip is
    // uploaded on its first use, so bind the game's clips before the run starts.
    virtual void SetClip(AudioVoice voice, const std::shared_ptr<AudioClip>& clip) = 0;
    virtual void SetGain(AudioVoice voice, float gain) = 0;    // linear: 0 silent, 1 as made
    virtual void SetPitch(AudioVoice voice, float pitch) = 0;  // rate factor, > 0
    virtual void SetLooping(AudioVoice voice, bool looping) = 0;
    // From the start of the clip, also when the voice is playing or paused.
    virtual void Play(AudioVoice voice) = 0;
    virtual void Stop(AudioVoice voice) = 0;
    virtual void Pause(AudioVoice voice) = 0;   // a playing voice only
    virtual void Resume(AudioVoice voice) = 0;  // a paused voice only
    // A one-shot that ran to its end reads Stopped.
    virtual AudioVoiceState State(AudioVoice voice) const = 0;
    // A device without its own clock (the null one) moves a playing voice on by this
    // many seconds; the sources call it once a frame. A mixing device ignores it.
    virtual void Advance(AudioVoice voice, float seconds) = 0;

    // Holds the whole output (the app is in the background); voices keep their state
    // and go on where they were when it is released.
    virtual void SetPaused(bool paused) = 0;
    virtual bool paused() const = 0;

private:
    std::uint32_t _serial;
};
