// The game window: an SDL2 window with an OpenGL 3.3 core context (in a browser, the
// page's canvas with a WebGL2 one) and the GL renderer, and the real-time loop that
// drives a Scene. It turns SDL events (keys, the mouse, touches, game controllers) into
// the scene's Input and application hooks: focus loss, minimising or a hidden tab pauses
// (true) and the game stands still, coming back resumes (false), closing quits. The
// app's run modes and the rendering tests make one; with `offscreen` it runs on SDL's
// offscreen driver (no display needed).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/GameControllers.h"

class Scene;
class GlRenderer;
struct SDL_Window;
union SDL_Event;

struct WindowSettings {
    int width = 540;   // portrait by default
    int height = 960;
    bool fullscreen = false;
    bool resizable = true;
    bool offscreen = false;  // SDL's offscreen video driver: for screenshots and tests
    bool vsync = true;
    // Multisampling: 0 for exact pixels; AUTO_SAMPLES is 4x on a GPU and none on a
    // software rasteriser, where 4x nearly doubles the cost of a frame.
    static constexpr int AUTO_SAMPLES = -1;
    int samples = AUTO_SAMPLES;
    std::string title = "Pelmora";
};

class GameWindow {
public:
    // The longest real frame the scene is told about: a stall (a debugger, a dragged
    // window) must not throw the game forward.
    static constexpr float MAX_FRAME_SECONDS = 1.0f / 3.0f;

    GameWindow();
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Initialises SDL video (once per process; it stays up until exit, so the first
    // window decides the video driver), the window, the context and the renderer.
    // False with a message in error when any of them fails (nothing is left open then).
    bool Open(const WindowSettings& settings, std::string& error);
    void Close();
    bool isOpen() const { return _window != nullptr; }

    // Installs the renderer in the scene and tells its input the drawable size. The scene
    // keeps a plain pointer: set scene.renderer to null before closing a window whose
    // scene lives on.
    void Attach(Scene& scene);
    // Handles every pending SDL event for the scene; false once quitting was asked
    // (the quit hooks have run then). While the scene's input wants text, typed
    // characters, Backspace, Enter, Tab, Left, Right and Ctrl+V (paste) go to it as text
    // and editing keys instead. The keys: A, Space and Enter tap (KeyCode::A),
    // Escape and the device back key are the back key, Z too; F11 toggles full screen. A
    // controller's A button taps, its B button is the back key.
    bool PumpEvents(Scene& scene);
    void Present();
    // Sends the window to the task bar (the desktop's "move to the background").
    void Minimize();
    void ToggleFullscreen();
    bool fullscreen() const;
    // Runs the quit hooks as closing the window does (once, whoever asks first), for run
    // modes that end by themselves.
    void Quit(Scene& scene);

    // The loop: events, a step of real time (capped at MAX_FRAME_SECONDS), present,
    // and a wait to honour scene.time.targetFrameRate. While paused no frame runs: it
    // sleeps until an event comes, and the time away is not counted into the next
    // frame. Ends when the window closes or after maxFrames stepped (negative: no
    // limit); the frame limit runs no quit hooks. Returns the frames run.
    int Run(Scene& scene, int maxFrames = -1);
    // The loop for run modes that must hand control back to their host: Run's frames,
    // then finished(frames) once the loop ends. On the desktop it is Run and returns after
    // finished. In a browser it returns at once and the browser calls one frame per
    // animation frame (a frame rate cap skips some); the window, the scene and whatever
    // finished uses must outlive the loop. After the first frame is on screen the page's
    // Module.onFirstFrame() is called, if it has one.
    void Start(Scene& scene, int maxFrames, std::function<void(int frames)> finished);

    GameControllers& controllers() { return _controllers; }

    GlRenderer* renderer() const { return _renderer.get(); }
    int drawableWidth() const;
    int drawableHeight() const;
    bool paused() const { return _paused; }
    int samples() const { return _samples; }  // the multisampling the window got

private:
    // The window and a current context with the given multisampling; false (nothing
    // left open) when either cannot be made.
    bool CreateSurface(const WindowSettings& settings, int samples, std::string& error);
    void SetPaused(Scene& scene, bool paused);
    void HandleEvent(Scene& scene, const SDL_Event& e);
    void PointerToPixels(float& x, float& y) const;
    // One turn of the browser's loop.
    static void BrowserFrame(void* window);
    // Starts or stops SDL's text events as the scene's input asks (a focused text field).
    void SyncTextInput(Scene& scene);
    void PasteClipboard(Scene& scene);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    std::unique_ptr<GlRenderer> _renderer;
    GameControllers _controllers;
    int _samples = 0;
    bool _paused = false;
    bool _quit = false;
    bool _quitSent = false;
    bool _textInput = false;
    // The browser loop's state, which must outlive the call that started it.
    struct BrowserLoop {
        Scene* scene = nullptr;
        int maxFrames = -1;
        int frames = 0;
        std::uint64_t last = 0;       // performance counter at the last frame (or pause)
        std::uint64_t lastStart = 0;  // at the last stepped frame, for the frame rate cap
        std::function<void(int)> finished;
    };
    std::unique_ptr<BrowserLoop> _loop;
};
