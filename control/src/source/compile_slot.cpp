/*
 * Guards a slot's outcome and plugin files with one mutex. `store` writes only while pending,
 * readers get copies or a shared context pointer, and destruction raises the cancel flag.
 */
#include "source/compile_slot.h"

namespace control {

CompileSlot::~CompileSlot() { m_cancel->cancel(); }

void CompileSlot::store(CompileOutcome outcome, std::vector<core::PluginFile> plugin_files) {
    std::lock_guard lock(m_mutex);
    // The first store wins; later ones, and files passed with them, are dropped.
    if (!std::holds_alternative<std::monostate>(m_outcome)) return;
    m_outcome.swap(outcome);
    m_plugin_files = std::move(plugin_files);
    // The old content (pending) is released after the unlock.
}

std::vector<core::PluginFile> CompileSlot::plugin_files() const {
    std::lock_guard lock(m_mutex);
    return m_plugin_files;
}

CompileOutcome CompileSlot::outcome() const {
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

std::shared_ptr<const CompiledContext> CompileSlot::context() const {
    std::lock_guard lock(m_mutex);
    // A shared copy keeps the context alive after the lock is released; pending or failed slots
    // give null.
    if (auto* held = std::get_if<std::shared_ptr<const CompiledContext>>(&m_outcome)) return *held;
    return nullptr;
}

}  // namespace control
