// Compiling a font source in the background, so that proofing text is shaped with its own features.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/font.h"
#include "source/compile_slot.h"
#include "source/loaded_font.h"

namespace control {

/// At most this many compile workers are alive in the process at once; later
/// requests wait their turn. A request whose slot nobody holds any more (the font
/// was closed or saved again meanwhile) is dropped before it starts, and a running
/// one is ended as the slot goes (its compiler killed, `CompileSlot::cancel`),
/// leaving its slot unwritten.
inline constexpr std::size_t k_max_compile_workers = 2;

/// Hands a source (shared, not copied: it is read-only) and a second reference to its slot
/// to a detached worker, which stores the outcome into the slot once, wakes the window
/// (`wake_window`) and lets go of the source when it is done with it. Returns at once.
void start_compile_worker(std::shared_ptr<const core::Font> font, std::shared_ptr<CompileSlot> slot);

/// The program quits: no compilation goes on or starts from now on (each stops before its
/// next compiler run and leaves its slot unwritten), and the compilers running are asked
/// to end. Returns at once.
void stop_compiling_for_quit();

/// The number of compile workers alive now (running or about to end).
std::size_t compile_workers_alive();

/// Asked before and after each compiler run; false stops the compilation.
using StillWanted = std::function<bool()>;

/// The fonts of masters [first, last), absent where a master did not compile, and
/// the first failure's text (empty when none failed with a text).
struct MasterBuilds {
    std::vector<std::optional<core::ShapingFont>> fonts;
    std::string first_error;
    bool stopped = false;  ///< `wanted` said no before the range was done
    /// The first master built failed as the whole source did (`shared_failure`):
    /// the fault is every master's, and the rest were not tried.
    bool shared = false;
};

/// When `shared_failure` (the whole source's compiler failure) is given and the
/// first master of the range fails with the same fault, the range ends there,
/// `shared` set: each master would only fail on it again.
/// `cancel`, when given, ends the compiler run under way at once.
MasterBuilds compile_each_master(const core::Font& font, std::size_t first, std::size_t last,
                                 const StillWanted& wanted, std::string_view shared_failure = {},
                                 core::CompileCancel* cancel = nullptr);

/// The whole compilation of a source: one variable font when it has an axis and
/// two masters that interpolate and compile, else one font per master of the
/// first `master_count`. A source with discrete axes is compiled part by part
/// (`core::discrete_subspaces`), each part as a source of its own, into a
/// `DiscreteContext`. When no master compiles the outcome is the failure
/// "la fonte n'a pas pu être compilée pour le contexte", followed by " : " and the
/// first master's compiler text when there is one. When the variable build fails
/// in the compiler and the first master fails with the same fault, no further
/// master is tried and that is the outcome. None when `wanted` stopped it; `cancel`, when
/// given (it should make `wanted` say no), ends the compiler run under way at once.
std::optional<CompileOutcome> compile_source(const core::Font& font, std::size_t master_count,
                                             const StillWanted& wanted, core::CompileCancel* cancel = nullptr);

/// The font's compilation as it is now, without waiting: compiled fonts are ready
/// at once; a source is pending, ready or failed with its slot's text.
CompileStatus poll_compile_status(const LoadedFont& font);

/// The font's compilation has no result yet.
bool compile_pending(const LoadedFont& font);

}  // namespace control
