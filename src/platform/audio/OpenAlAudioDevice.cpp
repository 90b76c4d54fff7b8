/*
 * Plays clips through OpenAL, or mixes them into memory on a loopback device. Open and
 * OpenLoopback get a device, Impl::Make gives it a context, and the constructor takes over the
 * filled Impl. CreateVoice hands out a handle to a slot that holds one source; the other voice
 * calls go through Impl::Find, which turns a stale handle into null and makes this device's
 * context current before the source is touched. SetClip has to come before Play, as it uploads the
 * clip through BufferFor and attaches the buffer. Voices playing the same clip share its buffer.
 */
#include "platform/audio/OpenAlAudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// The web's OpenAL (on Web Audio) ships no alext.h: it has the pause extension, reached
// through these, and no loopback devices.
typedef void (*LPALCDEVICEPAUSESOFT)(ALCdevice* device);
typedef void (*LPALCDEVICERESUMESOFT)(ALCdevice* device);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice* device, ALCvoid* buffer, ALCsizei samples);

// Browsers start audio suspended until a user gesture. The runtime's own resume listens
// once on touchstart, which does not count as one on touch screens, and then never again;
// so every tap (touchend, pointerup, a key) tries until sound runs. A device the game
// paused (tab hidden) stays paused.
EM_JS(void, ResumeAudioOnGestures, (), {
    if (typeof document === 'undefined') return;
    var events = ['touchend', 'pointerup', 'mousedown', 'keydown'];
    var resume = function() {
        if (AL.paused) return;
        var waiting = false;
        for (var id in AL.contexts) {
            var ac = AL.contexts[id].audioCtx;
            if (ac.state !== 'running') { waiting = true; ac.resume(); }
        }
        // resume() finishes later, so the tap that calls it keeps the listeners; they go on a
        // later tap that finds the contexts running.
        if (!waiting) events.forEach(function(e) { document.removeEventListener(e, resume, true); });
    };
    events.forEach(function(e) { document.addEventListener(e, resume, true); });
});
#else
#include <AL/alext.h>
#endif

#include <algorithm>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/Log.h"

namespace {
// Room set aside up front, not a limit: both vectors can grow past it.
constexpr std::size_t VOICE_RESERVE = 64;
constexpr std::size_t BUFFER_RESERVE = 64;

// Same handle layout as the null device: slot + 1 low, generation high.
AudioVoice MakeHandle(std::size_t slot, std::uint16_t generation) {
    // Slot 2 in generation 1 gives 0x00010003. The + 1 keeps the low half from being 0, so 0 is
    // free to mean no voice.
    return (static_cast<AudioVoice>(generation) << 16) | static_cast<AudioVoice>(slot + 1);
}

// Reading an ALC error also clears it, so call this once per failure. A null device asks for
// errors that belong to no open device, such as a failed open.
std::string AlcError(ALCdevice* device, const char* what) {
    const ALCenum code = alcGetError(device);
    std::string text = what;
    if (code != ALC_NO_ERROR) {
        const ALCchar* name = alcGetString(device, code);
        text += std::string(": ") + (name ? name : "unknown error");
    }
    return text;
}
}  // namespace

// Impl has no destructor of its own: ~OpenAlAudioDevice releases the context and device, so an
// Impl that Make returned has to reach the constructor.
struct OpenAlAudioDevice::Impl {
    static std::unique_ptr<Impl> Make(ALCdevice* device, const ALCint* attributes, const char* what, std::string& error);
    // While inUse is false, the slot's source is stopped with no buffer attached and clip is null.
    struct Voice {
        ALuint source = 0;
        // Keeps the clip alive while its buffer is attached, so DropExpiredBuffers cannot pick
        // that buffer.
        std::shared_ptr<AudioClip> clip;
        // Goes up when the slot is reused, which makes handles from its earlier use fail in Find.
        std::uint16_t generation = 0;
        bool inUse = false;
    };
    struct Buffer {
        // Weak, because the cache must not keep a clip alive once its other owners have let it go.
        std::weak_ptr<AudioClip> clip;
        const AudioClip* raw = nullptr;  // compared only while clip has not expired
        ALuint buffer = 0;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    bool paused = false;
    bool voicesExhaustedLogged = false;
    int frequency = 0;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    LPALCDEVICEPAUSESOFT pauseDevice = nullptr;
    LPALCDEVICERESUMESOFT resumeDevice = nullptr;
    std::vector<Voice> voices;
    std::vector<Buffer> buffers;

    // OpenAL has one current context per process; two devices (tests) take turns.
    void Bind() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    // Null for handle 0, a slot out of range, a released voice or an older generation. Once slot 2
    // has been reused, 0x00010003 matches and 0x00000003 no longer does. The pointer leads into
    // voices, so do not keep it across CreateVoice, which may move the vector.
    Voice* Find(AudioVoice handle) {
        const std::size_t slot = handle & 0xFFFFu;
        if (slot == 0 || slot > voices.size()) return nullptr;
        Voice& v = voices[slot - 1];
        if (!v.inUse || v.generation != (handle >> 16)) return nullptr;
        Bind();
        return &v;
    }

    // Runs only when BufferFor misses, so a dead clip's buffer stays until the next miss or the
    // destructor. The context must already be current; SetClip gets that from Find.
    void DropExpiredBuffers() {
        // A bound clip is shared by its voice, so an expired clip's buffer is attached nowhere.
        auto dead = std::remove_if(buffers.begin(), buffers.end(), [](Buffer& b) {
            if (!b.clip.expired()) return false;
            alDeleteBuffers(1, &b.buffer);
            return true;
        });
        buffers.erase(dead, buffers.end());
    }

    // 0 when the clip cannot be played (logged).
    ALuint BufferFor(const std::shared_ptr<AudioClip>& clip) {
        // The address alone proves nothing, since a new clip can be allocated where a dead one
        // was; the weak pointer must be alive too.
        for (const Buffer& b : buffers)
            if (b.raw == clip.get() && !b.clip.expired()) return b.buffer;
        DropExpiredBuffers();
        if (clip->frameCount() <= 0 || clip->frequency() <= 0) {
            Log::Error("Audio: clip with no samples cannot be played");
            return 0;
        }
        if (clip->channels() != 1 && clip->channels() != 2) {
            Log::Error("Audio: clip with %d channels cannot be played (mono or stereo only)", clip->channels());
            return 0;
        }
        // Clears any older error, so that the check after the upload speaks only of these calls.
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        const auto& samples = clip->samples();
        // The size is in bytes: 1000 stereo frames take 1000 * 2 * 2 = 4000.
        alBufferData(buffer, clip->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                     static_cast<ALsizei>(static_cast<std::size_t>(clip->frameCount()) *
                                          static_cast<std::size_t>(clip->channels()) * sizeof(std::int16_t)),
                     clip->frequency());
        if (const ALenum code = alGetError(); code != AL_NO_ERROR) {
            Log::Error("Audio: clip could not be uploaded (%s)", alGetString(code));
            if (buffer) alDeleteBuffers(1, &buffer);
            return 0;
        }
        buffers.push_back(Buffer{clip, clip.get(), buffer});
        return buffer;
    }

    // Brings a source back to its starting settings, so a reused slot carries nothing over from
    // its last voice. The stop comes first because OpenAL refuses a buffer change on a playing or
    // paused source.
    static void ResetSource(ALuint source) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(source, AL_GAIN, 1.0f);
        alSourcef(source, AL_PITCH, 1.0f);
        alSourcei(source, AL_LOOPING, AL_FALSE);
    }
};

OpenAlAudioDevice::OpenAlAudioDevice(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {
    _impl->voices.reserve(VOICE_RESERVE);
    _impl->buffers.reserve(BUFFER_RESERVE);
    // alDistanceModel acts on the current context, so this device's has to be bound first.
    _impl->Bind();
    alDistanceModel(AL_NONE);
}

// The device's state with a current context; on failure the device is closed, error
// says why and the result is null.
std::unique_ptr<OpenAlAudioDevice::Impl> OpenAlAudioDevice::Impl::Make(ALCdevice* device, const ALCint* attributes,
                                                                        const char* what, std::string& error) {
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        // Read before the device is closed, as the error code is kept on the device.
        error = AlcError(device, what);
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    impl->context = context;
    return impl;
}

std::unique_ptr<OpenAlAudioDevice> OpenAlAudioDevice::Open(const char* deviceName, std::string& error) {
    ALCdevice* device = alcOpenDevice(deviceName);
    if (!device) {
        error = AlcError(nullptr, "no output device could be opened");
        return nullptr;
    }
    auto impl = Impl::Make(device, nullptr, "no audio context could be made", error);
    if (!impl) return nullptr;
    ALCint frequency = 0;
    // No rate was asked for, so the device is asked which one it chose.
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
    impl->frequency = frequency;
    // Where the extension is missing both pointers stay null, and SetPaused then changes only its
    // flag.
    if (alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) {
        impl->pauseDevice = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device, "alcDevicePauseSOFT"));
        impl->resumeDevice = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device, "alcDeviceResumeSOFT"));
    }
    if (!impl->pauseDevice || !impl->resumeDevice) Log::Info("Audio: this OpenAL cannot hold its output; sound goes on in the background");
#ifdef __EMSCRIPTEN__
    // Called after the context is made: a tap that found no context would count as nothing waiting
    // and remove the listeners.
    ResumeAudioOnGestures();
#endif
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    Log::Info("Audio: playing on \"%s\" at %d Hz", name ? name : "?", frequency);
    error.clear();
    return std::unique_ptr<OpenAlAudioDevice>(new OpenAlAudioDevice(std::move(impl)));
}

std::unique_ptr<OpenAlAudioDevice> OpenAlAudioDevice::OpenLoopback(int frequency, std::string& error) {
#ifdef __EMSCRIPTEN__
    (void)frequency;
    error = "OpenAL has no loopback devices in a browser";
    return nullptr;
#else
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        error = "OpenAL has no loopback devices";
        return nullptr;
    }
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = openLoopback ? openLoopback(nullptr) : nullptr;
    if (!device || !renderSamples) {
        error = AlcError(nullptr, "no loopback device could be opened");
        if (device) alcCloseDevice(device);
        return nullptr;
    }
    // Pairs of key and value, ended by 0. Stereo floats are what Render relies on when it counts
    // two floats per frame.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, frequency, 0};
    auto impl = Impl::Make(device, attributes, "no loopback context could be made", error);
    if (!impl) return nullptr;
    impl->loopback = true;
    impl->frequency = frequency;
    impl->renderSamples = renderSamples;
    error.clear();
    return std::unique_ptr<OpenAlAudioDevice>(new OpenAlAudioDevice(std::move(impl)));
#endif
}

OpenAlAudioDevice::~OpenAlAudioDevice() {
    // The order matters: sources go first, because OpenAL will not delete a buffer still attached
    // to one; then the context is made non-current so it can be destroyed; the device closes last.
    // Another live device binds its own context again on its next call.
    _impl->Bind();
    for (Impl::Voice& v : _impl->voices) {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
    }
    for (Impl::Buffer& b : _impl->buffers) alDeleteBuffers(1, &b.buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(_impl->context);
    alcCloseDevice(_impl->device);
}

bool OpenAlAudioDevice::isLoopback() const { return _impl->loopback; }
int OpenAlAudioDevice::frequency() const { return _impl->frequency; }

bool OpenAlAudioDevice::Render(float* out, int frameCount) {
    if (!_impl->loopback || frameCount < 0) return false;
    // Nothing is rendered while paused, so voices hold their positions and go on from there. 512
    // frames of silence are 1024 floats.
    if (_impl->paused) {
        std::fill(out, out + 2 * static_cast<std::size_t>(frameCount), 0.0f);
        return true;
    }
    _impl->Bind();
    _impl->renderSamples(_impl->device, out, frameCount);
    return true;
}

// Takes the first released slot, and makes a new source only when there is none. Returns 0 when
// OpenAL gives no more sources; Find rejects 0, so calls with that handle do nothing.
AudioVoice OpenAlAudioDevice::CreateVoice() {
    _impl->Bind();
    std::vector<Impl::Voice>& voices = _impl->voices;
    for (std::size_t i = 0; i < voices.size(); ++i) {
        if (voices[i].inUse) continue;
        voices[i].inUse = true;
        // The sum is an int, so the cast brings it back to 16 bits; after 65535 comes 0.
        voices[i].generation = static_cast<std::uint16_t>(voices[i].generation + 1);
        return MakeHandle(i, voices[i].generation);
    }
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    // The slot number has to fit the handle's low 16 bits, so 65535 slots is the most there can
    // be.
    if (alGetError() != AL_NO_ERROR || voices.size() >= 0xFFFFu) {
        if (!_impl->voicesExhaustedLogged) {
            Log::Error("Audio: no voice left after %zu sources; further sources stay silent", voices.size());
            _impl->voicesExhaustedLogged = true;
        }
        return 0;
    }
    Impl::ResetSource(source);
    voices.push_back(Impl::Voice{source, nullptr, 0, true});
    return MakeHandle(voices.size() - 1, 0);
}

void OpenAlAudioDevice::ReleaseVoice(AudioVoice voice) {
    if (Impl::Voice* v = _impl->Find(voice)) {
        // The source stays with the slot for the next voice: sources are not made per use.
        Impl::ResetSource(v->source);
        v->clip.reset();
        v->inUse = false;
    }
}

// Stops the voice and detaches its old buffer even when the new clip is null or cannot be
// uploaded; the voice then has no clip and Play does nothing.
void OpenAlAudioDevice::SetClip(AudioVoice voice, const std::shared_ptr<AudioClip>& clip) {
    Impl::Voice* v = _impl->Find(voice);
    if (!v) return;
    alSourceStop(v->source);
    alSourcei(v->source, AL_BUFFER, 0);
    // Let go before BufferFor runs: if this was the last owner, a miss there can already free the
    // old buffer.
    v->clip.reset();
    if (!clip) return;
    const ALuint buffer = _impl->BufferFor(clip);
    if (!buffer) return;
    alSourcei(v->source, AL_BUFFER, static_cast<ALint>(buffer));
    v->clip = clip;
}

void OpenAlAudioDevice::SetGain(AudioVoice voice, float gain) {
    // OpenAL refuses a negative gain, which would leave the old one in force, so it becomes 0
    // instead.
    if (Impl::Voice* v = _impl->Find(voice)) alSourcef(v->source, AL_GAIN, std::max(gain, 0.0f));
}

void OpenAlAudioDevice::SetPitch(AudioVoice voice, float pitch) {
    if (Impl::Voice* v = _impl->Find(voice)) alSourcef(v->source, AL_PITCH, std::clamp(pitch, MIN_PITCH, MAX_PITCH));
}

void OpenAlAudioDevice::SetLooping(AudioVoice voice, bool looping) {
    if (Impl::Voice* v = _impl->Find(voice)) alSourcei(v->source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

void OpenAlAudioDevice::Play(AudioVoice voice) {
    Impl::Voice* v = _impl->Find(voice);
    // clip is set only after a successful upload, so this covers both no clip and one that failed.
    if (!v || !v->clip) return;
    // Play alone would resume a paused source where it was.
    alSourceRewind(v->source);
    alSourcePlay(v->source);
}

void OpenAlAudioDevice::Stop(AudioVoice voice) {
    if (Impl::Voice* v = _impl->Find(voice)) alSourceStop(v->source);
}

void OpenAlAudioDevice::Pause(AudioVoice voice) {
    if (Impl::Voice* v = _impl->Find(voice)) {
        ALint state = AL_STOPPED;
        alGetSourcei(v->source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) alSourcePause(v->source);
    }
}

void OpenAlAudioDevice::Resume(AudioVoice voice) {
    if (Impl::Voice* v = _impl->Find(voice)) {
        ALint state = AL_STOPPED;
        alGetSourcei(v->source, AL_SOURCE_STATE, &state);
        // Only a paused source is started: alSourcePlay would send a playing one back to its
        // beginning and start a stopped one.
        if (state == AL_PAUSED) alSourcePlay(v->source);
    }
}

AudioVoiceState OpenAlAudioDevice::State(AudioVoice voice) const {
    Impl::Voice* v = _impl->Find(voice);
    if (!v) return AudioVoiceState::Stopped;
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return AudioVoiceState::Playing;
    if (state == AL_PAUSED) return AudioVoiceState::Paused;
    // Also covers AL_INITIAL, the state of a source that has not been played yet.
    return AudioVoiceState::Stopped;
}

// Holds the whole output and leaves the voices' own states alone, so a voice paused by Pause is
// still paused afterwards. A repeated call with the same value returns early.
void OpenAlAudioDevice::SetPaused(bool paused) {
    if (_impl->paused == paused) return;
    _impl->paused = paused;
    // A loopback device is held in Render; a real one stops its mixer thread.
    if (_impl->loopback) return;
    if (paused && _impl->pauseDevice) _impl->pauseDevice(_impl->device);
    if (!paused && _impl->resumeDevice) _impl->resumeDevice(_impl->device);
}

bool OpenAlAudioDevice::paused() const { return _impl->paused; }
