#include "base/window_wake.h"

#include <mutex>
#include <utility>

namespace control {

namespace {

struct WindowWake {
    std::mutex mutex;
    std::function<void()> wake;
};

// Never destroyed: a detached worker may still finish while the program ends.
WindowWake& window_wake_state() {
    static auto* state = new WindowWake;
    return *state;
}

}  // namespace

void wake_window() {
    WindowWake& state = window_wake_state();
    // Called under the lock, so that the window, once it removed its way, is never woken
    // through it after it is gone.
    std::lock_guard lock(state.mutex);
    if (state.wake) state.wake();
}

void set_window_wake(std::function<void()> wake) {
    WindowWake& state = window_wake_state();
    std::lock_guard lock(state.mutex);
    state.wake = std::move(wake);
}

}  // namespace control
