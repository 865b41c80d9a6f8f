#pragma once
// The game's window and its OpenGL context (SDL2 + libepoxy). OpenGL 3.3 core on desktops;
// OpenGL ES 3.0 when asked (the phones' API; the shaders are written for both).
// A missing display or GPU is not fatal: open() returns null with the reason.

#include "platform/core/Math.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace sc {

// The app's place on a phone: SDL's app events, given to Window::onAppState.
enum class AppState { Background,
                      Foreground };

struct WindowOptions {
    std::string title = "Storm City";
    int width = 1280;     // pixels
    int height = 720;     // pixels
    bool gles = false;    // an OpenGL ES 3.0 context instead of OpenGL 3.3 core
    bool hidden = false;  // for offscreen tests and benchmarks
    bool vsync = true;
};

class Window {
public:
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // For platform code that drives SDL or OpenGL directly (UI backend, input).
    void* sdlWindow() const { return window_; }
    void* glContext() const { return context_; }
    bool gles() const { return gles_; }
    // "#version 330 core" or "#version 300 es" plus precision lines: the first lines of a shader.
    std::string shaderHeader() const;

    glm::ivec2 size() const;          // window size in screen coordinates
    glm::ivec2 drawableSize() const;  // framebuffer size in pixels
    void toggleFullscreen();
    bool fullscreen() const { return fullscreen_; }

    // Hands every pending event to `handler`; false once the window has been asked to close.
    // The app leaving for the background ("will enter", or "did enter" when that was missed)
    // and coming back ("did enter foreground") go to `onAppState` first, when set.
    bool pollEvents(const std::function<void(const SDL_Event&)>& handler);
    std::function<void(AppState)> onAppState;
    void swap();

    // The current back buffer as RGBA8, top row first.
    std::vector<uint8_t> readPixels(int& width, int& height) const;
    // Writes the back buffer as a PNG; false (and `error`) when it cannot be written.
    bool savePng(const std::filesystem::path& file, std::string* error) const;

private:
    Window() = default;
    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
    bool gles_ = false;
    bool fullscreen_ = false;
    bool closeRequested_ = false;
};

}  // namespace sc
