// The window shell: one GLFW window with an OpenGL 3.3 context hosting the GUI toolkit, and the
// event loop that drives the application object. The only place that talks to GLFW and OpenGL.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/lang.h"
#include "platform/app_interface.h"
#include "platform/dialogs.h"

namespace control {

struct WindowOptions {
    std::string app_name = "Vellumar Dizuduz";
    std::string title = "Vellumar Dizuduz";
    std::string app_id = "vellumar-control";  ///< X11 class and instance name
    float width = 1380;                       ///< initial content size, in points
    float height = 880;
    float min_width = 980;
    float min_height = 640;
    /// Makes the window's icon (none, or an empty answer: the window system's default). It
    /// runs on a thread of its own once the first frame is on screen, and the icon is set in
    /// the frame after it is made.
    std::function<std::shared_ptr<const RgbaImage>()> icon;
    int samples = 4;                        ///< multisampling of the default framebuffer
    /// Keep the samples on a software renderer too; by default it gets none.
    bool samples_on_software = false;
    bool vsync = true;                      ///< off only to time frames
    /// The language of the message shown when the display cannot be opened.
    Lang failure_lang = Lang::Fr;
    /// Where that message is shown; the desktop's dialogs when null.
    Dialogs* dialogs = nullptr;
    /// Called once the last frame has run, as the window goes and before on_exit: what
    /// nobody will see any more can stop there. Must not wait.
    std::function<void()> on_close;
};

using CreateApp = std::function<std::unique_ptr<AppInterface>(CreationContext&)>;

/// Opens the window, creates the application with `create_app` once the GL context and the
/// toolkit exist, runs frames until the window closes, then hides it, calls `on_close` and
/// on_exit, and closes it.
/// Returns 0 after a normal close. When the display or the GL context cannot be opened it shows
/// the display-failure message, writes "Error: " and the window system's description on the
/// standard error stream and returns 1, without ever waiting for a display.
int run_window(const WindowOptions& options, const CreateApp& create_app);

/// The window system's standard pointer (a GLFW standard cursor shape) that shows the cursor
/// the interface asked the toolkit for: its own cursors, and the crosshair of
/// platform/pointer_cursor.h. Shapes the window system lacks, and unknown values, show the arrow.
int standard_cursor_shape(int toolkit_cursor);

/// The X cursor font's shape (XC_fleur…) shown when the pointer theme has none of the cursor's
/// names: the move cross for the grab hands, never the mark mode's crosshair. None for the
/// cursors that have a standard shape.
std::optional<unsigned> font_cursor_shape(int toolkit_cursor);

/// The pointer theme's names for the cursor, tried in order before the standard shape: the
/// grab hands' own names, then the move cross's. None for the other cursors.
std::vector<std::string_view> theme_cursor_names(int toolkit_cursor);

/// Whether the toolkit's current context holds the keyboard: a text field is being edited, or a
/// menu (or another popup) is open, which takes Escape to close and leaves no key to the
/// application's single-key shortcuts.
bool toolkit_holds_keyboard();

/// Whether an OpenGL renderer name is a software rasteriser (Mesa's llvmpipe, softpipe…).
bool is_software_renderer(const char* renderer);

/// The display-failure message: the sentence in the language, a blank line, the description.
std::string display_failure_text(Lang lang, std::string_view description);

/// Shows the display-failure message box, then writes "Error: {description}\n" on the standard
/// error stream. Returns the exit status 1.
int report_display_failure(Dialogs& dialogs, Lang lang, std::string_view description);

/// The decoded embedded window icon; none when it cannot be decoded.
std::shared_ptr<const RgbaImage> embedded_window_icon();

}  // namespace control
