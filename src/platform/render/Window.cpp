/*
 * Opens an SDL window with an OpenGL context, pumps its events and reads back what was drawn.
 * `open` acquires the video subsystems, the window and the context in that order, and a failure at
 * any step releases what came before and returns null. The destructor releases the same three in
 * reverse. The drawing and read-back methods work on the context that `open` made current, so they
 * belong on that thread.
 */
#include "platform/render/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace sc {

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string* error) {
    // SDL counts initialisations per subsystem, so each later failure path and the destructor must
    // quit with exactly these flags to keep the count balanced.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        if (error) *error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    // SDL reads these attributes when the window and context are created, so setting them after
    // `SDL_CreateWindow` would be too late.
    if (options.gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    SDL_Window* w = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     options.width, options.height, flags);
    if (!w) {
        if (error) *error = std::string("no window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        return nullptr;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        if (error) *error = std::string("no OpenGL ") + (options.gles ? "ES 3.0" : "3.3") + " context: " + SDL_GetError();
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        return nullptr;
    }
    SDL_GL_MakeCurrent(w, ctx);
    // The swap interval belongs to the current context, hence after `SDL_GL_MakeCurrent`. Its
    // result is ignored: a driver that refuses it still leaves a usable window.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    std::unique_ptr<Window> out(new Window());
    out->window_ = w;
    out->context_ = ctx;
    out->gles_ = options.gles;
    return out;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

std::string Window::shaderHeader() const {
    // GLSL wants `#version` before anything else, so this text goes in front of the shader's
    // source. ES fragment shaders have no default precision for floats or shadow samplers, which
    // the extra lines supply.
    return gles_ ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
                 : "#version 330 core\n";
}

glm::ivec2 Window::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &w, &h);
    return {w, h};
}

// On a high-DPI display this can exceed `size()`: a 1280 × 720 window at scale 2 has 2560 × 1440
// pixels.
glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    return {w, h};
}

void Window::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Drains the whole queue even after a quit event. `closeRequested_` is not reset here, so later
// calls keep returning false.
bool Window::pollEvents(const std::function<void(const SDL_Event&)>& handler) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) closeRequested_ = true;
        // Both background events are forwarded, so `onAppState` must accept Background twice in a
        // row.
        if (onAppState && (e.type == SDL_APP_WILLENTERBACKGROUND || e.type == SDL_APP_DIDENTERBACKGROUND))
            onAppState(AppState::Background);
        if (onAppState && e.type == SDL_APP_DIDENTERFOREGROUND) onAppState(AppState::Foreground);
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) toggleFullscreen();
        handler(e);
    }
    return !closeRequested_;
}

void Window::swap() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

// Call before `swap()`, after which the back buffer's contents are undefined. Leaves framebuffer 0
// bound.
std::vector<uint8_t> Window::readPixels(int& width, int& height) const {
    const glm::ivec2 s = drawableSize();
    width = s.x;
    height = s.y;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows start at the bottom; images start at the top.
    const size_t row = size_t(width) * 4;
    // Swaps rows pairwise from the outside in. With height 5, rows 0 and 4 then 1 and 3 change
    // places, and row 2 stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row, pixels.begin() + (height - 1 - y) * row);
    return pixels;
}

bool Window::savePng(const std::filesystem::path& file, std::string* error) const {
    int w = 0, h = 0;
    const std::vector<uint8_t> pixels = readPixels(w, h);
    if (!stbi_write_png(file.c_str(), w, h, 4, pixels.data(), w * 4)) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace sc
