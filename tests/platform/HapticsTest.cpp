/*
 * Checks which haptics back end is handed out, and how the SDL one drives a controller. A virtual
 * SDL joystick stands in for the pad and passes each rumble request back to the fixture, while a
 * log sink collects the messages. The tests then compare motor strengths and the number of lines
 * logged.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "platform/haptics/Haptics.h"
#include "platform/haptics/NullHaptics.h"
#include "platform/GameControllers.h"
#include "platform/haptics/SdlControllerHaptics.h"

namespace {

// Collects the log lines that contain "Haptics:" for as long as it lives. The sink captures this,
// so the destructor has to take it out before the lines are gone.
class HapticsLog {
public:
    HapticsLog() {
        Log::SetSink([this](const std::string& line) {
            if (line.find("Haptics:") != std::string::npos) lines.push_back(line);
        });
    }
    ~HapticsLog() { Log::SetSink(nullptr); }
    std::vector<std::string> lines;
};

TEST(HapticsTest, BuiltInNullStandsInUntilABackEndIsInstalledAndAfterItGoes) {
    EXPECT_FALSE(Haptics::Get().available());
    {
        // The block ends the installed object's life while it is still the current back end; after
        // that Get must return a null one again.
        NullHaptics installed;
        Haptics::Set(&installed);
        Haptics::Get().Vibrate();
        Haptics::Get().Vibrate();
        EXPECT_EQ(installed.vibrations(), 2);
    }
    EXPECT_NE(dynamic_cast<NullHaptics*>(&Haptics::Get()), nullptr);
    Haptics::Get().Vibrate();  // must not reach the destroyed one
}

// SDL's game-controller subsystem with a virtual controller the test can plug in and out.
class SdlControllerHapticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real controller is attached; it would be rumbled";
    }
    // GoogleTest runs this even when SetUp skips the test, so it must cope with a pad that was
    // never plugged in.
    void TearDown() override {
        Unplug();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void PlugIn() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        desc.userdata = this;
        // SDL takes a plain C callback, so the lambda captures nothing and gets the fixture
        // through userdata. Returning 0 reports success.
        desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<SdlControllerHapticsTest*>(self)->rumbles.push_back({low, high});
            return 0;
        };
        _index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(_index, 0) << SDL_GetError();
    }
    // A test may unplug the pad itself before TearDown does so again; the index of -1 makes the
    // second call do nothing.
    void Unplug() {
        if (_index >= 0) SDL_JoystickDetachVirtual(_index);
        _index = -1;
    }

    struct Rumble {
        Uint16 low, high;
    };
    // Requests in the order they arrived; a pair of zeros means the motors were stopped.
    std::vector<Rumble> rumbles;
    HapticsLog log;

private:
    int _index = -1;
};

TEST_F(SdlControllerHapticsTest, WithoutAControllerNothingHappensAndItSaysSoOnce) {
    GameControllers controllers;
    SdlControllerHaptics haptics(controllers);
    for (int i = 0; i < 3; ++i) haptics.Vibrate();
    EXPECT_FALSE(haptics.available());
    EXPECT_TRUE(rumbles.empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("does nothing"), std::string::npos) << log.lines[0];
}

TEST_F(SdlControllerHapticsTest, AControllerPluggedInLaterGetsAShortRumble) {
    GameControllers controllers;
    SdlControllerHaptics haptics(controllers);
    haptics.Vibrate();
    // Both objects already exist and have reported no controller, so the pad must be found later,
    // not just at construction.
    PlugIn();
    ASSERT_TRUE(haptics.available());
    haptics.Vibrate();
    ASSERT_EQ(rumbles.size(), 1u);
    EXPECT_GT(rumbles[0].low, 0x8000);
    EXPECT_GT(rumbles[0].high, 0x8000);

    // SDL switches the motors off once the duration is over.
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // SDL ends an expired rumble while it updates controllers, and no event loop runs here, so the
    // test updates by hand.
    SDL_GameControllerUpdate();
    // Only meaningful when a busy machine did not oversleep past the rumble's end.
    if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(150)) {
        EXPECT_EQ(rumbles.size(), 1u) << "still rumbling after 50 ms";
    }
    // Waits until a fixed time counted from start, so the earlier sleep is not added on top; the
    // 20 ms are a margin past the rumble's end.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(SdlControllerHaptics::DEFAULT_DURATION_MS + 20));
    SDL_GameControllerUpdate();
    ASSERT_EQ(rumbles.size(), 2u);
    EXPECT_EQ(rumbles[1].low, 0);
    EXPECT_EQ(rumbles[1].high, 0);

    // Unplugged, it is back to nothing, said once more.
    Unplug();
    // The first call reports the loss and the second must add no line.
    haptics.Vibrate();
    haptics.Vibrate();
    EXPECT_EQ(rumbles.size(), 2u);
    EXPECT_EQ(log.lines.size(), 3u) << "absent, then the pad's name, then absent again";
}

}  // namespace
