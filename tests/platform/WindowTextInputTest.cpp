// Text input through the window on SDL's offscreen driver: SDL's text events only while
// the scene's input asks for them, typed text, editing keys and Ctrl+V reaching Input,
// and letters, Space and Enter not pressing the tap key while a field has the focus.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Scene.h"
#include "platform/render/GameWindow.h"

namespace {

void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void PushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    SDL_PushEvent(&e);
}

class WindowTextInputTest : public ::testing::Test {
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
        scene.Load();
    }
    // Pumps what was pushed and begins a frame, as the loop does.
    void Frame() {
        ASSERT_TRUE(window.PumpEvents(scene));
        scene.Step(1.0f / 60.0f);
    }

    GameWindow window;
    Scene scene;
};

TEST_F(WindowTextInputTest, TextEventsRunOnlyWhileAFieldAsks) {
    Frame();
    EXPECT_FALSE(SDL_IsTextInputActive()) << "SDL's default of text input on is switched off";
    PushText("x");
    Frame();
    EXPECT_TRUE(scene.input.textThisFrame().empty());

    scene.input.SetTextInputActive(true);
    Frame();
    EXPECT_TRUE(SDL_IsTextInputActive());
    scene.input.SetTextInputActive(false);
    Frame();
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(WindowTextInputTest, WhileTypingKeysAreTextAndEditsNotTaps) {
    scene.input.SetTextInputActive(true);
    Frame();
    // SDL sends a key event and a text event for each typed character.
    PushKey(SDLK_a);
    PushText("a");
    PushKey(SDLK_SPACE);
    PushText(" ");
    PushText("\xC3\xA9");
    PushKey(SDLK_RETURN);
    PushKey(SDLK_BACKSPACE);
    PushKey(SDLK_TAB);
    PushKey(SDLK_ESCAPE);
    Frame();
    EXPECT_EQ(scene.input.textThisFrame(), "a \xC3\xA9");
    EXPECT_TRUE(scene.input.GetEditKeyDown(EditKey::Enter));
    EXPECT_TRUE(scene.input.GetEditKeyDown(EditKey::Backspace));
    EXPECT_TRUE(scene.input.GetEditKeyDown(EditKey::Tab));
    EXPECT_TRUE(scene.input.GetKeyDown(KeyCode::Escape)) << "the back key still closes the dialog";
    EXPECT_FALSE(scene.input.GetKeyDown(KeyCode::A)) << "typing is no tap";

    ASSERT_EQ(SDL_SetClipboardText("pasted\xE2\x82\xAC"), 0) << SDL_GetError();
    PushKey(SDLK_v, KMOD_LCTRL);
    Frame();
    EXPECT_EQ(scene.input.textThisFrame(), "pasted\xE2\x82\xAC");

    // Focus gone: the same keys tap again, and Enter edits nothing.
    scene.input.SetTextInputActive(false);
    PushKey(SDLK_RETURN);
    Frame();
    EXPECT_TRUE(scene.input.GetKeyDown(KeyCode::A));
    EXPECT_FALSE(scene.input.GetEditKeyDown(EditKey::Enter));
}

}  // namespace
