// The GLFW and OpenGL side of the window shell.
//
// One frame: wait for input or a repaint deadline → collect this frame's key (modifiers too),
// text and button events → raw_input_hook → hand the events to the toolkit → toolkit frame
// start → update (which may consume key presses before any widget reads them) → render →
// optional screenshot → swap.
//
// The toolkit (Dear ImGui 1.86) keeps keys as state, not as events, so a press and its release
// in one frame would never be seen by a widget: such a release is held back to the next frame,
// and so is a modifier's change after a press (see key_feed.h).
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <cmath>
#include <deque>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include "base/window_wake.h"
#include "platform/backend.h"
#include "platform/content_scale.h"
#include "platform/fonts.h"
#include "platform/pointer_cursor.h"
#include "platform/renderer_warm_up.h"
#include "platform/key_feed.h"

// The X headers last: their macros (None, Bool, Status…) would rename what follows them.
#include <X11/Xlib.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <GL/glx.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Always
#undef Success

namespace control {

namespace {

// Told from the window's thread, and from the renderer's warm-up while it holds the context.
std::mutex g_glfw_error_lock;
std::string g_last_glfw_error;

void on_glfw_error(int, const char* description) {
    const std::lock_guard<std::mutex> hold(g_glfw_error_lock);
    g_last_glfw_error = description ? description : "";
}

std::string glfw_failure(const char* fallback) {
    const std::lock_guard<std::mutex> hold(g_glfw_error_lock);
    return g_last_glfw_error.empty() ? std::string(fallback) : g_last_glfw_error;
}

}  // namespace

int standard_cursor_shape(int toolkit_cursor) {
    switch (toolkit_cursor) {
        case ImGuiMouseCursor_TextInput: return GLFW_IBEAM_CURSOR;
        case ImGuiMouseCursor_ResizeNS: return GLFW_VRESIZE_CURSOR;
        case ImGuiMouseCursor_ResizeEW: return GLFW_HRESIZE_CURSOR;
        case ImGuiMouseCursor_Hand: return GLFW_HAND_CURSOR;
        case k_crosshair_cursor: return GLFW_CROSSHAIR_CURSOR;
        default: return GLFW_ARROW_CURSOR;
    }
}

std::optional<unsigned> font_cursor_shape(int toolkit_cursor) {
    switch (toolkit_cursor) {
        case k_grab_cursor:
        case k_grabbing_cursor: return XC_fleur;
        default: return std::nullopt;
    }
}

std::vector<std::string_view> theme_cursor_names(int toolkit_cursor) {
    // Themes name the hands after CSS ("grab") or after older toolkits ("openhand"); every
    // theme has the move cross, "fleur" being its X name.
    switch (toolkit_cursor) {
        case k_grab_cursor: return {"grab", "openhand", "fleur", "move", "all-scroll"};
        case k_grabbing_cursor: return {"grabbing", "closedhand", "fleur", "move", "all-scroll"};
        default: return {};
    }
}

bool toolkit_holds_keyboard() {
    return ImGui::GetIO().WantTextInput ||
           ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

bool is_software_renderer(const char* renderer) {
    if (!renderer) return false;
    const std::string_view name = renderer;
    for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "lavapipe"}) {
        if (name.find(soft) != std::string_view::npos) return true;
    }
    return false;
}

namespace {

// GLFW's native access (glfw3native.h), declared here alone: the header wants the X extension
// headers, which nothing else needs.
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

// Whether the display's renderer draws on the graphics card, asked before any window exists
// (Mesa's GLX_MESA_query_renderer); none when the driver cannot say. Making a window and its
// context costs as much as the rest of the start on a software renderer, so the window is made
// once, without the samples that renderer would only pay for.
std::optional<bool> renderer_is_accelerated() {
    Display* display = glfwGetX11Display();
    if (!display) return std::nullopt;
    const int screen = DefaultScreen(display);
    const char* extensions = glXQueryExtensionsString(display, screen);
    if (!extensions || !std::strstr(extensions, "GLX_MESA_query_renderer")) return std::nullopt;
    using Query = int (*)(Display*, int, int, int, unsigned*);
    auto query = reinterpret_cast<Query>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryRendererIntegerMESA")));
    constexpr int k_renderer_accelerated = 0x8186;  // GLX_RENDERER_ACCELERATED_MESA
    unsigned accelerated = 0;
    if (!query || !query(display, screen, 0, k_renderer_accelerated, &accelerated)) return std::nullopt;
    return accelerated != 0;
}

// The pointer theme, read through the X cursor library.
class PointerTheme {
public:
    PointerTheme() {
        if (Display* display = glfwGetX11Display()) {
            if (const char* theme = XcursorGetTheme(display)) m_theme = theme;
            m_size = XcursorGetDefaultSize(display);
        }
        if (m_size <= 0) m_size = 24;
    }

    /// The first of the names that the theme (or the theme it inherits) draws; null when none.
    GLFWcursor* cursor(const std::vector<std::string_view>& names) const {
        for (std::string_view name : names) {
            XcursorImage* image =
                XcursorLibraryLoadImage(std::string(name).c_str(), m_theme.empty() ? nullptr : m_theme.c_str(), m_size);
            if (!image) continue;
            std::vector<unsigned char> rgba(std::size_t(image->width) * image->height * 4);
            for (std::size_t i = 0; i < std::size_t(image->width) * image->height; ++i) {
                const std::uint32_t p = image->pixels[i];
                const unsigned a = p >> 24;
                auto straight = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
                rgba[i * 4 + 0] = static_cast<unsigned char>(straight((p >> 16) & 0xFF));
                rgba[i * 4 + 1] = static_cast<unsigned char>(straight((p >> 8) & 0xFF));
                rgba[i * 4 + 2] = static_cast<unsigned char>(straight(p & 0xFF));
                rgba[i * 4 + 3] = static_cast<unsigned char>(a);
            }
            const GLFWimage picture{int(image->width), int(image->height), rgba.data()};
            GLFWcursor* made = glfwCreateCursor(&picture, int(image->xhot), int(image->yhot));
            XcursorImageDestroy(image);
            if (made) return made;
        }
        return nullptr;
    }

private:
    std::string m_theme;
    int m_size = 0;
};

// A termination signal (Ctrl+C or Ctrl+\ in the terminal, the session ending) closes the window the
// ordinary way, so that the review is saved and a running compiler is stopped and its
// folder removed. The loop wakes at least every idle repaint, and looks at the flag then.
volatile std::sig_atomic_t g_stop_signal = 0;

void on_stop_signal(int signal) { g_stop_signal = signal; }

void install_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        // One ignored at start stays so (nohup, a background job of a script), as in the
        // headless run.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

float sane_size(float value, float minimum) {
    if (!std::isfinite(value) || value < minimum) return minimum;
    return std::min(value, 16384.0f);
}

// The toolkit's font atlas as a one-channel texture read as white with the glyphs' coverage for
// alpha, which is what the toolkit's RGBA copy holds, at a quarter of the memory and without
// that copy. The toolkit's renderer never makes its own font texture (see run_window).
class FontTexture {
public:
    /// Deletes the texture; while the window's context is still current.
    void release() {
        if (m_name) glDeleteTextures(1, &m_name);
        m_name = 0;
    }

    /// Uploads the atlas (built first if it is not) unless its texture is this one already.
    void bring_up_to_date(ImFontAtlas& atlas, bool rebuilt = false) {
        if (!rebuilt && atlas.IsBuilt() && m_name && atlas.TexID == texture_id()) return;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
        if (!m_name) glGenTextures(1, &m_name);
        GLint last_texture = 0, last_alignment = 4;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &last_texture);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &last_alignment);
        glBindTexture(GL_TEXTURE_2D, m_name);
        set_font_texture_sampling();
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, last_alignment);
        glBindTexture(GL_TEXTURE_2D, GLuint(last_texture));
        atlas.SetTexID(texture_id());
    }

private:
    ImTextureID texture_id() const { return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(m_name)); }

    GLuint m_name = 0;
};

class GlfwShell final : public ShellServices {
public:
    GlfwShell(GLFWwindow* window, std::function<std::shared_ptr<const RgbaImage>()> make_icon)
        : m_window(window), m_make_icon(std::move(make_icon)) {}

    // --- ShellServices
    void set_clipboard(const std::string& text) override { glfwSetClipboardString(m_window, text.c_str()); }
    void request_repaint_after(double seconds) override {
        m_repaint_at = std::min(m_repaint_at, glfwGetTime() + std::max(0.0, seconds));
    }
    void request_close() override { m_close_requested = true; }
    void request_screenshot() override { m_screenshot_requested = true; }
    void withdraw_key(Key key) override { m_keys.withdraw_press(ImGui::GetIO(), key); }
    void withdraw_text(const std::string& text) override { m_keys.withdraw_text(ImGui::GetIO(), text); }

    // --- GLFW callbacks
    void on_key(int code, int action, int mods) {
        m_activity = true;
        m_keys.arrive_key(code, action != GLFW_RELEASE, action == GLFW_REPEAT, mods);
    }
    void on_char(unsigned codepoint) {
        m_activity = true;
        m_keys.arrive_text(char32_t(codepoint));
    }
    void on_button(int button, int action) {
        m_activity = true;
        if (button != GLFW_MOUSE_BUTTON_LEFT || action == GLFW_REPEAT) return;
        double x = 0, y = 0;
        glfwGetCursorPos(m_window, &x, &y);
        const float per_point = coordinates_per_point();
        m_keys.arrive_button(action == GLFW_PRESS, float(x) / per_point, float(y) / per_point);
    }
    void on_content_scale(float x_scale, float y_scale) {
        m_activity = true;
        m_scale_wanted = content_scale(x_scale, y_scale);
    }
    void on_drop(int count, const char** paths) {
        m_activity = true;
        for (int i = 0; i < count; ++i) m_dropped.emplace_back(paths[i]);
    }
    void mark_activity() { m_activity = true; }
    /// Hands the window's context to the renderer's warm-up until the first frame's renderer
    /// objects are made (see renderer_warm_up.h).
    void start_renderer_warm_up() { m_warm_up = std::make_unique<RendererWarmUp>(m_window); }
    /// Before the window's objects go: its context is this thread's again.
    void release_font_texture() {
        take_back_context();
        m_font_texture.release();
    }

    // --- The display's scale
    /// The window's minimum and initial sizes, in points, and the scale it was made at.
    void set_sizes(float min_w, float min_h, float scale) {
        m_min_w = min_w;
        m_min_h = min_h;
        m_scale = m_scale_wanted = scale;
    }
    float scale() const { return m_scale; }

    /// The window system's coordinates (its window size, the pointer's place) per point: the
    /// scale over the framebuffer's pixels per coordinate. On X11 the coordinates are pixels;
    /// where the window system scales them itself, fewer.
    float coordinates_per_point() const {
        int w = 0, h = 0, fb_w = 0, fb_h = 0;
        glfwGetWindowSize(m_window, &w, &h);
        glfwGetFramebufferSize(m_window, &fb_w, &fb_h);
        const float pixels_per_coordinate = w > 0 && fb_w > 0 ? float(fb_w) / float(w) : 1;
        return std::max(m_scale / pixels_per_coordinate, 0.01f);
    }

    /// The window's least size at the scale, in the window system's coordinates.
    void limit_window_size() {
        const float per_point = coordinates_per_point();
        glfwSetWindowSizeLimits(m_window, int(std::lround(m_min_w * per_point)), int(std::lround(m_min_h * per_point)),
                                GLFW_DONT_CARE, GLFW_DONT_CARE);
    }

    // A window moved to a screen of another scale keeps its size in points: the window is
    // resized, its least size follows, and the fonts are rasterised again, in one build of the
    // atlas. The toolkit's state (the focus, a field's text) and the application's stay.
    void follow_content_scale(ImGuiContext* toolkit) {
        if (m_scale_wanted == m_scale) return;
        const float old_per_point = coordinates_per_point();
        int w = 0, h = 0;
        glfwGetWindowSize(m_window, &w, &h);
        const float points_w = float(w) / old_per_point, points_h = float(h) / old_per_point;
        m_scale = m_scale_wanted;
        const float per_point = coordinates_per_point();
        limit_window_size();
        glfwSetWindowSize(m_window, int(std::lround(points_w * per_point)), int(std::lround(points_h * per_point)));
        ImGui::GetIO().DisplayFramebufferScale = ImVec2(m_scale, m_scale);
        rescale_ui_fonts(*toolkit, m_scale);
        m_fonts_rebuilt = true;
        m_extra_frames = std::max(m_extra_frames, 2);
    }

    /// After the toolkit's backend has read the window: its sizes and pointer in points, and the
    /// scale to the framebuffer's pixels.
    void use_points() {
        ImGuiIO& io = ImGui::GetIO();
        const float per_point = coordinates_per_point();
        int w = 0, h = 0;
        glfwGetWindowSize(m_window, &w, &h);
        io.DisplaySize = ImVec2(float(w) / per_point, float(h) / per_point);
        io.DisplayFramebufferScale = ImVec2(m_scale, m_scale);
        if (ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = ImVec2(io.MousePos.x / per_point, io.MousePos.y / per_point);
    }

    // --- The loop
    void wait_for_frame() {
        if (m_extra_frames > 0) {
            --m_extra_frames;
            glfwPollEvents();
        } else if (m_repaint_at == std::numeric_limits<double>::infinity()) {
            glfwWaitEvents();
        } else {
            double wait = m_repaint_at - glfwGetTime();
            if (wait > 0) glfwWaitEventsTimeout(wait);
            glfwPollEvents();
        }
        // Hover, release and layout settle over the frames that follow an event.
        if (m_activity) m_extra_frames = 2;
        m_activity = false;
        m_repaint_at = std::numeric_limits<double>::infinity();
    }

    int run(AppInterface& app, ImGuiContext* toolkit, const std::function<void()>& on_close) {
        std::uint64_t frame_number = 0;
        std::shared_ptr<const RgbaImage> screenshot;
        while (!glfwWindowShouldClose(m_window)) {
            wait_for_frame();
            set_icon_when_made();
            if (g_stop_signal != 0) glfwSetWindowShouldClose(m_window, GLFW_TRUE);
            if (glfwWindowShouldClose(m_window)) break;

            follow_content_scale(toolkit);
            RawInput raw = m_keys.take_arrived();
            app.raw_input_hook(raw);
            feed_toolkit(raw.events);

            // The first drawing of the first frame only finds out which fonts it asks for: it
            // is drawn again before anything is shown, so it needs no texture nor shader yet.
            if (m_renderer_ready) {
                m_font_texture.bring_up_to_date(*ImGui::GetIO().Fonts, std::exchange(m_fonts_rebuilt, false));
                ImGui_ImplOpenGL3_NewFrame();
            }
            ImGui_ImplGlfw_NewFrame();
            use_points();
            apply_window_button();
            apply_scripted_pointer();
            ImGui::NewFrame();

            FrameContext frame(*this, toolkit);
            frame.set_events(std::move(raw.events));
            frame.frame_number = ++frame_number;
            frame.time = glfwGetTime();
            frame.window_w = ImGui::GetIO().DisplaySize.x;
            frame.window_h = ImGui::GetIO().DisplaySize.y;
            frame.widget_has_keyboard = toolkit_holds_keyboard();
            frame.toolkit_keys_waiting = m_keys.waiting();
            frame.dropped_files = std::move(m_dropped);
            m_dropped.clear();
            frame.screenshot = std::move(screenshot);
            screenshot.reset();

            app.update(frame);
            show_cursor(ImGui::GetMouseCursor());

            ImGui::Render();
            // The frame drew sizes not baked yet with stand-ins, or characters not baked yet (the
            // first drawing of the first frame always does): it is drawn again with them baked,
            // under the same number, before anything is shown.
            const bool baked = m_renderer_ready ? bake_asked_ui_fonts(*ImGui::GetIO().Fonts, ImGui::GetDrawData())
                                                : bake_while_making_renderer_objects();
            if (baked) {
                m_font_texture.bring_up_to_date(*ImGui::GetIO().Fonts, true);
                --frame_number;
                m_extra_frames = std::max(m_extra_frames, 1);
                if (m_close_requested) glfwSetWindowShouldClose(m_window, GLFW_TRUE);
                continue;
            }
            int fb_w = 0, fb_h = 0;
            glfwGetFramebufferSize(m_window, &fb_w, &fb_h);
            glViewport(0, 0, fb_w, fb_h);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
            place_glyphs_on_pixels(*ImGui::GetDrawData(), white.x, white.y);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            if (m_screenshot_requested) {
                m_screenshot_requested = false;
                screenshot = read_back_buffer(fb_w, fb_h);
                m_extra_frames = std::max(m_extra_frames, 1);
            }
            glfwSwapBuffers(m_window);
            start_making_icon();
            if (m_close_requested) glfwSetWindowShouldClose(m_window, GLFW_TRUE);
        }
        // Its maker wakes the window system's loop when done, which must still be open then.
        if (m_icon.valid()) m_icon.wait();
        // Gone from the screen at once: saving the review and freeing a large font take
        // their time behind it.
        glfwHideWindow(m_window);
        glfwPollEvents();
        if (on_close) on_close();
        app.on_exit();
        return 0;
    }

private:
    void take_back_context() {
        if (m_warm_up) m_warm_up->take_back_context();
    }

    // After the first drawing of the first frame: the sizes it asked for are baked on a thread
    // of their own while this one takes the window's context back from the renderer's warm-up
    // and compiles the renderer's shaders, the two longest steps of a window's first frame,
    // which share nothing. The baking touches the atlas alone, and no toolkit call of this
    // thread allocates meanwhile (the toolkit counts its allocations in the context). The
    // renderer's font texture (an RGBA copy of the atlas) is dropped at once for the shell's
    // one-channel texture: it is made from one blank pixel of an atlas of its own, as an empty
    // atlas would bake the toolkit's own font for it.
    bool bake_while_making_renderer_objects() {
        ImGuiIO& io = ImGui::GetIO();
        ImFontAtlas* fonts = io.Fonts;
        ImFontAtlas blank;
        blank.TexPixelsRGBA32 = static_cast<unsigned int*>(IM_ALLOC(sizeof(unsigned int)));
        *blank.TexPixelsRGBA32 = 0;
        blank.TexWidth = blank.TexHeight = 1;
        const ImDrawData* drawn = ImGui::GetDrawData();
        std::future<bool> baked =
            std::async(std::launch::async, [fonts, drawn] { return bake_asked_ui_fonts(*fonts, drawn); });
        take_back_context();
        io.Fonts = &blank;
        ImGui_ImplOpenGL3_CreateDeviceObjects();
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        io.Fonts = fonts;
        baked.get();
        m_renderer_ready = true;
        return true;  // drawn again in any case: it was drawn without a renderer
    }

    // Once the first frame is on screen: a large icon costs its decoding and its trip to the
    // window system, which that frame does not wait for. It is made on a thread of its own,
    // which wakes the loop when done.
    void start_making_icon() {
        if (!m_make_icon) return;
        m_icon = std::async(std::launch::async, [make = std::move(m_make_icon)] {
            std::shared_ptr<const RgbaImage> icon = make();
            glfwPostEmptyEvent();
            return icon;
        });
        m_make_icon = nullptr;
    }

    void set_icon_when_made() {
        if (!m_icon.valid() || m_icon.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        const std::shared_ptr<const RgbaImage> icon = m_icon.get();
        if (!icon || icon->width <= 0 ||
            icon->pixels.size() != std::size_t(icon->width) * std::size_t(icon->height) * 4)
            return;
        GLFWimage image{icon->width, icon->height, const_cast<unsigned char*>(icon->pixels.data())};
        glfwSetWindowIcon(m_window, 1, &image);
    }

    // The pointer is the shell's: the toolkit's backend knows no crosshair (it would read past
    // its table of cursors), so it is told to leave the pointer alone.
    void show_cursor(ImGuiMouseCursor wanted) {
        const bool hidden = wanted == ImGuiMouseCursor_None || ImGui::GetIO().MouseDrawCursor;
        if (hidden) wanted = ImGuiMouseCursor_None;
        if (wanted == m_cursor_shown) return;
        m_cursor_shown = wanted;
        glfwSetInputMode(m_window, GLFW_CURSOR, hidden ? GLFW_CURSOR_HIDDEN : GLFW_CURSOR_NORMAL);
        if (hidden) return;
        GLFWcursor* themed = themed_cursor(wanted);
        const std::optional<unsigned> font_shape = font_cursor_shape(wanted);
        if (!themed && font_shape && show_font_cursor(*font_shape)) return;
        glfwSetCursor(m_window, themed ? themed : standard_cursor(wanted));
    }

    // Made on first use: the theme's drawing, null when it has none.
    GLFWcursor* themed_cursor(ImGuiMouseCursor wanted) {
        const std::vector<std::string_view> names = theme_cursor_names(wanted);
        if (names.empty()) return nullptr;
        auto [themed, fresh] = m_themed_cursors.try_emplace(wanted, nullptr);
        if (fresh) themed->second = m_pointer_theme.cursor(names);
        return themed->second;
    }

    // A shape of the X cursor font, which every X server has, set on the window directly:
    // GLFW makes cursors from images or its few standard shapes only. The next pointer GLFW
    // sets replaces it. False without an X display.
    bool show_font_cursor(unsigned shape) {
        Display* display = glfwGetX11Display();
        const Window window = glfwGetX11Window(m_window);
        if (!display || !window) return false;
        auto [made, fresh] = m_font_cursors.try_emplace(shape, 0);
        if (fresh) made->second = XCreateFontCursor(display, shape);
        if (!made->second) return false;
        XDefineCursor(display, window, made->second);
        XFlush(display);
        return true;
    }

    GLFWcursor* standard_cursor(ImGuiMouseCursor wanted) {
        const int shape = standard_cursor_shape(wanted);
        GLFWcursor*& cursor = m_cursors[shape];
        if (!cursor) cursor = glfwCreateStandardCursor(shape);
        return cursor;
    }

    // Gives the toolkit the frame's keys and texts (see key_feed.h), and takes its pointer
    // events, one a frame.
    void feed_toolkit(const std::vector<InputEvent>& events) {
        m_keys.give(ImGui::GetIO(), events);
        for (const auto& event : events) {
            const auto* p = std::get_if<PointerEvent>(&event);
            if (!p) continue;
            (p->from_window ? m_button_steps : m_pointer_steps).push_back(*p);
        }
        if (m_keys.waiting() || !m_pointer_steps.empty() || !m_button_steps.empty())
            m_extra_frames = std::max(m_extra_frames, 1);
    }

    // The window's primary button as the frame's events have it, which the application may
    // have held back, one change a frame, at the place it changed: the toolkit's backend would
    // show the button as the window system has it now.
    void apply_window_button() {
        ImGuiIO& io = ImGui::GetIO();
        if (!m_button_steps.empty()) {
            const PointerEvent step = m_button_steps.front();
            m_button_steps.pop_front();
            m_button_down = step.pressed;
            io.MousePos = ImVec2(step.x, step.y);
            if (!m_button_steps.empty()) m_extra_frames = std::max(m_extra_frames, 1);
        }
        io.MouseDown[ImGuiMouseButton_Left] = m_button_down;
    }

    // A scripted pointer, once it moved, stands in for the real one; one step a frame.
    void apply_scripted_pointer() {
        if (!m_pointer_steps.empty()) {
            m_scripted_pointer = m_pointer_steps.front();
            m_pointer_steps.pop_front();
            if (!m_pointer_steps.empty()) m_extra_frames = std::max(m_extra_frames, 1);
        }
        if (!m_scripted_pointer) return;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(m_scripted_pointer->x, m_scripted_pointer->y);
        io.MouseDown[0] = m_scripted_pointer->pressed;
    }

    static std::shared_ptr<const RgbaImage> read_back_buffer(int w, int h) {
        if (w <= 0 || h <= 0) return nullptr;
        auto image = std::make_shared<RgbaImage>();
        image->width = w;
        image->height = h;
        std::size_t row = static_cast<std::size_t>(w) * 4;
        std::vector<std::uint8_t> bottom_up(row * static_cast<std::size_t>(h));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
        image->pixels.resize(bottom_up.size());
        for (int y = 0; y < h; ++y) {
            std::copy_n(bottom_up.data() + row * static_cast<std::size_t>(h - 1 - y), row,
                        image->pixels.data() + row * static_cast<std::size_t>(y));
        }
        // The window is opaque whatever the framebuffer's alpha channel holds.
        for (std::size_t i = 3; i < image->pixels.size(); i += 4) image->pixels[i] = 255;
        return image;
    }

    GLFWwindow* m_window;
    std::function<std::shared_ptr<const RgbaImage>()> m_make_icon;  ///< until the first frame
    std::future<std::shared_ptr<const RgbaImage>> m_icon;  ///< from the first frame until it is set
    ToolkitFeed m_keys;
    std::deque<PointerEvent> m_pointer_steps;
    std::deque<PointerEvent> m_button_steps;  ///< the window's own primary button
    bool m_button_down = false;
    std::optional<PointerEvent> m_scripted_pointer;
    std::vector<std::filesystem::path> m_dropped;
    double m_repaint_at = std::numeric_limits<double>::infinity();
    int m_extra_frames = 2;
    FontTexture m_font_texture;
    std::unique_ptr<RendererWarmUp> m_warm_up;  ///< has the context until the first frame's renderer
    bool m_renderer_ready = false;  ///< the renderer's shaders are made
    bool m_fonts_rebuilt = false;   ///< the atlas was built again for another scale: upload it
    float m_scale = 1;              ///< pixels per point, as the interface is drawn
    float m_scale_wanted = 1;       ///< as the window system last told it
    float m_min_w = 0, m_min_h = 0; ///< the window's least size, in points
    bool m_activity = false;
    bool m_close_requested = false;
    bool m_screenshot_requested = false;
    ImGuiMouseCursor m_cursor_shown = ImGuiMouseCursor_COUNT + 100;  ///< what was asked for; None when hidden
    std::map<int, GLFWcursor*> m_cursors;  ///< made on first use; glfwTerminate frees them
    std::map<ImGuiMouseCursor, GLFWcursor*> m_themed_cursors;  ///< null when the theme has none
    std::map<unsigned, Cursor> m_font_cursors;  ///< the server frees them when the window system closes
    PointerTheme m_pointer_theme;
};

GlfwShell* shell_of(GLFWwindow* window) { return static_cast<GlfwShell*>(glfwGetWindowUserPointer(window)); }

void install_callbacks_before_toolkit(GLFWwindow* window) {
    // The toolkit's backend chains to these, so they see every pointer event it handles.
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int) {
        shell_of(w)->on_button(button, action);
    });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { shell_of(w)->mark_activity(); });
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { shell_of(w)->mark_activity(); });
    glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float x_scale, float y_scale) {
        shell_of(w)->on_content_scale(x_scale, y_scale);
    });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { shell_of(w)->mark_activity(); });
}

void install_callbacks_after_toolkit(GLFWwindow* window) {
    // Keys and characters bypass the toolkit's backend: the shell hands them over itself, after
    // the application has had the chance to consume them.
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int mods) {
        shell_of(w)->on_key(key, action, mods);
    });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned c) { shell_of(w)->on_char(c); });
    glfwSetDropCallback(window, [](GLFWwindow* w, int n, const char** paths) { shell_of(w)->on_drop(n, paths); });
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { shell_of(w)->mark_activity(); });
    glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { shell_of(w)->mark_activity(); });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { shell_of(w)->mark_activity(); });
}

int fail_display(const WindowOptions& options, const std::string& description) {
    if (options.dialogs) return report_display_failure(*options.dialogs, options.failure_lang, description);
    auto dialogs = make_desktop_dialogs();
    return report_display_failure(*dialogs, options.failure_lang, description);
}

}  // namespace

int run_window(const WindowOptions& options, const CreateApp& create_app) {
    g_last_glfw_error.clear();
    glfwSetErrorCallback(on_glfw_error);
    if (!glfwInit()) return fail_display(options, glfw_failure("the window system could not be initialised"));

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    const bool samples_wanted = options.samples > 0 && !options.samples_on_software;
    const bool known_software = samples_wanted && renderer_is_accelerated() == false;
    glfwWindowHint(GLFW_SAMPLES, known_software ? 0 : options.samples);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_id.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_id.c_str());
    // Hidden until the renderer is known, so that a window made again does not flash.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    // The sizes asked for are points: the window is made at the display's scale (on X11 the
    // desktop's Xft.dpi over 96, read when the window system starts), in pixels, as X11 counts
    // a window's size.
    float start_scale = 1;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        float x_scale = 1, y_scale = 1;
        glfwGetMonitorContentScale(monitor, &x_scale, &y_scale);
        start_scale = content_scale(x_scale, y_scale);
    }
    int width = int(std::lround(sane_size(options.width, options.min_width) * start_scale));
    int height = int(std::lround(sane_size(options.height, options.min_height) * start_scale));
    GLFWwindow* window = glfwCreateWindow(width, height, options.title.c_str(), nullptr, nullptr);
    if (window && samples_wanted && !known_software) {
        glfwMakeContextCurrent(window);
        if (is_software_renderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)))) {
            // A software rasteriser pays for every sample on the processor (4 samples double the
            // frame time under llvmpipe): the window is made again without multisampling.
            glfwDestroyWindow(window);
            glfwWindowHint(GLFW_SAMPLES, 0);
            window = glfwCreateWindow(width, height, options.title.c_str(), nullptr, nullptr);
        }
    }
    if (!window) {
        std::string description = glfw_failure("the window or its OpenGL 3.3 context could not be created");
        glfwTerminate();
        return fail_display(options, description);
    }
    glfwMakeContextCurrent(window);
    glfwShowWindow(window);
    glfwSwapInterval(options.vsync ? 1 : 0);

    GlfwShell shell(window, options.icon);
    glfwSetWindowUserPointer(window, &shell);
    {
        float x_scale = start_scale, y_scale = start_scale;
        glfwGetWindowContentScale(window, &x_scale, &y_scale);
        shell.set_sizes(options.min_width, options.min_height, start_scale);
        // The window opened on a screen of another scale than the primary one.
        shell.on_content_scale(x_scale, y_scale);
        shell.limit_window_size();
    }
    install_stop_signals();
    install_callbacks_before_toolkit(window);

    IMGUI_CHECKVERSION();
    ImGuiContext* toolkit = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // panel sizes are fixed; nothing to remember between runs
    io.LogFilename = nullptr;
    io.DisplayFramebufferScale = ImVec2(shell.scale(), shell.scale());  // the fonts' raster scale
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;  // the shell sets the pointer
    // The renderer's objects (its shaders above all) are made in the first frame, while the
    // fonts that frame asks for are baked (see GlfwShell::bake_while_making_renderer_objects).
    ImGui_ImplOpenGL3_Init(k_renderer_glsl_version);
    install_callbacks_after_toolkit(window);
    // From here until then, this thread makes no OpenGL call: the driver's first compile and
    // first draw are made meanwhile, while the application is made and lays out that frame.
    shell.start_renderer_warm_up();

    // A worker that finished something (a font read again, a compilation) wakes the loop from
    // its idle wait: the frame that shows it comes now.
    set_window_wake([] { glfwPostEmptyEvent(); });
    int status = 0;
    {
        CreationContext creation{toolkit, 0, 0};
        creation.first_frame_to_come = true;
        int w = 0, h = 0;
        glfwGetWindowSize(window, &w, &h);
        const float per_point = shell.coordinates_per_point();
        creation.window_w = float(w) / per_point;
        creation.window_h = float(h) / per_point;
        std::unique_ptr<AppInterface> app = create_app(creation);
        // The interface's sizes are baked as the screens first ask for them.
        defer_ui_font_sizes(*io.Fonts);
        if (app) status = shell.run(*app, toolkit, options.on_close);
    }
    set_window_wake({});

    shell.release_font_texture();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext(toolkit);
    glfwDestroyWindow(window);
    glfwTerminate();
    return status;
}

}  // namespace control
