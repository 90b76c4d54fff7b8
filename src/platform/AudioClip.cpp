/*
 * Decodes a WAV in memory to 16-bit samples in the machine's byte order: SDL loads it, a converter
 * is built and run if needed, and the result is copied into a clip. Each failing step returns null
 * with its reason, and success clears error.
 */
#include "platform/AudioClip.h"

#include <SDL.h>

#include <cstring>
#include <utility>

AudioClip::AudioClip(int frequency, int channels, std::vector<std::int16_t> samples)
    : _frequency(frequency), _channels(channels), _samples(std::move(samples)) {}

std::shared_ptr<AudioClip> AudioClip::Decode(std::string_view bytes, AudioType type, std::string& error) {
    if (type != AudioType::Wav) {
        error = "Audio type not supported: only WAV can be decoded";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The argument 1 makes SDL close rw, whether or not loading succeeds.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) {
        error = std::string("WAV could not be decoded: ") + SDL_GetError();
        return nullptr;
    }
    // Convert whatever the file holds to 16-bit samples at its own rate and channels.
    SDL_AudioCVT cvt{};
    // Gives 1 when a conversion is needed, 0 when the samples already fit, and a negative value on
    // failure.
    const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, spec.channels,
                                        spec.freq);
    if (built < 0) {
        SDL_FreeWAV(buffer);
        error = std::string("WAV sample format not supported: ") + SDL_GetError();
        return nullptr;
    }
    // SDL converts in place, so the buffer must hold the largest intermediate size, length times
    // len_mult.
    std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    std::size_t outBytes = length;
    if (built == 1) {
        cvt.buf = work.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) < 0) {
            error = std::string("WAV could not be converted: ") + SDL_GetError();
            return nullptr;
        }
        // The converted size can differ from the loaded one: 4000 bytes of 32-bit float become
        // 2000 bytes, or 1000 samples.
        outBytes = static_cast<std::size_t>(cvt.len_cvt);
    }
    std::vector<std::int16_t> samples(outBytes / sizeof(std::int16_t));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(std::int16_t));
    error.clear();
    return std::make_shared<AudioClip>(spec.freq, spec.channels, std::move(samples));
}
