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

/// The keys that are down after the events, starting from those down before them.
KeySet keys_down_after(const std::vector<InputEvent>& events, KeySet down);

/// How many of the events, from the first, one frame takes. The toolkit sees one state of each
/// modifier a frame and reads each of the frame's presses and texts with it, so the frame's
/// events end before a modifier that changes after a text or a press of another key, or
/// changes again: a text typed before Ctrl went down would be read as a Ctrl shortcut and lost,
/// and V pressed before Ctrl is let go would be seen without Ctrl, pasting nothing. At least one event is taken, except that
/// before any frame has run (`first` set) they end before a press of the window's pointer: the
/// toolkit lands a click on what an earlier frame laid out, and there is none yet.
std::size_t events_for_one_frame(const std::vector<InputEvent>& events, bool first = false);

/// The first press of the frame, without Ctrl, of a key that opens a text field (N, slash), or
/// of the window's pointer button (a click on the drawing may open a mark's note); its
/// position among the frame's events, none when there is none.
std::optional<std::size_t> first_field_opener(const FrameContext& frame);

/// Takes the keys and texts that follow the opener at `opener` out of the frame, also from the
/// toolkit: they are typed into the field it opens, which takes the keyboard only in a later
/// frame. The opener's own character is left out. After a click that opens nothing, they are
/// given back as ordinary input.
std::vector<InputEvent> take_keys_for_opened_field(FrameContext& frame, std::size_t opener);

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
