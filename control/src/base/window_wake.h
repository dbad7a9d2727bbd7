// Waking the window's event loop from a worker: what a worker finished (a font read again, a
// compilation) shows at once, instead of at the window's next idle repaint.
#pragma once

#include <functional>

namespace control {

/// Wakes the window, from any thread; nothing while no window (or test) set a way to.
void wake_window();

/// How `wake_window` wakes: the window shell sets its own while its window lives (an empty
/// event for its loop), tests a hook that counts. An empty function removes it; once this
/// returns, the way set before is not called any more.
void set_window_wake(std::function<void()> wake);

}  // namespace control
