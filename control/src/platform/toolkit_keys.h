// The key changes the toolkit is given each frame: each key changes at most once a frame, and
// the changes reach it in the order they were typed.
#pragma once

#include <deque>
#include <span>

namespace control {

/// A change of one of the toolkit's keys (a window system's key code below 512).
struct ToolkitKey {
    int code = 0;
    bool down = false;
    bool repeat = false;
};

/// Applies to `keys_down` (indexed by code) the changes of `pending`, in order, up to a key's
/// second change in the frame (the release of a quick tap): that one and every one after it
/// wait for the next frame, which are answered. A change let through ahead of one typed before
/// it would show the toolkit a chord never typed (Ctrl down while a letter's held back press
/// comes: a cut). Repeats are dropped.
std::deque<ToolkitKey> apply_toolkit_keys(std::span<bool> keys_down, std::deque<ToolkitKey> pending);

}  // namespace control
