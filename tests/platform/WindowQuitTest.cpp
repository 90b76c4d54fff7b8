// Faults found in review of the window loop: the quit hooks and the renderer pointer a
// closed window leaves in its scene.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/GameWindow.h"

namespace {

class QuitCounter : public Component {
public:
    int quits = 0;
    void OnApplicationQuit() override { ++quits; }
};

class WindowQuitTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowSettings s;
        s.width = 90;
        s.height = 160;
        s.offscreen = true;
        s.samples = 0;
        std::string error;
        ASSERT_TRUE(window.Open(s, error)) << error;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        counter = &scene.CreateGameObject("Counter").AddComponent<QuitCounter>();
        scene.Load();
    }

    GameWindow window;
    Scene scene;
    QuitCounter* counter = nullptr;
};

// One close request is one quit. The screenshot loop keeps pumping after a quit (SDL
// turns Ctrl-C into SDL_QUIT), so every later frame raised the hooks again.
TEST_F(WindowQuitTest, QuitHooksRunOnceWhenEventsArePumpedAgain) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_FALSE(window.PumpEvents(scene));
    EXPECT_FALSE(window.PumpEvents(scene));
    EXPECT_FALSE(window.PumpEvents(scene));
    EXPECT_EQ(counter->quits, 1);
}

}  // namespace
