/*
 * Simulates playback as a small state machine per voice: Play, Pause, Resume and Stop change the
 * state, while Advance moves the position and wraps a loop or ends a one-shot. Voices sit in a
 * table whose slots are reused after release but never removed. Calls that take a handle resolve
 * it through Find, so a zero or released one changes nothing.
 */
#include "platform/audio/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "platform/AudioClip.h"

// A handle is the slot index plus one in the low 16 bits and the slot's generation in
// the high 16, so a released handle never reaches the slot's next owner.
namespace {
AudioVoice MakeHandle(std::size_t slot, std::uint16_t generation) {
    // Slot 2 with generation 3 gives 0x00030003. The plus one keeps 0 free to mean no voice.
    return (static_cast<AudioVoice>(generation) << 16) | static_cast<AudioVoice>(slot + 1);
}
}  // namespace

NullAudioDevice::NullAudioDevice(int voiceCapacity) { _voices.reserve(static_cast<std::size_t>(std::max(voiceCapacity, 1))); }

// The pointer is good only until the next CreateVoice, which may grow the table and move the
// voices.
NullAudioDevice::Voice* NullAudioDevice::Find(AudioVoice voice) {
    const std::size_t slot = (voice & 0xFFFFu);
    if (slot == 0 || slot > _voices.size()) return nullptr;
    Voice& v = _voices[slot - 1];
    return v.inUse && v.generation == (voice >> 16) ? &v : nullptr;
}

const NullAudioDevice::Voice* NullAudioDevice::Find(AudioVoice voice) const {
    return const_cast<NullAudioDevice*>(this)->Find(voice);
}

AudioVoice NullAudioDevice::CreateVoice() {
    for (std::size_t i = 0; i < _voices.size(); ++i) {
        if (_voices[i].inUse) continue;
        // Read before the reset below, which would return it to 0.
        const std::uint16_t generation = static_cast<std::uint16_t>(_voices[i].generation + 1);
        _voices[i] = Voice{};
        _voices[i].generation = generation;
        _voices[i].inUse = true;
        return MakeHandle(i, generation);
    }
    // The slot number plus one has to fit in 16 bits, so the table stops at 65535 slots.
    if (_voices.size() >= 0xFFFFu) return 0;
    _voices.emplace_back();
    _voices.back().inUse = true;
    return MakeHandle(_voices.size() - 1, 0);
}

void NullAudioDevice::ReleaseVoice(AudioVoice voice) {
    if (Voice* v = Find(voice)) {
        v->clip.reset();
        v->inUse = false;
        v->state = AudioVoiceState::Stopped;
    }
}

void NullAudioDevice::SetClip(AudioVoice voice, const std::shared_ptr<AudioClip>& clip) {
    if (Voice* v = Find(voice)) {
        v->state = AudioVoiceState::Stopped;
        v->position = 0.0f;
        v->clip = clip;
    }
}

void NullAudioDevice::SetGain(AudioVoice voice, float gain) {
    if (Voice* v = Find(voice)) v->gain = gain;
}

void NullAudioDevice::SetPitch(AudioVoice voice, float pitch) {
    // Clamped as every device does: a pitch of 0 would never end a one-shot.
    if (Voice* v = Find(voice)) v->pitch = std::clamp(pitch, MIN_PITCH, MAX_PITCH);
}

void NullAudioDevice::SetLooping(AudioVoice voice, bool looping) {
    if (Voice* v = Find(voice)) v->looping = looping;
}

void NullAudioDevice::Play(AudioVoice voice) {
    Voice* v = Find(voice);
    // A voice without a clip never enters Playing, which is why Advance can use the clip without a
    // null check.
    if (!v || !v->clip) return;
    ++v->playCount;
    v->position = 0.0f;
    v->state = AudioVoiceState::Playing;
}

void NullAudioDevice::Stop(AudioVoice voice) {
    if (Voice* v = Find(voice)) {
        v->state = AudioVoiceState::Stopped;
        v->position = 0.0f;
    }
}

void NullAudioDevice::Pause(AudioVoice voice) {
    Voice* v = Find(voice);
    if (v && v->state == AudioVoiceState::Playing) v->state = AudioVoiceState::Paused;
}

void NullAudioDevice::Resume(AudioVoice voice) {
    Voice* v = Find(voice);
    if (v && v->state == AudioVoiceState::Paused) v->state = AudioVoiceState::Playing;
}

AudioVoiceState NullAudioDevice::State(AudioVoice voice) const {
    const Voice* v = Find(voice);
    return v ? v->state : AudioVoiceState::Stopped;
}

void NullAudioDevice::Advance(AudioVoice voice, float seconds) {
    Voice* v = Find(voice);
    // While the whole device is paused, positions freeze but voices still read Playing.
    if (_paused || !v || v->state != AudioVoiceState::Playing || seconds <= 0.0f) return;
    const float length = v->clip->length();
    v->position += seconds * v->pitch;
    if (v->position < length) return;
    // The overshoot is kept: in a 4 s clip, 3.9 s plus 0.3 s goes on at 0.2 s. A clip of length 0
    // stops even when looping, since fmod by 0 gives NaN.
    if (v->looping && length > 0.0f) {
        v->position = std::fmod(v->position, length);
    } else {
        v->position = 0.0f;
        v->state = AudioVoiceState::Stopped;
    }
}

int NullAudioDevice::playCount(AudioVoice voice) const {
    const Voice* v = Find(voice);
    return v ? v->playCount : 0;
}

float NullAudioDevice::gain(AudioVoice voice) const {
    const Voice* v = Find(voice);
    return v ? v->gain : 0.0f;
}

float NullAudioDevice::position(AudioVoice voice) const {
    const Voice* v = Find(voice);
    return v ? v->position : 0.0f;
}

int NullAudioDevice::liveVoices() const {
    return static_cast<int>(std::count_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.inUse; }));
}
