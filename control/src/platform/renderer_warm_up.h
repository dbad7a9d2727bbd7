// The toolkit renderer's first compile and first draw, made on a thread of its own while the
// window's thread sets up the application and lays out its first frame.
//
// A driver pays once per process for what its first shader and its first draw need: a
// software rasteriser sets up its shader compiler on the first compile (about 20 ms under
// llvmpipe) and makes the code of a draw's state on the first draw with it (about 17 ms more),
// the two longest steps of a first frame after the window itself. None of it needs the
// toolkit: the same shaders and the same drawing state, on the window's context, leave the
// driver ready, and the toolkit's own compile and draw then take a few milliseconds.
//
// The window's context goes to the thread and comes back: the window's thread makes no OpenGL
// call between the start and `take_back_context`. What the thread draws is one transparent
// pixel into the back buffer, which every frame clears before it draws.
#pragma once

#include <thread>

struct GLFWwindow;

namespace control {

/// The GLSL version the toolkit's renderer is set up with; the warm-up compiles its shaders
/// under the same line.
inline constexpr const char* k_renderer_glsl_version = "#version 150";

/// The font texture's sampling, on the texture bound to GL_TEXTURE_2D: linear both ways, and
/// its one channel read as white with that channel's coverage for alpha.
void set_font_texture_sampling();

class RendererWarmUp {
public:
    /// Releases the window's context from this thread and starts the warm-up with it.
    explicit RendererWarmUp(GLFWwindow* window);
    ~RendererWarmUp() { take_back_context(); }
    RendererWarmUp(const RendererWarmUp&) = delete;
    RendererWarmUp& operator=(const RendererWarmUp&) = delete;

    /// Waits for the warm-up to end and makes the window's context current on this thread
    /// again; later calls return at once.
    void take_back_context();

private:
    GLFWwindow* m_window;
    std::thread m_thread;
};

}  // namespace control
