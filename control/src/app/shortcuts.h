// Keyboard shortcuts of the frame: which presses count, which are taken out of the input, and
// in what order their actions run. No toolkit call: the presses come from the frame's events.
#pragma once

#include <optional>
#include <vector>

#include "base/zoom.h"
#include "platform/app_interface.h"
#include "ui/app_command.h"

namespace control {

/// The command shortcuts pressed this frame (Ctrl, or Ctrl+Shift for the copy), each consumed.
struct CommandShortcuts {
    bool open = false;           ///< Ctrl+O
    bool export_review = false;  ///< Ctrl+E
    bool import_review = false;  ///< Ctrl+I
    bool reload = false;         ///< Ctrl+R
    bool close = false;          ///< Ctrl+W
    bool quit = false;           ///< Ctrl+Q
    bool copy_list = false;      ///< Ctrl+Shift+C; Ctrl+C alone stays for the text fields
    bool operator==(const CommandShortcuts&) const = default;
};

/// Tests and consumes the seven command presses. Shift and Alt held do not prevent them.
CommandShortcuts take_command_shortcuts(FrameContext& frame);

/// The eighteen single keys pressed this frame without Ctrl (Shift and Alt may be held).
struct SingleKeyPresses {
    bool space = false, right = false, enter = false, left = false;
    bool x = false, c = false, n = false, p = false, a = false, g = false;
    bool slash = false, r = false, l = false, zero = false;
    bool plus = false, equals = false, minus = false, escape = false;
    bool operator==(const SingleKeyPresses&) const = default;
};

/// Tests and consumes all eighteen presses at once, before any action runs. Keys that share
/// an action (Space, Right and Enter; X and C; plus and equals) pressed together are one
/// press: a press while another key of its group is down is consumed and not counted.
SingleKeyPresses take_single_key_presses(FrameContext& frame);

/// The commands of the command shortcuts, in the order they run.
std::vector<AppCommand> command_shortcut_commands(const CommandShortcuts& shortcuts);

/// The commands of the single keys, in the order they run: R, L, Escape, 0, plus or equals,
/// minus, the focus keys' texts, Space or Right or Enter, Left, X or C, N, P, A, G, slash. L
/// ends the list (R before it still runs): the mode switch rebuilds the item list, and keys
/// meant for the old list must not act on the new one.
std::vector<AppCommand> single_key_commands(const SingleKeyPresses& presses);

/// The zoom clamped to 1 … 40; a factor of at most 1.0001 becomes exactly 1 and recentres.
/// NaN counts as 1.
ZoomStep settle_zoom(float zoom);
/// One step in (× 1.5) or out (÷ 1.5), settled.
ZoomStep zoom_in(float zoom);
ZoomStep zoom_out(float zoom);

}  // namespace control
