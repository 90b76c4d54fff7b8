// The windowed run mode: opens the game window, builds the scene, and runs the
// real-time loop until the window closes. Called from main() when --headless and
// --screenshot are not given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class Scene;

// Builds the objects of the scene that a run mode shows, before Load; false with a
// message in error.
using SceneBuilder = std::function<bool(Scene& scene, std::string& error)>;

struct WindowRunOptions {
    bool fullscreen = false;
    std::uint64_t seed = 0;
};

// Returns the process exit code: 0, 1 when no window or GL context could be made, 2
// when the scene failed to build.
int RunWindowed(const WindowRunOptions& options, const SceneBuilder& build);
