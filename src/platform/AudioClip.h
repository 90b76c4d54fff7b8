// A sound held in memory as signed 16-bit PCM, decoded from a file's bytes: what
// NetworkManager::GetAudioClip hands out and what the audio back end plays. Only WAV is
// decoded (through SDL); other formats are refused with a reason.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The file format of encoded audio.
enum class AudioType { Unknown, Wav, OggVorbis, Mpeg };

class AudioClip {
public:
    // samples: interleaved by channel.
    AudioClip(int frequency, int channels, std::vector<std::int16_t> samples);

    // Null with a reason in error when the type is not supported or the bytes do not
    // decode as that type.
    static std::shared_ptr<AudioClip> Decode(std::string_view bytes, AudioType type, std::string& error);

    int frequency() const { return _frequency; }  // frames per second
    int channels() const { return _channels; }
    const std::vector<std::int16_t>& samples() const { return _samples; }
    int frameCount() const { return _channels > 0 ? static_cast<int>(_samples.size()) / _channels : 0; }
    float length() const { return _frequency > 0 ? static_cast<float>(frameCount()) / static_cast<float>(_frequency) : 0.0f; }

private:
    int _frequency;
    int _channels;
    std::vector<std::int16_t> _samples;
};
