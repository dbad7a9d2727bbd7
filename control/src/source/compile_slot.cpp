#include "source/compile_slot.h"

namespace control {

CompileSlot::~CompileSlot() { m_cancel->cancel(); }

void CompileSlot::store(CompileOutcome outcome) {
    std::lock_guard lock(m_mutex);
    if (std::holds_alternative<std::monostate>(m_outcome)) m_outcome.swap(outcome);
    // The old content (pending) or the refused outcome is released after the unlock.
}

CompileOutcome CompileSlot::outcome() const {
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

std::shared_ptr<const CompiledContext> CompileSlot::context() const {
    std::lock_guard lock(m_mutex);
    if (auto* held = std::get_if<std::shared_ptr<const CompiledContext>>(&m_outcome)) return *held;
    return nullptr;
}

}  // namespace control
