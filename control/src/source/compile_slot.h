// The result slot of a background compilation, shared by the font under review and its worker.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "compile/compile_cancel.h"
#include "compile/plugin_files.h"
#include "compile/resident_compiler.h"
#include "shaping/shaping_font.h"

namespace control {

/// The whole source compiled into one variable font; every style is shaped with it
/// at its own location.
struct VariableContext {
    core::ShapingFont font;
};

/// One font per master, in master order; absent where that master did not compile.
struct PerMasterContext {
    std::vector<std::optional<core::ShapingFont>> fonts;
};

/// A source with discrete axes: one font per part that interpolates (the variable
/// font of one discrete value, or that part's masters one by one where it does not
/// build). Each master's style is shaped with the font of its own part, at its own
/// location; a master of no compiled part has none.
struct DiscreteContext {
    std::vector<core::ShapingFont> fonts;
    std::vector<std::optional<std::size_t>> font_of_master;  ///< into `fonts`, by master position
};

/// What proofing text of a source is shaped with; immutable once made and shared
/// by reference count between the slot and its readers.
using CompiledContext = std::variant<VariableContext, PerMasterContext, DiscreteContext>;

/// Pending (nothing yet), a compiled context, or the failure's text.
using CompileOutcome = std::variant<std::monostate, std::shared_ptr<const CompiledContext>, std::string>;

/// Written once by its worker, read by the interface every frame. The lock is held
/// only to store or copy the outcome, so a reader never waits for a compilation. The worker
/// holds it weakly: once the last owner lets go (the font closed, or replaced by a newer
/// save), nobody can see the outcome, and the compilation is ended there and then.
class CompileSlot {
public:
    CompileSlot() = default;
    /// A slot that already holds its final outcome (no worker will write it).
    explicit CompileSlot(CompileOutcome outcome) : m_outcome(std::move(outcome)) {}
    /// Ends the compilation that would write it (`cancel`).
    ~CompileSlot();

    CompileSlot(const CompileSlot&) = delete;
    CompileSlot& operator=(const CompileSlot&) = delete;

    /// What ends the compilation writing this slot; raised when the slot goes.
    const std::shared_ptr<core::CompileCancel>& cancel() const { return m_cancel; }

    /// Replaces a pending outcome, with the plugin files its builds read (`core::PluginFile`);
    /// a slot that already holds a result keeps it, and its files.
    void store(CompileOutcome outcome, std::vector<core::PluginFile> plugin_files = {});

    /// The plugin files the builds of the outcome read, with their times as those builds found
    /// them: the change check watches them with the source. Empty while pending, and for a
    /// source that names no plugin.
    std::vector<core::PluginFile> plugin_files() const;

    /// A copy of the outcome as it is now.
    CompileOutcome outcome() const;

    /// The compiled context when the slot holds one, else null.
    std::shared_ptr<const CompiledContext> context() const;

    /// The resident compiler of the source, set before the slot is shared: its process
    /// lives as long as a slot of that source does (none: fontmake alone).
    void use_resident(std::shared_ptr<core::ResidentCompiler> resident) { m_resident = std::move(resident); }
    const std::shared_ptr<core::ResidentCompiler>& resident() const { return m_resident; }

private:
    mutable std::mutex m_mutex;
    CompileOutcome m_outcome;
    std::vector<core::PluginFile> m_plugin_files;
    std::shared_ptr<core::ResidentCompiler> m_resident;
    std::shared_ptr<core::CompileCancel> m_cancel = std::make_shared<core::CompileCancel>();
};

enum class CompileState : std::uint8_t { Pending, Ready, Failed };

struct CompileStatus {
    CompileState state = CompileState::Pending;
    std::string message;  ///< the failure's text; empty when no compilation was asked for

    bool operator==(const CompileStatus&) const = default;
};

/// The failure text of a source none of whose masters compiled.
inline constexpr const char* k_context_failed = "la fonte n'a pas pu être compilée pour le contexte";

}  // namespace control
