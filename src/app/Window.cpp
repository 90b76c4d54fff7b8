#include "app/Window.h"

#include <cstdio>

#include "platform/Scene.h"
#include "platform/audio/AudioDevice.h"
#include "platform/haptics/Haptics.h"
#include "platform/haptics/SdlControllerHaptics.h"
#include "platform/render/GameWindow.h"
#include "ui/BackButton.h"

int RunWindowed(const WindowRunOptions& options, const SceneBuilder& build) {
    WindowSettings settings;
    settings.fullscreen = options.fullscreen;
    GameWindow window;
    std::string error;
    if (!window.Open(settings, error)) {
        std::fprintf(stderr, "pelmora: cannot open the game window: %s\n", error.c_str());
        return 1;
    }
    // Sound and vibration outlive the scene whose sources and components use them.
    std::unique_ptr<IAudioDevice> audio = AudioDevice::Open();
    AudioDevice::Set(audio.get());
    SdlControllerHaptics haptics;
    Haptics::Set(&haptics);
    // Declared after the window, so it goes first: its objects never outlive the renderer.
    Scene scene;
    scene.random.Seed(options.seed);
    if (!build(scene, error)) {
        std::fprintf(stderr, "pelmora: %s\n", error.c_str());
        return 2;
    }
    window.Attach(scene);
    // The back key with nothing open sends the game to the task bar instead of quitting.
    BackButton::moveAppToBackground = [w = &window] { w->Minimize(); };
    scene.Load();
    window.Run(scene);
    scene.Unload();
    BackButton::moveAppToBackground = nullptr;
    return 0;
}
