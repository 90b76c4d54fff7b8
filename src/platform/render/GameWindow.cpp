#include "platform/render/GameWindow.h"

#include <SDL2/SDL.h>
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>

#include "platform/web/BrowserTextInput.h"
#else
#include <epoxy/gl.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/Log.h"
#include "platform/PersistentStorage.h"
#include "platform/Scene.h"
#include "platform/audio/AudioDevice.h"
#include "platform/render/GlRenderer.h"

namespace {

#ifdef __EMSCRIPTEN__
// A browser gives WebGL2, which is OpenGL ES 3.0. Touches arrive as finger events only:
// SDL's copies of them as mouse events would lose the second thumb of a two-thumb tap.
constexpr bool IN_BROWSER = true;
constexpr int CONTEXT_MAJOR = 3, CONTEXT_MINOR = 0, CONTEXT_PROFILE = SDL_GL_CONTEXT_PROFILE_ES;
#else
constexpr bool IN_BROWSER = false;
constexpr int CONTEXT_MAJOR = 3, CONTEXT_MINOR = 3, CONTEXT_PROFILE = SDL_GL_CONTEXT_PROFILE_CORE;
#endif
// No multisampling in a browser: the canvas already has the device's pixel density, and
// phones would pay for 4x on every pixel of it.
constexpr int BROWSER_SAMPLES = 0;

}  // namespace

GameWindow::GameWindow() = default;
GameWindow::~GameWindow() { Close(); }

bool GameWindow::Open(const WindowSettings& settings, std::string& error) {
    Close();
    if (settings.offscreen) {
        if (SDL_WasInit(SDL_INIT_VIDEO) && std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0) {
            error = std::string("SDL video already runs on the '") + SDL_GetCurrentVideoDriver() + "' driver";
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    // Video and the GL library stay up for the rest of the process once started: Mesa
    // keeps driver state for the process, and loading llvmpipe again per window is slow.
    static bool videoReady = false;
    if (!videoReady) {
        if (IN_BROWSER) SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = std::string("SDL video: ") + SDL_GetError();
            return false;
        }
        if (SDL_GL_LoadLibrary(nullptr) != 0) {
            error = std::string("cannot load OpenGL: ") + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return false;
        }
        videoReady = true;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, CONTEXT_MAJOR);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, CONTEXT_MINOR);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, CONTEXT_PROFILE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    int samples = settings.samples;
    // A canvas keeps the multisampling of its first context, so a browser never probes.
    if (IN_BROWSER && samples == WindowSettings::AUTO_SAMPLES) samples = BROWSER_SAMPLES;
    if (samples == WindowSettings::AUTO_SAMPLES) {
        // Ask the driver what it is on a plain surface first; most machines without a
        // GPU keep it, the rest make it again with multisampling.
        if (!CreateSurface(settings, 0, error)) return false;
        const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const bool software = name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
                                       std::strstr(name, "swrast") || std::strstr(name, "SWR"));
        samples = software ? 0 : 4;
        if (samples > 0) Close();
    }
    if (!_context && !CreateSurface(settings, samples, error)) {
        if (samples == 0 || !CreateSurface(settings, 0, error)) return false;
        samples = 0;
    }
    _renderer = std::make_unique<GlRenderer>();
    if (!_renderer->ok()) {
        error = _renderer->error();
        Close();
        return false;
    }
    Log::Info("Window: %dx%d, %s on %s, %dx multisampling", drawableWidth(), drawableHeight(),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)), reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              samples);
    // SDL starts with text input on; the game wants it only while a text field has focus.
    SDL_StopTextInput();
    _textInput = false;
    error.clear();
    _samples = samples;
    _paused = false;
    _quit = false;
    _quitSent = false;
    return true;
}

bool GameWindow::CreateSurface(const WindowSettings& settings, int samples, std::string& error) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    _window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
                               settings.height, flags);
    if (_window) _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        error = std::string(IN_BROWSER ? "cannot create a WebGL2 context: " : "cannot create an OpenGL 3.3 core context: ") +
                SDL_GetError();
        Close();
        return false;
    }
    SDL_GL_MakeCurrent(_window, _context);
#ifndef __EMSCRIPTEN__  // WebGL multisamples by the context's setting alone
    if (samples > 0) glEnable(GL_MULTISAMPLE);
#endif
    return true;
}

void GameWindow::Close() {
    if (_context) {
        SDL_GL_MakeCurrent(_window, _context);
        _renderer.reset();  // its GL objects go while the context is current
        SDL_GL_DeleteContext(_context);
        _context = nullptr;
    }
    _renderer.reset();
    if (_window) SDL_DestroyWindow(_window);
    _window = nullptr;
}

int GameWindow::drawableWidth() const {
    int w = 0, h = 0;
    if (_window) SDL_GL_GetDrawableSize(_window, &w, &h);
    return w;
}

int GameWindow::drawableHeight() const {
    int w = 0, h = 0;
    if (_window) SDL_GL_GetDrawableSize(_window, &w, &h);
    return h;
}

void GameWindow::Attach(Scene& scene) {
    scene.renderer = _renderer.get();
    scene.input.SetScreenSize(drawableWidth(), drawableHeight());
}

void GameWindow::SetPaused(Scene& scene, bool paused) {
    // Focus loss and minimising often come together; the game hears one pause.
    if (_paused == paused) return;
    _paused = paused;
    AudioDevice::Get().SetPaused(paused);  // sound holds while the game is away
    scene.SendApplicationPause(paused);
    // What the pause hooks saved must be kept even if the game never comes back.
    if (paused) PersistentStorage::Default().FlushAll();
}

void GameWindow::PointerToPixels(float& x, float& y) const {
    // Mouse coordinates are in window points; input works in drawable pixels.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(_window, &ww, &wh);
    if (ww > 0 && wh > 0) {
        x *= static_cast<float>(drawableWidth()) / static_cast<float>(ww);
        y *= static_cast<float>(drawableHeight()) / static_cast<float>(wh);
    }
}

namespace {

// The one mapping of keys and controller buttons to the game's keys; false for the rest.
bool GameKeyOf(SDL_Keycode key, KeyCode& out) {
    switch (key) {
        case SDLK_a:
        case SDLK_SPACE:
        case SDLK_RETURN:
        case SDLK_KP_ENTER: out = KeyCode::A; return true;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: out = KeyCode::Escape; return true;
        case SDLK_z: out = KeyCode::Z; return true;
        case SDLK_F9: out = KeyCode::F9; return true;
        case SDLK_F10: out = KeyCode::F10; return true;
        case SDLK_F12: out = KeyCode::F12; return true;
        default: return false;
    }
}

// While text input is on: the keys a text field edits with; false for the rest.
bool EditKeyOf(SDL_Keycode key, EditKey& out) {
    switch (key) {
        case SDLK_BACKSPACE: out = EditKey::Backspace; return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: out = EditKey::Enter; return true;
        case SDLK_TAB: out = EditKey::Tab; return true;
        case SDLK_LEFT: out = EditKey::Left; return true;
        case SDLK_RIGHT: out = EditKey::Right; return true;
        default: return false;
    }
}

// Keys that type text while text input is on, so they must not also press a game key.
bool TypesText(SDL_Keycode key) { return (key >= SDLK_SPACE && key <= SDLK_z) || key == SDLK_RETURN || key == SDLK_KP_ENTER; }

bool GameKeyOfButton(Uint8 button, KeyCode& out) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: out = KeyCode::A; return true;
        case SDL_CONTROLLER_BUTTON_B: out = KeyCode::Escape; return true;
        default: return false;
    }
}

// Start-up is measured from the process's static initialisation, near enough its start.
const std::chrono::steady_clock::time_point START = std::chrono::steady_clock::now();
double MsSinceStart() { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - START).count(); }

// The stretch after the first frame whose slowest frame the log reports.
constexpr double WORST_FRAME_WINDOW_MS = 2000.0;

// How long a paused loop sleeps in one wait for the window to come back.
constexpr int PAUSED_WAIT_MS = 200;

}  // namespace

void GameWindow::HandleEvent(Scene& scene, const SDL_Event& e) {
    KeyCode key = KeyCode::A;
    switch (e.type) {
        case SDL_QUIT:
            _quit = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                // Hidden is how a desktop without a window manager minimises.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    SetPaused(scene, true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    SetPaused(scene, false);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (_window) scene.input.SetScreenSize(drawableWidth(), drawableHeight());
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    _quit = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // Elsewhere the system turns touches into the mouse events below.
            if (!IN_BROWSER) break;
            // Fractions of the canvas, so they map onto drawable pixels whatever its density.
            const float x = e.tfinger.x * static_cast<float>(drawableWidth());
            const float y = e.tfinger.y * static_cast<float>(drawableHeight());
            if (e.type == SDL_FINGERDOWN) {
                scene.input.PushPointerDown(x, y);
            } else if (e.type == SDL_FINGERUP) {
                scene.input.PushPointerUp(x, y);
            } else {
                scene.input.PushPointerMove(x, y);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT) break;
            float x = static_cast<float>(e.button.x), y = static_cast<float>(e.button.y);
            if (_window) PointerToPixels(x, y);
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                scene.input.PushPointerDown(x, y);
            } else {
                scene.input.PushPointerUp(x, y);
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            float x = static_cast<float>(e.motion.x), y = static_cast<float>(e.motion.y);
            if (_window) PointerToPixels(x, y);
            scene.input.PushPointerMove(x, y);
            break;
        }
        case SDL_MOUSEWHEEL: {
            float dy = static_cast<float>(e.wheel.y);
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            scene.input.PushWheel(dy);
            break;
        }
        case SDL_TEXTINPUT:
            if (scene.input.textInputActive()) scene.input.PushText(e.text.text);
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode sym = e.key.keysym.sym;
            if (scene.input.textInputActive()) {
                EditKey edit = EditKey::Enter;
                // Held Backspace repeats, as in any text box.
                if (EditKeyOf(sym, edit)) {
                    if (!e.key.repeat || edit == EditKey::Backspace || edit == EditKey::Left || edit == EditKey::Right) {
                        scene.input.PushEditKey(edit);
                    }
                    break;
                }
                if (sym == SDLK_v && (e.key.keysym.mod & KMOD_CTRL) != 0) {
                    if (!e.key.repeat) PasteClipboard(scene);
                    break;
                }
                if (TypesText(sym)) break;
            }
            if (e.key.repeat) break;
            if (sym == SDLK_F11) {
                ToggleFullscreen();
            } else if (GameKeyOf(sym, key)) {
                scene.input.PushKeyDown(key);
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
            if (GameKeyOfButton(e.cbutton.button, key)) scene.input.PushKeyDown(key);
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            _controllers.Refresh();
            break;
        default:
            break;
    }
}

void GameWindow::PasteClipboard(Scene& scene) {
    if (!SDL_HasClipboardText()) return;
    char* text = SDL_GetClipboardText();
    if (text) scene.input.PushText(text);  // the field drops what does not belong in it
    SDL_free(text);
}

void GameWindow::SyncTextInput(Scene& scene) {
    const bool wanted = scene.input.textInputActive();
    if (wanted == _textInput) return;
    _textInput = wanted;
#ifdef __EMSCRIPTEN__
    // The page's hidden text box types for the field; SDL's text events stay off.
    if (wanted) {
        BrowserTextInput::Show(scene.input);
    } else {
        BrowserTextInput::Hide();
    }
#else
    if (wanted) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
#endif
}

bool GameWindow::PumpEvents(Scene& scene) {
    SyncTextInput(scene);
    SDL_Event e;
    while (!_quit && SDL_PollEvent(&e)) HandleEvent(scene, e);
    if (_quit) {
        Quit(scene);
        return false;
    }
    return true;
}

void GameWindow::Quit(Scene& scene) {
    _quit = true;
    // The quit hooks run once, however often the caller pumps afterwards.
    if (!_quitSent) scene.SendApplicationQuit();
    _quitSent = true;
}

void GameWindow::Present() {
    if (_window) SDL_GL_SwapWindow(_window);
}

int GameWindow::Run(Scene& scene, int maxFrames) {
    if (!_window) return 0;
    Attach(scene);
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    int frames = 0;
    double worstMs = 0.0, firstMs = 0.0;
    int worstFrame = 0;
    bool worstLogged = false;
    while (maxFrames < 0 || frames < maxFrames) {
        if (!PumpEvents(scene)) break;
        if (_paused) {
            // Nothing of the game runs while it is away; an event (the window back, a
            // quit) wakes the loop, and the time away is no frame's time.
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, PAUSED_WAIT_MS)) HandleEvent(scene, e);
            last = SDL_GetPerformanceCounter();
            continue;
        }
        const Uint64 start = SDL_GetPerformanceCounter();
        const float dt = std::min(static_cast<float>(static_cast<double>(start - last) / freq), MAX_FRAME_SECONDS);
        last = start;
        scene.Step(dt);
        Present();
        if (++frames == 1) Log::Info("Window: first frame presented %.0f ms after start", MsSinceStart());
        // A hitch in the first seconds is start-up work that ran into a frame.
        const double frameMs = static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 / freq;
        if (frames > 1 && frameMs > worstMs) {
            worstMs = frameMs;
            worstFrame = frames;
        }
        if (!worstLogged && MsSinceStart() - firstMs >= WORST_FRAME_WINDOW_MS && frames > 1) {
            Log::Info("Window: worst frame of the first %.0f s after the first: %.1f ms (frame %d of %d)",
                      WORST_FRAME_WINDOW_MS / 1000.0, worstMs, worstFrame, frames);
            worstLogged = true;
        }
        if (frames == 1) firstMs = MsSinceStart();
        const int target = scene.time.targetFrameRate;
        if (target > 0) {
            const Uint64 deadline = start + static_cast<Uint64>(freq / target);
            for (Uint64 now = SDL_GetPerformanceCounter(); now < deadline; now = SDL_GetPerformanceCounter()) {
                const double leftMs = static_cast<double>(deadline - now) * 1000.0 / freq;
                if (leftMs > 2.0) SDL_Delay(static_cast<Uint32>(leftMs - 1.0));  // sleep, then spin the last bit
            }
        }
    }
    return frames;
}

void GameWindow::Start(Scene& scene, int maxFrames, std::function<void(int frames)> finished) {
#ifdef __EMSCRIPTEN__
    if (!_window) {
        if (finished) finished(0);
        return;
    }
    Attach(scene);
    _loop = std::make_unique<BrowserLoop>();
    _loop->scene = &scene;
    _loop->maxFrames = maxFrames;
    _loop->finished = std::move(finished);
    _loop->last = SDL_GetPerformanceCounter();
    // 0 fps: on the browser's animation frames. Not an endless loop: main returns and
    // the page keeps running.
    emscripten_set_main_loop_arg(&GameWindow::BrowserFrame, this, 0, 0);
#else
    const int frames = Run(scene, maxFrames);
    if (finished) finished(frames);
#endif
}

#ifdef __EMSCRIPTEN__
namespace {
EM_JS(void, CallOnFirstFrame, (), {
    if (typeof Module['onFirstFrame'] === 'function') Module['onFirstFrame']();
});
}  // namespace
#endif

void GameWindow::BrowserFrame(void* window) {
#ifdef __EMSCRIPTEN__
    auto* self = static_cast<GameWindow*>(window);
    BrowserLoop& loop = *self->_loop;
    Scene& scene = *loop.scene;
    bool ended = !self->PumpEvents(scene);
    const Uint64 now = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    if (!ended && self->_paused) {
        loop.last = now;  // the time away is no frame's time
        return;
    }
    if (!ended) {
        // Animation frames come at the display's rate; a lower cap lets some pass. The
        // margin keeps a 60 fps cap on a 60 Hz display from dropping frames to jitter.
        const int target = scene.time.targetFrameRate;
        if (target > 0 && loop.frames > 0 && static_cast<double>(now - loop.lastStart) < 0.9 * freq / target) return;
        const float dt = std::min(static_cast<float>(static_cast<double>(now - loop.last) / freq), MAX_FRAME_SECONDS);
        loop.last = now;
        loop.lastStart = now;
        scene.Step(dt);
        self->Present();
        PersistentStorage::Default().Flush();
        if (++loop.frames == 1) CallOnFirstFrame();
        ended = loop.maxFrames >= 0 && loop.frames >= loop.maxFrames;
    }
    if (!ended) return;
    emscripten_cancel_main_loop();
    // The loop's state goes before finished runs, which may close this window.
    std::unique_ptr<BrowserLoop> done = std::move(self->_loop);
    if (done->finished) done->finished(done->frames);
#else
    (void)window;
#endif
}

void GameWindow::Minimize() {
    if (_window) SDL_MinimizeWindow(_window);
}

void GameWindow::ToggleFullscreen() {
    if (!_window) return;
    if (SDL_SetWindowFullscreen(_window, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        Log::Info("Window: cannot switch full screen (%s)", SDL_GetError());
    }
}

bool GameWindow::fullscreen() const {
    return _window && (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}
