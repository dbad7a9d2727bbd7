#include "compile/compile_cancel.h"

#include <utility>

namespace core {

void CompileCancel::cancel() {
    std::lock_guard lock(m_mutex);
    m_cancelled.store(true, std::memory_order_release);
    // Run under the lock: `clear_stop` waits for it, so what it reaches is still there.
    if (m_stop) m_stop();
}

bool CompileCancel::set_stop(std::function<void()> stop) {
    std::lock_guard lock(m_mutex);
    if (cancelled()) return false;
    m_stop = std::move(stop);
    return true;
}

void CompileCancel::clear_stop() {
    std::lock_guard lock(m_mutex);
    m_stop = nullptr;
}

}  // namespace core
