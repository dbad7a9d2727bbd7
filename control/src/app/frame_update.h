// One frame of the program, in its fixed order: the per-frame logic, the command shortcuts,
// the single keys, the top bar and its requests, the panels, screenshot mode, the window size.
//
//   app_logic → Ctrl shortcuts → single keys (font open, no text field focused)
//     → top bar → menu actions, mode tabs, close button
//     → [font open] nav bar, status bar, item bar → its word, side panel  |  [no font] status bar
//     → central panel → screenshot mode → window-size tracking
//
// The application object is reached through FrameHost, so that the order can be run and
// tested apart from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_command.h"
#include "app/frame_requests.h"
#include "app/start_options.h"
#include "platform/app_interface.h"
#include "ui/geometry.h"
#include "ui/palette.h"

namespace control {

/// What one frame needs of the application object.
class FrameHost {
public:
    virtual ~FrameHost() = default;

    virtual void app_logic(FrameContext& frame) = 0;
    virtual bool font_loaded() const = 0;
    /// Runs one operation of the application (never Quit nor SwallowFocusKeyTexts, which the
    /// frame does itself).
    virtual void run(const AppCommand& command, FrameContext& frame) = 0;
    /// Keeps keys and texts typed after a key that opens a text field, for that field.
    virtual void hold_keys(std::vector<InputEvent> events) = 0;
    /// The current palette; read again before each panel, so a theme chosen in a menu already
    /// shows in the panels opened after the top bar.
    virtual ThemePalette palette() const = 0;
    virtual Lang lang() const = 0;

    // The panels' contents, each drawn inside its open panel covering `rect`.
    virtual TopBarRequests top_bar(FrameContext& frame, const Rect& rect) = 0;
    virtual void nav_bar(FrameContext& frame, const Rect& rect) = 0;
    /// Opens the status panel itself.
    virtual void status_bar(FrameContext& frame, const Rect& rect) = 0;
    /// Answers the action word of the item bar: "back", "fix", "next", or none.
    virtual std::optional<std::string> item_bar(FrameContext& frame, const Rect& rect) = 0;
    virtual void side_panel(FrameContext& frame, const Rect& rect) = 0;
    virtual void central_panel(FrameContext& frame, bool font_loaded, const Rect& rect) = 0;

    virtual void screenshot_mode_tick(FrameContext& frame) = 0;
    /// A screenshot path is set: the window size is never recorded.
    virtual bool screenshot_mode() const = 0;
    /// The settings' window size, and storing it (the settings file is not written here).
    virtual WindowSize window_size_setting() const = 0;
    virtual void set_window_size_setting(WindowSize size) = 0;
};

/// Runs one frame.
void run_frame(FrameHost& host, FrameContext& frame);

/// The commands of the top bar, in the order they run: the menu actions in their record's
/// order, then the mode tabs' mode, pass and new pass, then the close button.
std::vector<AppCommand> top_bar_commands(const TopBarRequests& requests, Lang lang);

/// The command of an item bar's word: "fix", "back" or "next"; none for any other word.
std::optional<AppCommand> item_word_command(std::string_view word);

/// The site the help pages live on (no trailing slash).
inline constexpr std::string_view k_site_address = "https://vellumar.org";

/// The tools page: "outils.html" in French, "en/outils.html" in English, under the site.
std::string help_page_url(Lang lang);

/// The size to store in the settings when the window's content area differs from the stored
/// one by more than one point in either direction; none otherwise, and none for a size that is
/// not above 0 in both directions (a minimised window).
std::optional<WindowSize> tracked_window_size(WindowSize stored, float window_w, float window_h);

}  // namespace control
