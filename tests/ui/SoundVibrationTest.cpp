// The sound and vibration managers with their menu toggles, on the null audio device and
// a spy haptics back end, with settings kept in a store that outlives the scenes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/haptics/Haptics.h"
#include "platform/haptics/IHaptics.h"
#include "platform/ui/Toggle.h"
#include "support/AllocationCounter.h"
#include "ui/SoundManager.h"
#include "ui/VibrationManager.h"

namespace {

// One frame at 60 a second, so Step(30) is half a second of sound.
constexpr float STEP = 1.0f / 60.0f;

std::shared_ptr<AudioClip> Tone(float seconds) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 44100));
    // A square wave that changes sign every 100 samples: samples 0 to 99 are -8000, 100 to 199 are
    // 8000, and so on. At 44100 samples a second, a one-second clip has 44100 of them.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 100) % 2 ? 8000 : -8000;
    return std::make_shared<AudioClip>(44100, 1, std::move(samples));
}

// The manager's sources in the order they are made; on a fresh null device the n-th
// source made gets voice n + 1.
using SourceField = Ref<AudioSource> SoundManager::*;
// The index in this table is the number used for a source throughout the tests, both by the named
// constants and by bare numbers such as 4 for the button click. A new source belongs at the end,
// or those numbers must change with it.
constexpr SourceField SOURCES[] = {
    &SoundManager::backgroundMusicSource, &SoundManager::blockExplosion, &SoundManager::blockComboExplosion,
    &SoundManager::collectibleHit,        &SoundManager::btnClick,       &SoundManager::newSkinUnlocked,
    &SoundManager::gameOver,              &SoundManager::passingBetweenBlocks, &SoundManager::skinSelect,
    &SoundManager::levelUp,
};
constexpr int SOURCE_COUNT = static_cast<int>(std::size(SOURCES));
constexpr int MUSIC = 0;
constexpr int PASSING = 7;
constexpr int LEVEL_UP = 9;

// Each test calls Build itself, because some need the store prepared first or several scenes in a
// row. Build wires a manager to ten sources on a null device. The tests then call the manager or
// flip the toggle, and read play counts, positions and gains back from the device by source index.
class SoundManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The scene goes before the device, because its sources hold voices on that device.
        scene.reset();
        device.reset();
    }

    // A scene with the manager, its sound toggle (on, as the menu is laid out) and every
    // source, the music looping from load; then the first frame.
    void Build() {
        // A fresh device each time, so voices are numbered from 1 again.
        scene.reset();
        device = std::make_unique<NullAudioDevice>();
        // The device must be in place before the sources are created, so that they take their
        // voices from it in table order.
        AudioDevice::Set(device.get());
        scene = std::make_unique<Scene>();
        scene->SetSettingsStore(&store);
        toggle = &scene->CreateGameObject("SoundButton").AddComponent<Toggle>();
        toggle->SetIsOn(true, false);
        GameObject& holder = scene->CreateGameObject("SoundManager");
        sound = &holder.AddComponent<SoundManager>();
        sound->soundToggleButton = toggle;
        for (int i = 0; i < SOURCE_COUNT; ++i) {
            auto& source = scene->CreateGameObject("Source", &holder.transform()).AddComponent<AudioSource>();
            source.clip = Tone(i == MUSIC ? 2.0f : 1.0f);
            // Set before Load, since the music is started by the load itself and not by a call
            // from the test.
            if (i == MUSIC) source.loop = source.playOnAwake = true;
            sources[i] = &source;
            // Assigns through the pointer to member, so the scene's i-th source lands in the
            // manager's field named at that place in the table.
            sound->*SOURCES[i] = &source;
        }
        scene->Load();
        Step();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene->Step(STEP);
    }
    // Voices count from 1 and the table from 0, so the music at index 0 has voice 1 and the
    // level-up sound at index 9 has voice 10.
    static AudioVoice Voice(int index) { return static_cast<AudioVoice>(index + 1); }
    int Plays(int index) const { return device->playCount(Voice(index)); }
    float Position(int index) const { return device->position(Voice(index)); }

    std::unique_ptr<NullAudioDevice> device;  // outlives the scene's sources
    // Not replaced by Build, so a setting written in one scene is found by the next. Tests that
    // need an empty store clear it themselves.
    MemorySettingsStore store;
    std::unique_ptr<Scene> scene;
    Toggle* toggle = nullptr;
    SoundManager* sound = nullptr;
    AudioSource* sources[SOURCE_COUNT] = {};
};

// Each operation is checked against the play counts of the whole table, so a call that starts a
// second or a wrong source is noticed too.
TEST_F(SoundManagerTest, EachNamedOperationPlaysItsOwnSourceAndRestartsOneStillPlaying) {
    Build();
    struct Case {
        const char* name;
        void (SoundManager::*play)();
        int source;
    };
    const Case cases[] = {
        {"PlayBlockExplosion", &SoundManager::PlayBlockExplosion, 1},
        {"PlayBlockComboExplosion", &SoundManager::PlayBlockComboExplosion, 2},
        {"PlayCollectibleHit", &SoundManager::PlayCollectibleHit, 3},
        {"PlayBtnClick", &SoundManager::PlayBtnClick, 4},
        {"PlayNewSkinUlocked", &SoundManager::PlayNewSkinUlocked, 5},
        {"PlayGameOver", &SoundManager::PlayGameOver, 6},
        {"PlayPassingBetweenBlocks", &SoundManager::PlayPassingBetweenBlocks, PASSING},
        {"PlaySkinSelect", &SoundManager::PlaySkinSelect, 8},
        {"PlayLevelUp", &SoundManager::PlayLevelUp, LEVEL_UP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int before[SOURCE_COUNT];
        for (int i = 0; i < SOURCE_COUNT; ++i) before[i] = Plays(i);
        std::invoke(c.play, *sound);
        // Six frames are 0.1 s, well inside the one-second clip, so the second call below finds
        // the source still playing.
        Step(6);
        EXPECT_TRUE(sources[c.source]->isPlaying());
        EXPECT_GT(Position(c.source), 0.05f);
        for (int i = 0; i < SOURCE_COUNT; ++i) EXPECT_EQ(Plays(i), before[i] + (i == c.source ? 1 : 0)) << i;

        std::invoke(c.play, *sound);
        EXPECT_EQ(Plays(c.source), before[c.source] + 2);
        EXPECT_FLOAT_EQ(Position(c.source), 0.0f) << "a second play starts over";
    }

    // The plain Play with a source, as the pick-up and the perfect transition use it.
    SoundManager::Play(sound->collectibleHit);
    // Two plays came from the table above and one from this call.
    EXPECT_EQ(Plays(3), 3);
    SoundManager::Play(Ref<AudioSource>());  // an absent source is no fault
}

TEST_F(SoundManagerTest, FreshInstallationHasSoundOnAndTheMusicPlaying) {
    Build();
    EXPECT_TRUE(toggle->isOn());
    // The fallback of -1 tells a missing key from a stored value, so this shows that the manager
    // writes the setting at start-up.
    EXPECT_EQ(store.GetInt("IsSoundOn", -1), 1);
    for (AudioSource* s : sources) EXPECT_FALSE(s->mute);
    EXPECT_TRUE(sources[MUSIC]->isPlaying());
    EXPECT_FLOAT_EQ(device->gain(Voice(MUSIC)), 1.0f);
}

TEST_F(SoundManagerTest, SoundToggleMutesEverySourcePausesTheMusicAndResumesItWhereItStopped) {
    Build();
    Step(30);
    // Started before the sound goes off, to check that an effect already under way is silenced as
    // well as new ones being refused.
    sound->PlayGameOver();
    toggle->SetIsOn(false);
    EXPECT_EQ(store.GetInt("IsSoundOn", -1), 0);
    for (AudioSource* s : sources) EXPECT_TRUE(s->mute);
    EXPECT_TRUE(sources[MUSIC]->isPaused()) << "the music pauses at once";
    const float pausedAt = Position(MUSIC);
    // The first frame of Build and the 30 after it come to about half a second, so the music has
    // clearly moved on from 0 and a later restart could not pass for a resume.
    EXPECT_GT(pausedAt, 0.4f);

    const int clicks = Plays(4);
    sound->PlayBtnClick();
    sound->PlayBlockExplosion();
    Step(30);
    EXPECT_EQ(Plays(4), clicks) << "no effect starts while the sound is off";
    EXPECT_EQ(Plays(1), 0);
    EXPECT_FLOAT_EQ(Position(MUSIC), pausedAt);
    EXPECT_FLOAT_EQ(device->gain(Voice(6)), 0.0f) << "what already played goes on unheard";

    toggle->SetIsOn(true);
    EXPECT_EQ(store.GetInt("IsSoundOn", -1), 1);
    for (AudioSource* s : sources) EXPECT_FALSE(s->mute);
    EXPECT_TRUE(sources[MUSIC]->isPlaying());
    Step();
    // One frame after switching on, the music is one frame past the place where it stopped. The
    // play count of 1 below confirms that resuming is not a new play.
    EXPECT_NEAR(Position(MUSIC), pausedAt + STEP, 1e-4f) << "resumed, not restarted";
    EXPECT_EQ(Plays(MUSIC), 1);
    sound->PlayBtnClick();
    EXPECT_EQ(Plays(4), clicks + 1);
}

TEST_F(SoundManagerTest, StoredSettingIsReadAtStartOnlyOneMeaningOnAndRewritten) {
    struct Case {
        std::optional<int> stored;
        bool on;
    };
    // A missing key means on, and among stored numbers 1 alone does. The others are written back
    // as 0, so after start-up the store holds either 0 or 1.
    for (const Case& c : {Case{std::nullopt, true}, Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        // The store outlives the scenes, so the value left by the previous case has to go before
        // the missing key can be tested.
        store.DeleteAll();
        if (c.stored) store.SetInt("IsSoundOn", *c.stored);
        Build();
        EXPECT_EQ(toggle->isOn(), c.on);
        EXPECT_EQ(store.GetInt("IsSoundOn", -7), c.on ? 1 : 0);
        for (AudioSource* s : sources) EXPECT_EQ(s->mute, !c.on);
        EXPECT_EQ(sources[MUSIC]->isPlaying(), c.on);
        EXPECT_EQ(sources[MUSIC]->isPaused(), !c.on);
        // The toggle's later changes still reach the manager once each.
        toggle->SetIsOn(!c.on);
        EXPECT_EQ(store.GetInt("IsSoundOn", -7), c.on ? 0 : 1);
        EXPECT_EQ(sources[MUSIC]->isPlaying(), !c.on);
        // Ends this scene before the next case changes the store.
        scene.reset();
    }
}

TEST_F(SoundManagerTest, OffSettingCarriesOverToTheNextScene) {
    Build();
    toggle->SetIsOn(false);
    scene.reset();
    Build();
    EXPECT_FALSE(toggle->isOn());
    EXPECT_TRUE(sources[MUSIC]->isPaused());
    sound->PlayLevelUp();
    // Build made a fresh device, so the count starts at 0 and the plays of the first scene do not
    // show up in it.
    EXPECT_EQ(Plays(LEVEL_UP), 0);
}

TEST_F(SoundManagerTest, PassingAndLevelUpPitchFollowTheTimeScale) {
    Build();
    for (AudioSource* s : sources) EXPECT_FLOAT_EQ(s->pitch, 1.0f);

    scene->time.timeScale = 0.3f;
    // The pitch is copied from the time scale during a frame, so one frame must pass before the
    // sounds are started at the slow rate.
    Step();
    sound->PlayPassingBetweenBlocks();
    sound->PlayLevelUp();
    sound->PlayBlockExplosion();
    Step(12);
    for (int i = 0; i < SOURCE_COUNT; ++i) {
        const bool follows = i == PASSING || i == LEVEL_UP;
        EXPECT_FLOAT_EQ(sources[i]->pitch, follows ? 0.3f : 1.0f) << i;
    }
    // Twelve unscaled frames heard at 0.3 of the rate, and at full rate for the others.
    EXPECT_NEAR(Position(PASSING), 12 * STEP * 0.3f, 1e-3f);
    EXPECT_NEAR(Position(1), 12 * STEP, 1e-3f);

    scene->time.timeScale = 1.0f;
    Step();
    EXPECT_FLOAT_EQ(sources[PASSING]->pitch, 1.0f);
    EXPECT_FLOAT_EQ(sources[LEVEL_UP]->pitch, 1.0f);
}

TEST_F(SoundManagerTest, SteadyFramesWithSoundsAndSlowMotionAllocateNothing) {
    Build();
    // Lets anything that is allocated once in the first frames happen before counting begins.
    Step(10);
    AllocationCounter counter;
    for (int frame = 0; frame < 240; ++frame) {
        if (frame % 7 == 0) sound->PlayBlockExplosion();
        if (frame % 11 == 0) sound->PlayCollectibleHit();
        if (frame % 30 == 0) sound->PlayPassingBetweenBlocks();
        // Alternates 20 slow frames with 20 normal ones. The passing sound, played every 30
        // frames, is therefore started under both rates, for example slow at frame 90 and normal
        // at frame 30.
        scene->time.timeScale = frame % 40 < 20 ? 0.3f : 1.0f;
        Step();
    }
    EXPECT_EQ(counter.count(), 0);
    // 240 frames are 4 s and the music clip is 2 s long, so the loop has wrapped round during the
    // count without an allocation.
    EXPECT_TRUE(sources[MUSIC]->isPlaying());
}

// ---------------------------------------------------------------------------------------

class SpyHaptics final : public IHaptics {
public:
    void Vibrate() override { ++vibrations; }
    bool available() override { return true; }
    int vibrations = 0;
};

// Puts a spy behind the haptics facade and records the statistics lines. Tests build a scene,
// switch the toggle or call the manager, and compare the spy's count, the stored value and the
// lines sent. The spy and the store stay the same when Build makes a new scene.
class VibrationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Haptics::Set(&haptics);
        Log::SetSink([this](const std::string& line) {
            if (line.rfind("StatisticsManager Send: ", 0) != 0) return;
            std::lock_guard<std::mutex> lock(_mutex);
            // Keeps the whole line, since the tests look at the type and the ex1 field as well as
            // the action.
            _sent.push_back(line);
        });
    }
    void TearDown() override {
        // The scene is destroyed while the sink and the spy are still installed, and both are then
        // removed because they refer to this fixture.
        scene.reset();
        Log::SetSink(nullptr);
        Haptics::Set(nullptr);
    }

    // A scene with the manager and, unless told otherwise, its toggle (on, as laid out).
    void Build(bool withToggle = true) {
        scene = std::make_unique<Scene>();
        scene->SetSettingsStore(&store);
        // The old toggle went with the previous scene, so the pointer is cleared in case this
        // scene is built without one.
        toggle = nullptr;
        vibration = &scene->CreateGameObject("VibrationManager").AddComponent<VibrationManager>();
        if (withToggle) {
            toggle = &scene->CreateGameObject("VibrationButton").AddComponent<Toggle>();
            toggle->SetIsOn(true, false);
            vibration->vibrationToggleButton = toggle;
        }
        scene->Load();
        scene->Step(STEP);
    }
    std::vector<std::string> TakeSent() {
        std::lock_guard<std::mutex> lock(_mutex);
        return std::exchange(_sent, {});
    }
    static bool Has(const std::string& line, const char* part) { return line.find(part) != std::string::npos; }

    SpyHaptics haptics;
    MemorySettingsStore store;
    std::unique_ptr<Scene> scene;
    Toggle* toggle = nullptr;
    VibrationManager* vibration = nullptr;

private:
    std::mutex _mutex;
    std::vector<std::string> _sent;
};

TEST_F(VibrationManagerTest, FreshInstallationIsOnSendsNothingAndEveryMomentVibratesOnce) {
    Build();
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(TakeSent().empty()) << "start-up sends no statistics event";
    EXPECT_EQ(haptics.vibrations, 0);
    // Unlike the sound manager, which writes its setting at start-up, this one leaves the store
    // untouched until the toggle changes.
    EXPECT_FALSE(store.HasKey(VibrationManager::KEY)) << "the first frame only reads";

    struct Case {
        const char* name;
        void (VibrationManager::*call)();
    };
    const Case cases[] = {{"Vibrate", &VibrationManager::Vibrate},
                          {"VibrateOnClick", &VibrationManager::VibrateOnClick},
                          {"VibrateOnBlockHit", &VibrationManager::VibrateOnBlockHit},
                          {"VibrateOnGameOver", &VibrationManager::VibrateOnGameOver}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = haptics.vibrations;
        // No frame is stepped after the call, so the vibration has to happen inside it.
        std::invoke(c.call, *vibration);
        EXPECT_EQ(haptics.vibrations, before + 1);
    }
}

TEST_F(VibrationManagerTest, SwitchingSendsTheStateStoresItAndVibratesOnlyWhenSwitchedOn) {
    Build();
    toggle->SetIsOn(false);
    std::vector<std::string> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // The action is matched with exactly this spelling, and the state is sent as "True" or "False"
    // with a capital letter.
    EXPECT_TRUE(Has(sent[0], "type=main_func_env&action=click_virbrate")) << sent[0];
    EXPECT_TRUE(Has(sent[0], "&ex1=False")) << sent[0];
    EXPECT_EQ(store.GetInt(VibrationManager::KEY, -1), 0);
    EXPECT_EQ(haptics.vibrations, 0);

    vibration->VibrateOnClick();
    vibration->VibrateOnBlockHit();
    vibration->VibrateOnGameOver();
    EXPECT_EQ(haptics.vibrations, 0) << "switched off, nothing is felt";

    toggle->SetIsOn(true);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(Has(sent[0], "action=click_virbrate")) << sent[0];
    EXPECT_TRUE(Has(sent[0], "&ex1=True")) << sent[0];
    EXPECT_EQ(store.GetInt(VibrationManager::KEY, -1), 1);
    // The three refused calls above left the count at 0, so this single vibration comes from the
    // switch itself.
    EXPECT_EQ(haptics.vibrations, 1) << "switching on vibrates once at once";
}

TEST_F(VibrationManagerTest, StoredSettingIsReadBackByTheNextSceneOnlyOneMeaningOn) {
    // Switched off in one scene, the next one starts off; a stored 2 is off as well.
    Build();
    toggle->SetIsOn(false);
    scene.reset();
    TakeSent();
    struct Case {
        std::optional<int> stored;  // none: as the previous scene left it (0)
        bool on;
    };
    // The case without a stored value must stay first, because it relies on the 0 written by the
    // scene above. The later cases overwrite that value.
    for (const Case& c : {Case{std::nullopt, false}, Case{1, true}, Case{2, false}, Case{0, false}}) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "left by the previous scene");
        if (c.stored) store.SetInt(VibrationManager::KEY, *c.stored);
        Build();
        EXPECT_EQ(toggle->isOn(), c.on);
        EXPECT_TRUE(TakeSent().empty());
        const int before = haptics.vibrations;
        vibration->VibrateOnBlockHit();
        EXPECT_EQ(haptics.vibrations, before + (c.on ? 1 : 0));
        scene.reset();
    }
    // Switched back on, it stays on for the scene after.
    Build();
    // The last case stored 0 and start-up does not rewrite it, so this toggle starts off and the
    // call is a real change.
    toggle->SetIsOn(true);
    scene.reset();
    Build();
    EXPECT_TRUE(toggle->isOn());
}

TEST_F(VibrationManagerTest, WithoutAToggleTheSettingIsKeptByTheManager) {
    store.SetInt(VibrationManager::KEY, 0);
    // With no toggle to ask, the manager has to take the stored 0 as its own state, which the
    // refused click below shows.
    Build(false);
    vibration->VibrateOnClick();
    EXPECT_EQ(haptics.vibrations, 0);
    // Called directly, as there is no toggle to raise the change. It stores the setting and
    // vibrates once, just as it does when a toggle is switched on.
    vibration->OnToggleChanged(true);
    EXPECT_EQ(haptics.vibrations, 1);
    EXPECT_EQ(store.GetInt(VibrationManager::KEY, -1), 1);
    vibration->VibrateOnClick();
    EXPECT_EQ(haptics.vibrations, 2);
}

}  // namespace
