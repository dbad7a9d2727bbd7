// The key changes and texts the toolkit is given each frame. The toolkit (Dear ImGui 1.86) has no
// input queue: it reads one state of the keys a frame, types the frame's texts before it acts on
// the keys, and drops the texts it gets while Ctrl is down. So each key changes at most once a
// frame, and everything reaches it in the order it was typed.
#pragma once

#include <deque>
#include <span>
#include <string>

namespace control {

/// A change of one of the toolkit's keys (a window system's key code below 512), or, when
/// `text` is not empty, a piece of typed text.
struct ToolkitKey {
    int code = 0;
    bool down = false;
    bool repeat = false;
    std::string text;
};

/// What one frame gives the toolkit: its keys were changed in place, `text` is typed, and
/// `waiting` goes first into the next frame.
struct ToolkitFrame {
    std::string text;
    std::deque<ToolkitKey> waiting;
};

/// Applies to `keys_down` (indexed by code) the changes of `pending`, in order, up to the first
/// that this frame cannot show as typed; that one and every key change after it wait for the
/// next frame. A change waits when
/// - its key changed already in the frame (the release of a quick tap);
/// - it is a modifier's and a key was pressed, or a text typed, before it in the frame: the
///   press is seen with the modifiers it was typed with (Ctrl down, V down, Ctrl up in one
///   frame would show V without Ctrl, and nothing is pasted), the text with Ctrl as it was.
/// A text waits behind a waiting modifier or editing key (Backspace, Enter, the arrows…), or
/// any waiting change while Ctrl, Alt or Super is down, and after an editing key pressed in the
/// frame (the toolkit types first); otherwise it is typed at once, ahead of the releases and
/// presses of letters still waiting. Repeats are dropped.
ToolkitFrame apply_toolkit_keys(std::span<bool> keys_down, std::deque<ToolkitKey> pending);

}  // namespace control
