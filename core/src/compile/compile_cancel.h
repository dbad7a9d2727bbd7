// Ending one compilation from another thread, at once: a flag that stays raised, and the way
// to stop what that compilation runs at the moment (its compiler's process group).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>

namespace core {

/// The failure of a compilation ended through its `CompileCancel`: never the compiler's own,
/// so nothing is kept of it.
inline constexpr std::string_view k_compile_cancelled = "compilation interrompue";

/// Shared between whoever may end a compilation and the compilation itself, which hands it
/// down to each step that waits (a compiler process, a resident compiler's answer). A step
/// sets a stop action while it waits and clears it before it lets go of what the action
/// reaches (a child reaped, its process id free for another); `cancel` runs the action
/// in place, so the step ends now and not at its next look at the flag.
class CompileCancel {
public:
    CompileCancel() = default;
    CompileCancel(const CompileCancel&) = delete;
    CompileCancel& operator=(const CompileCancel&) = delete;

    /// Raises the flag (for good) and runs the stop action set, if any. From any thread;
    /// must not be called from inside a stop action.
    void cancel();

    /// The flag is raised.
    bool cancelled() const { return m_cancelled.load(std::memory_order_acquire); }

    /// `stop` is run by `cancel` until `clear_stop`; one at a time (a new one replaces it).
    /// False, and nothing set, when the flag is already raised: the caller stops by itself.
    [[nodiscard]] bool set_stop(std::function<void()> stop);

    /// Once this returns, the stop action set before is never run.
    void clear_stop();

private:
    std::mutex m_mutex;
    std::atomic<bool> m_cancelled{false};
    std::function<void()> m_stop;  ///< under `m_mutex`
};

}  // namespace core
