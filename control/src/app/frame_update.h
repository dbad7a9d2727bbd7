// One frame of the program, in its fixed order: the per-frame logic, the command shortcuts,
// the single keys, the top bar and its requests, the panels, screenshot mode, the window size.
//
//   app_logic → Ctrl shortcuts → single keys (font open, no text field focused)
//     → top bar → its commands (menus, mode tabs, close button)
//     → [font open] nav bar, status bar, item bar, side panel, each's commands after it
//       |  [no font] status bar
//     → the shown item settled → central panel → screenshot mode → window-size tracking
//
// The application object is reached through FrameApp and the screens through FrameHost, so
// that the order can be run and tested apart from both; every command goes to FrameApp::run.
#pragma once

#include <optional>
#include <vector>

#include "app/start_options.h"
#include "platform/app_interface.h"
#include "ui/app_command.h"
#include "ui/geometry.h"
#include "ui/palette.h"

namespace control {

/// What one frame needs of the application object, which carries out every command the
/// frame's shortcuts and screens answer.
class FrameApp {
public:
    virtual ~FrameApp() = default;

    virtual void app_logic(FrameContext& frame) = 0;
    virtual bool font_loaded() const = 0;
    /// Carries out one command, in the order the frame met them.
    virtual void run(const AppCommand& command, FrameContext& frame) = 0;
    /// Keeps keys and texts typed after a key that opens a text field, for that field.
    virtual void hold_field_keys(std::vector<InputEvent> events) = 0;
    /// The current palette; read again before each panel, so a theme chosen in a menu already
    /// shows in the panels opened after the top bar.
    virtual ThemePalette frame_palette() const = 0;
    virtual void screenshot_mode_tick(FrameContext& frame) = 0;
    /// Right before the central panel: what it shows is settled here, so that the screens
    /// only read the application while they draw.
    virtual void before_central_panel() {}
    /// A screenshot path is set: the window size is never recorded.
    virtual bool screenshot_mode() const = 0;
    /// The settings' window size, and storing it (the settings file is not written here).
    virtual WindowSize window_size_setting() const = 0;
    virtual void set_window_size_setting(WindowSize size) = 0;
};

/// The screens of one frame, each drawn inside its open panel covering `rect` and answering
/// what was asked in it, which the frame has the application carry out after the panel.
class FrameHost {
public:
    virtual ~FrameHost() = default;

    virtual std::vector<AppCommand> top_bar(FrameContext& frame, const Rect& rect) = 0;
    virtual std::vector<AppCommand> nav_bar(FrameContext& frame, const Rect& rect) = 0;
    /// Opens the status panel itself; asks for nothing.
    virtual void status_bar(FrameContext& frame, const Rect& rect) = 0;
    virtual std::vector<AppCommand> item_bar(FrameContext& frame, const Rect& rect) = 0;
    virtual std::vector<AppCommand> side_panel(FrameContext& frame, const Rect& rect) = 0;
    virtual std::vector<AppCommand> central_panel(FrameContext& frame, bool font_loaded, const Rect& rect) = 0;
};

/// Runs one frame of the application with these screens.
void run_frame(FrameApp& app, FrameHost& screens, FrameContext& frame);

/// The size to store in the settings when the window's content area differs from the stored
/// one by more than one point in either direction; none otherwise, and none for a size that is
/// not above 0 in both directions (a minimised window).
std::optional<WindowSize> tracked_window_size(WindowSize stored, float window_w, float window_h);

}  // namespace control
