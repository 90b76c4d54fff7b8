/*
 * Checks sound playback from three sides: a loopback mixer whose output is pulled and measured, a
 * silent null device, and the real output path writing a WAV file in a child process. In the first
 * and third, a loud square wave goes through an AudioSource and Heard counts the loud frames that
 * come out, so lengths and gaps become numbers. The null device tests look at state, with scene
 * steps as their clock. The installed device is global, and the fixtures unload their scene before
 * their device is destroyed. The last tests check the synthesized game sounds directly.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/ClipSynth.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/OpenAlAudioDevice.h"
#include "support/AllocationCounter.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

constexpr float STEP = 1.0f / 60.0f;
constexpr int RATE = 44100;
// For the tone below this is about 650 of its 12000, so a full-volume or half-volume sample counts
// as loud.
constexpr float AUDIBLE = 0.02f;  // of full scale; rounding and resampler ripple stay below

// A low square wave: every sample is loud, so counting loud samples measures the length.
std::shared_ptr<AudioClip> Tone(float seconds) {
    // The cast drops a fraction of a sample; 0.1 s gives 4410. The sign flips after 220 samples,
    // which makes about 100 Hz.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * RATE));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 220) % 2 ? 12000 : -12000;
    return std::make_shared<AudioClip>(RATE, 1, std::move(samples));
}

// What came out of a device: loud frames and the span from the first to the last one.
struct Heard {
    long audible = 0;
    long first = -1;
    long last = -1;
    long frames = 0;  // frames inspected so far
    // Both ends count: loud frames from 10 to 14 give 14 - 10 + 1 = 5. A first of -1 means nothing
    // was heard.
    long span() const { return first < 0 ? 0 : last - first + 1; }

    // frames advances on quiet frames too, even through the continue, so first and last are
    // positions in the whole output and not in one buffer. One loud channel is enough to make a
    // frame loud.
    void Add(const float* interleaved, int channels, long count) {
        for (long i = 0; i < count; ++i, ++frames) {
            bool loud = false;
            for (int c = 0; c < channels; ++c) loud = loud || std::fabs(interleaved[i * channels + c]) > AUDIBLE;
            if (!loud) continue;
            ++audible;
            if (first < 0) first = frames;
            last = frames;
        }
    }
};

// Collects log lines while it lives. The sink keeps a pointer to this object, so the destructor
// has to remove it before lines is gone.
class LogCapture {
public:
    LogCapture() {
        Log::SetSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { Log::SetSink(nullptr); }
    // Counts lines, not occurrences: a line that holds the text twice adds one.
    int Count(const char* text) const {
        int n = 0;
        for (const std::string& line : lines) n += line.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;
};

// ---------------------------------------------------------------------------------------
// The real mixer through a loopback device: exact, faster than real time, no sound card.

class AudioLoopbackTest : public ::testing::Test {
protected:
    static constexpr float CLIP_SECONDS = 0.1f;
    // 4410 frames, the unit in which the tests below state their expected lengths.
    static constexpr long CLIP_FRAMES = static_cast<long>(CLIP_SECONDS * RATE);
    // The largest single mix, in frames. It is also the allowance for sound that still comes out
    // after a pause or stop.
    static constexpr int CHUNK = 512;

    // The device is installed before the source exists, and one step runs before the test body, so
    // a test starts with a loaded and once updated source. The buffer holds two floats a frame
    // because the output is stereo.
    void SetUp() override {
        std::string error;
        device = OpenAlAudioDevice::OpenLoopback(RATE, error);
        ASSERT_TRUE(device) << error;
        AudioDevice::Set(device.get());
        source = &scene.CreateGameObject("speaker").AddComponent<AudioSource>();
        source->clip = Tone(CLIP_SECONDS);
        scene.Load();
        scene.Step(STEP);
        buffer.resize(2 * CHUNK);
    }
    void TearDown() override { scene.Unload(); }

    // Mixes frames of output and adds them to heard.
    void Render(long frames) {
        // Half a clip, 2205 frames, goes out as four chunks of 512 and one of 157. Afterwards the
        // buffer has the last chunk at its front and older samples behind it. A failed ASSERT
        // leaves only this helper, not the calling test.
        while (frames > 0) {
            const int n = static_cast<int>(std::min<long>(frames, CHUNK));
            ASSERT_TRUE(device->Render(buffer.data(), n));
            heard.Add(buffer.data(), 2, n);
            frames -= n;
        }
    }

    std::unique_ptr<OpenAlAudioDevice> device;  // outlives the scene's sources
    Scene scene;
    AudioSource* source = nullptr;
    std::vector<float> buffer;
    Heard heard;
};

TEST_F(AudioLoopbackTest, PlayedClipIsHeardForItsLengthThenEnds) {
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    // Twice the clip's length, so the end is passed and the source has to notice it.
    Render(2 * CLIP_FRAMES);

    EXPECT_NEAR(heard.audible, CLIP_FRAMES, CLIP_FRAMES / 50);
    EXPECT_LT(heard.first, CHUNK) << "playback starts with the next mix";
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioLoopbackTest, MuteSilencesWithoutStopping) {
    source->mute = true;
    source->Play();
    Render(CLIP_FRAMES / 2);
    EXPECT_EQ(heard.audible, 0);
    EXPECT_TRUE(source->isPlaying());

    // Unmuted, only the rest of the clip is left: it ran on underneath.
    source->mute = false;
    // mute is a plain field, so a change during playback reaches the device on the next step.
    // Play() applies the current fields itself, which is why no step was needed above.
    scene.Step(STEP);
    Render(2 * CLIP_FRAMES);
    EXPECT_NEAR(heard.audible, CLIP_FRAMES / 2, CLIP_FRAMES / 20);
}

TEST_F(AudioLoopbackTest, VolumeScalesTheLevel) {
    source->volume = 0.5f;
    source->Play();
    Render(CLIP_FRAMES / 2);
    // The buffer still holds the end of what was rendered, all of it at half volume.
    float peak = 0.0f;
    for (float s : buffer) peak = std::max(peak, std::fabs(s));
    source->volume = 1.0f;
    scene.Step(STEP);
    // One full chunk overwrites the whole buffer, so no half-volume sample remains. Its 512 frames
    // cover more than one 440-sample period of the tone, and 2205 + 512 is still short of the
    // clip's end.
    Render(CHUNK);
    float fullPeak = 0.0f;
    for (float s : buffer) fullPeak = std::max(fullPeak, std::fabs(s));
    EXPECT_NEAR(peak / fullPeak, 0.5f, 0.02f);
}

class AudioPitchTest : public AudioLoopbackTest, public ::testing::WithParamInterface<float> {};

TEST_P(AudioPitchTest, PitchDividesTheLength) {
    source->pitch = GetParam();
    source->Play();
    // The slowest case, pitch 0.5, needs 4410 / 0.5 = 8820 frames, and 13230 are rendered.
    Render(3 * CLIP_FRAMES);
    const double expected = static_cast<double>(CLIP_FRAMES) / GetParam();
    // Uses span() and not audible, because a resampled jump between -12000 and 12000 may pass
    // close to zero and such frames would not count as loud.
    EXPECT_NEAR(static_cast<double>(heard.span()), expected, expected * 0.02);
    EXPECT_FALSE(source->isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Rates, AudioPitchTest, ::testing::Values(0.5f, 1.0f, 2.0f));

TEST_F(AudioLoopbackTest, PlayRestartsAClipThatStillPlays) {
    source->Play();
    Render(CLIP_FRAMES / 2);
    source->Play();
    Render(3 * CLIP_FRAMES);
    // Half a clip, then a whole one from the start, with no gap between.
    EXPECT_NEAR(heard.audible, 3 * CLIP_FRAMES / 2, CLIP_FRAMES / 20);
    // Equality means not one quiet frame between the cut-off first half and the restart.
    EXPECT_EQ(heard.span(), heard.audible);
}

TEST_F(AudioLoopbackTest, PlayOnAPausedClipStartsOver) {
    source->Play();
    Render(CLIP_FRAMES / 2);
    source->Pause();
    // Play() after Pause() goes back to the beginning: 2205 + 4410 = 6615 frames. Resuming would
    // give only 4410 in all.
    source->Play();
    Render(2 * CLIP_FRAMES);
    EXPECT_NEAR(heard.audible, 3 * CLIP_FRAMES / 2, CLIP_FRAMES / 20);
}

TEST_F(AudioLoopbackTest, PauseHoldsThePlaceAndUnPauseGoesOn) {
    source->Play();
    Render(CLIP_FRAMES / 4);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    // The check after the next rendering allows one chunk of sound rather than none, which leaves
    // room for a short tail after the pause.
    const long before = heard.audible;
    Render(CLIP_FRAMES);
    EXPECT_LE(heard.audible - before, CHUNK) << "paused sources are silent";

    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    // 1102 frames came before the pause, so about 3308 are left. Starting over would bring the
    // total to about 5512, far outside the tolerance of 220.
    Render(2 * CLIP_FRAMES);
    EXPECT_NEAR(heard.audible, CLIP_FRAMES, CLIP_FRAMES / 20);
}

TEST_F(AudioLoopbackTest, StopEndsItAndUnPauseDoesNotBringItBack) {
    source->Play();
    Render(CLIP_FRAMES / 4);
    source->Stop();
    // UnPause() may only wake a paused source; on a stopped one it has to do nothing.
    source->UnPause();
    const long before = heard.audible;
    Render(CLIP_FRAMES);
    EXPECT_LE(heard.audible - before, CHUNK);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioLoopbackTest, LoopingClipPlaysOnPastItsEnd) {
    source->loop = true;
    source->Play();
    // 11025 frames cross the clip's end twice, at 4410 and at 8820. The tolerance of 88 frames
    // leaves no room for a noticeable gap at either.
    Render(5 * CLIP_FRAMES / 2);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(heard.audible, 5 * CLIP_FRAMES / 2, CLIP_FRAMES / 50);
}

TEST_F(AudioLoopbackTest, DisabledSourceIsSilent) {
    source->Play();
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying()) << "disabling stops";
    // Play() on a disabled source is ignored: it yields neither sound nor the playing state.
    source->Play();
    Render(CLIP_FRAMES);
    EXPECT_EQ(heard.audible, 0);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioLoopbackTest, PausedDeviceHoldsEverySource) {
    source->Play();
    device->SetPaused(true);
    // A whole clip's length passes during the pause. Had the source moved on underneath, nothing
    // would be left for the second rendering.
    Render(CLIP_FRAMES);
    EXPECT_EQ(heard.audible, 0);
    EXPECT_TRUE(source->isPlaying()) << "the sources keep their state";
    device->SetPaused(false);
    Render(2 * CLIP_FRAMES);
    EXPECT_NEAR(heard.audible, CLIP_FRAMES, CLIP_FRAMES / 50);
}

TEST_F(AudioLoopbackTest, ClipChangeTakesEffectOnTheNextPlay) {
    source->clip = Tone(2 * CLIP_SECONDS);
    source->Play();
    Render(4 * CLIP_FRAMES);
    EXPECT_NEAR(heard.audible, 2 * CLIP_FRAMES, CLIP_FRAMES / 50);
}

TEST_F(AudioLoopbackTest, SteadyPlaybackAllocatesNothing) {
    AudioSource& music = scene.CreateGameObject("music").AddComponent<AudioSource>();
    music.clip = Tone(CLIP_SECONDS);
    music.loop = true;
    music.Play();
    // Warms up before the counter exists, so allocations made on first use are not counted.
    for (int frame = 0; frame < 30; ++frame) scene.Step(STEP);

    AllocationCounter counter;
    for (int frame = 0; frame < 240; ++frame) {
        // A step renders 735 frames, so ten steps are 7350 and the 4410-frame clip has ended
        // before each replay. The mute and pitch changes make sure that pushing new settings to
        // the device does not allocate either.
        if (frame % 10 == 0) source->Play();
        if (frame % 25 == 0) source->mute = !source->mute;
        if (frame % 40 == 0) music.pitch = music.pitch == 1.0f ? 1.5f : 1.0f;
        scene.Step(STEP);
        Render(RATE / 60);
    }
    EXPECT_EQ(counter.count(), 0);
    EXPECT_TRUE(music.isPlaying());
    // Without this, a mix that produced nothing at all would pass too.
    EXPECT_GT(heard.audible, 0);
}

// ---------------------------------------------------------------------------------------
// The null device: state and timing without a mixer, as headless runs see it.

class AudioNullDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioDevice::Set(&device);
        source = &scene.CreateGameObject("speaker").AddComponent<AudioSource>();
        // 0.5 s is 30 steps at 60 a second, the base for the step counts in the tests below.
        source->clip = Tone(0.5f);
        scene.Load();
    }
    void TearDown() override { scene.Unload(); }
    // Scene steps are the clock here: nothing is rendered and no real time is waited for.
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) scene.Step(STEP);
    }

    NullAudioDevice device;
    Scene scene;
    AudioSource* source = nullptr;
};

TEST_F(AudioNullDeviceTest, OneShotEndsAfterItsLengthOverPitch) {
    struct Case {
        float pitch;
        bool loop;
        int framesStillPlaying;  // 0.5 s clip at 60 frames a second
        bool playingAfterTwoSeconds;
    };
    // The clip lasts 30 steps at pitch 1 and 15 at pitch 2, so 28 and 13 stop two steps short of
    // the end and leave room for rounding. The looping case uses up all 120 steps at once and must
    // still be playing.
    for (const Case& c : {Case{1.0f, false, 28, false}, Case{2.0f, false, 13, false}, Case{1.0f, true, 120, true}}) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " loop " << c.loop);
        source->pitch = c.pitch;
        source->loop = c.loop;
        source->Play();
        Step(c.framesStillPlaying);
        EXPECT_TRUE(source->isPlaying());
        Step(120 - c.framesStillPlaying);
        EXPECT_EQ(source->isPlaying(), c.playingAfterTwoSeconds);
        // Needed after the looping case above all, which would not end by itself.
        source->Stop();
    }
}

TEST_F(AudioNullDeviceTest, PausedDeviceAndPausedSourceHoldThePosition) {
    source->Play();
    Step(6);
    device.SetPaused(true);
    // This wait and the one below are each twice the clip's length, so a position that moved
    // during either pause would end the clip early.
    Step(60);
    device.SetPaused(false);
    source->Pause();
    Step(60);
    source->UnPause();
    Step(20);
    EXPECT_TRUE(source->isPlaying()) << "26 frames of a 30-frame clip have played";
    // 26 + 6 = 32 steps, just past the clip's 30.
    Step(6);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioNullDeviceTest, PlayOnAwakeAndMuteReachTheDevice) {
    GameObject& holder = scene.CreateGameObject("music");
    holder.SetActive(false);  // so the fields are set before it wakes
    AudioSource& music = holder.AddComponent<AudioSource>();
    music.clip = Tone(0.5f);
    music.playOnAwake = true;
    music.loop = true;
    music.mute = true;
    // Waking is what starts this source; no Play() is called on it.
    holder.SetActive(true);
    Step(1);
    EXPECT_TRUE(music.isPlaying());
    source->volume = 3.0f;
    source->Play();
    Step(1);
    // The speaker has voice 1 although the music started first: a source gets its voice when it
    // joins the running scene, not when it first plays.
    EXPECT_EQ(device.liveVoices(), 2);
    EXPECT_FLOAT_EQ(device.gain(1), 1.0f) << "volume is clamped";
    EXPECT_FLOAT_EQ(device.gain(2), 0.0f) << "muted";
}

TEST_F(AudioNullDeviceTest, SourceFollowsAReplacedDeviceAndSurvivesItsEnd) {
    {
        NullAudioDevice other;
        AudioDevice::Set(&other);
        // The source already existed when the device was swapped, so Play() has to take up a voice
        // on the new one.
        source->Play();
        EXPECT_TRUE(source->isPlaying());
        EXPECT_EQ(other.liveVoices(), 1);
    }
    // The destroyed device uninstalled itself; the built-in one stands in.
    EXPECT_TRUE(AudioDevice::Get().isSilent());
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    // Unloading has to cope with a source whose earlier device is gone. TearDown then unloads the
    // scene a second time, so that must be harmless as well.
    scene.Unload();
    AudioDevice::Set(&device);
}

TEST_F(AudioNullDeviceTest, DestroyedSourcesGiveTheirVoicesBack) {
    for (int i = 0; i < 5; ++i) {
        GameObject& shot = scene.CreateGameObject("shot");
        shot.AddComponent<AudioSource>();
        scene.Destroy(shot);
        Step(1);
    }
    // The speaker's voice is the one left, held although it has not played. Five leaked voices
    // would make six.
    EXPECT_EQ(device.liveVoices(), 1);
}

TEST(AudioDeviceTest, WithoutASoundDeviceTheGameRunsSilentlyAndSaysSoOnce) {
    // Declared first and so destroyed last, after the scene and the device, which may still log on
    // their way out.
    LogCapture log;
    // An output that cannot be opened gives a silent device and not null, so callers can use the
    // result without a special case.
    std::unique_ptr<IAudioDevice> device = AudioDevice::Open("pelmora-no-such-output");
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->isSilent());
    EXPECT_EQ(log.Count("runs silently"), 1);

    AudioDevice::Set(device.get());
    Scene scene;
    AudioSource& source = scene.CreateGameObject("speaker").AddComponent<AudioSource>();
    source.clip = Tone(0.1f);
    scene.Load();
    source.Play();
    scene.Step(STEP);
    EXPECT_TRUE(source.isPlaying());
    // Playing on the fallback device must not repeat the message.
    EXPECT_EQ(log.Count("runs silently"), 1);
    scene.Unload();
}

// ---------------------------------------------------------------------------------------
// The real output path (AudioDevice::Open) on OpenAL's wave back end. OpenAL reads its
// configuration once per process, so each case runs this binary again with its own
// configuration, and the parent reads the file the back end wrote in real time.

const char* const WAVE_CHILD_FLAG = "PELMORA_AUDIO_WAVE_CHILD";

// The child's half of the next test. The DISABLED_ prefix keeps it out of normal runs; RunChild()
// selects it with a filter and sets the variable it demands.
TEST(AudioWaveBackend, DISABLED_ChildPlaysOneClip) {
    const char* flag = std::getenv(WAVE_CHILD_FLAG);
    ASSERT_NE(flag, nullptr) << "run by WaveFileHoldsWhatWasPlayed only";
    std::unique_ptr<IAudioDevice> device = AudioDevice::Open();
    // A silent fallback has to fail here, or it could be taken for a muted run.
    ASSERT_FALSE(device->isSilent());
    AudioDevice::Set(device.get());
    {
        Scene scene;
        AudioSource& source = scene.CreateGameObject("speaker").AddComponent<AudioSource>();
        source.clip = Tone(0.1f);
        // The flag is searched for letters: m1 mutes, p2 doubles the pitch and p1 does neither.
        source.mute = std::strchr(flag, 'm') != nullptr;
        source.pitch = std::strchr(flag, '2') != nullptr ? 2.0f : 1.0f;
        scene.Load();
        scene.Step(STEP);
        source.Play();
        // The back end runs in real time, hence the sleep between steps. A 0.1 s clip is over long
        // before 3 s; the limit keeps a stuck source from hanging the child.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (source.isPlaying() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            scene.Step(STEP);
        }
        EXPECT_FALSE(source.isPlaying());
        std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the mixer's last period
        scene.Unload();
    }
    device.reset();  // closing writes the file's sizes
}

// Loud samples of a mono 16-bit WAV file, as OpenAL's wave back end writes it.
Heard ReadWave(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Heard heard;
    const std::size_t data = bytes.find("data");
    // A missing or foreign file gives an empty Heard, which the caller's check on frames turns
    // into a failure.
    if (bytes.compare(0, 4, "RIFF") != 0 || data == std::string::npos) return heard;
    std::vector<float> samples;
    // Eight bytes skip the chunk's name and its size field. The size is not used: samples run to
    // the end of the file, and a lone last byte is dropped.
    for (std::size_t i = data + 8; i + 1 < bytes.size(); i += 2) {
        std::int16_t s;
        // Copied rather than cast, since this position in the string need not be aligned for a
        // 16-bit read.
        std::memcpy(&s, bytes.data() + i, 2);
        samples.push_back(static_cast<float>(s) / 32767.0f);
    }
    heard.Add(samples.data(), 1, static_cast<long>(samples.size()));
    return heard;
}

// Runs the child case; false if it failed or did not finish in time.
bool RunChild(const std::string& flag, const std::string& config, const std::string& errors) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // Inherited ALSOFT_ variables could override the configuration written for this case, and
        // an old flag would end up next to the new one.
        if (std::strncmp(*e, "ALSOFT_", 7) != 0 && std::strncmp(*e, WAVE_CHILD_FLAG, std::strlen(WAVE_CHILD_FLAG)) != 0)
            env.emplace_back(*e);
    }
    env.push_back("ALSOFT_CONF=" + config);
    env.push_back(std::string(WAVE_CHILD_FLAG) + "=" + flag);
    // These pointers lead into the strings of env, so env must not change between here and the
    // spawn. A null pointer marks the end of the list.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // /proc/self/exe is Linux's link to the running binary, so the child is this same test
    // program.
    std::string exe = "/proc/self/exe", filter = "--gtest_filter=AudioWaveBackend.DISABLED_ChildPlaysOneClip",
                disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Keeps the child's error output in a file, which the caller prints if the run fails.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    // waitpid() returns 0 while the child still runs. On timeout the child is killed and then
    // waited for, so it does not remain as a zombie.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child killed by a signal fails here, as does a nonzero exit code, which googletest returns
    // when a test has failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(AudioWaveBackend, WaveFileHoldsWhatWasPlayed) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    struct Case {
        const char* flag;  // m: muted, 2: pitch 2
        Heard heard;
    };
    Case cases[] = {{"p1", {}}, {"m1", {}}, {"p2", {}}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.flag);
        const std::string wave = dir.File(std::string(c.flag) + ".wav");
        // Mono and int16 are the layout ReadWave() assumes. Dither would add noise to the samples
        // and a limiter could change their level, so both are off.
        const std::string config = dir.Write(std::string(c.flag) + ".conf",
                                             "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\n"
                                             "frequency = 44100\ndither = false\noutput-limiter = false\n"
                                             "[wave]\nfile = " + wave + "\n");
        const std::string errors = dir.File(std::string(c.flag) + ".log");
        if (!RunChild(c.flag, config, errors)) {
            std::ifstream log(errors);
            FAIL() << "the child failed:\n" << std::string(std::istreambuf_iterator<char>(log), {});
        }
        c.heard = ReadWave(wave);
        // This matters most for the muted run: zero loud frames proves silence only if the file
        // holds more than 2205 frames.
        EXPECT_GT(c.heard.frames, RATE / 20) << "the back end wrote what it mixed";
    }
    const long clipFrames = RATE / 10;
    EXPECT_NEAR(cases[0].heard.audible, clipFrames, clipFrames / 20) << "a played clip produces samples";
    EXPECT_EQ(cases[1].heard.audible, 0) << "a muted source produces none";
    // Compares two measured spans, about 2205 and 4410 frames, so an offset common to both runs
    // matters little.
    EXPECT_NEAR(static_cast<double>(cases[2].heard.span()) / static_cast<double>(cases[0].heard.span()), 0.5, 0.03)
        << "pitch 2 halves the length";
}

// ---------------------------------------------------------------------------------------
// The game's own sounds.

std::vector<GameSound> AllSounds() {
    std::vector<GameSound> all;
    // Relies on the enum running from 0 to GAME_SOUND_COUNT - 1 without gaps.
    for (int i = 0; i < GAME_SOUND_COUNT; ++i) all.push_back(static_cast<GameSound>(i));
    return all;
}

float Peak(const AudioClip& clip) {
    int peak = 0;
    // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
    for (std::int16_t s : clip.samples()) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return static_cast<float>(peak) / 32767.0f;
}

TEST(ClipSynthTest, EverySoundIsShortAudibleUnclippedAndTheSameEachTime) {
    for (GameSound sound : AllSounds()) {
        SCOPED_TRACE(ClipSynth::Name(sound));
        const std::shared_ptr<AudioClip> clip = ClipSynth::Synthesize(sound);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->frequency(), ClipSynth::FREQUENCY);
        EXPECT_EQ(clip->channels(), 1);
        const bool music = sound == GameSound::MusicLoop;
        // The music loop has to last 2 to 8 s, the other sounds 0.03 to 1.5 s.
        EXPECT_GE(clip->length(), music ? 2.0f : 0.03f);
        EXPECT_LE(clip->length(), music ? 8.0f : 1.5f);
        EXPECT_GE(Peak(*clip), 0.3f);
        EXPECT_LE(Peak(*clip), 0.9f);
        // A second synthesis has to match sample for sample, so nothing random and no state left
        // from the first may enter it.
        EXPECT_EQ(ClipSynth::Synthesize(sound)->samples(), clip->samples());
        if (!music) {
            // No click where a one-shot starts or stops.
            EXPECT_LT(std::abs(clip->samples().front()), 100);
            EXPECT_LT(std::abs(clip->samples().back()), 100);
        }
    }
}

TEST(ClipSynthTest, SoundsAreDistinctAndNamedOnce) {
    // Sets drop duplicates, so a size below GAME_SOUND_COUNT means that two sounds share their
    // samples or their name.
    std::set<std::vector<std::int16_t>> bodies;
    std::set<std::string> names;
    for (GameSound sound : AllSounds()) {
        bodies.insert(ClipSynth::Synthesize(sound)->samples());
        names.insert(ClipSynth::Name(sound));
    }
    EXPECT_EQ(bodies.size(), static_cast<std::size_t>(GAME_SOUND_COUNT));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(GAME_SOUND_COUNT));
    EXPECT_EQ(names.count("unknown"), 0u);
}

TEST(ClipSynthTest, MusicLoopHasNoSeam) {
    const std::shared_ptr<AudioClip> music = ClipSynth::Synthesize(GameSound::MusicLoop);
    const std::vector<std::int16_t>& s = music->samples();
    int largestStep = 0;
    for (std::size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
    // Wrapping from the end to the start is no bigger a step than the music takes anyway,
    // and the level does not drop there (notes carry over the seam).
    EXPECT_LE(std::abs(s.front() - s.back()), largestStep);
    double head = 0.0, tail = 0.0;
    // 882 samples, or 20 ms, at each end; the tail is walked backwards from the last sample. The
    // clip must be longer than this, and the length test above demands at least 2 s.
    const std::size_t window = RATE / 50;
    for (std::size_t i = 0; i < window; ++i) {
        head += std::abs(s[i]);
        tail += std::abs(s[s.size() - 1 - i]);
    }
    EXPECT_GT(tail, 0.0) << "the loop does not fade out";
    EXPECT_GT(head, 0.0) << "the loop does not fade in";
}

}  // namespace
