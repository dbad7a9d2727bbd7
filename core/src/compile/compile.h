// Compiling a font source into a binary font with the outside compiler (fontmake).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compile/compatibility.h"
#include "compile/compile_cancel.h"
#include "model/font.h"
#include "result.h"

namespace core {

/// The bytes of a complete OpenType font file.
using FontBytes = std::vector<std::uint8_t>;

/// The whole font as one variable font when it has an axis and two masters or
/// more (after the interpolation check), else its first master alone. Fails
/// with "{n} glyphe(s) non interpolable(s) : …", or as `run_compiler` fails.
Result<FontBytes> compile_font(const Font& font, CompileCancel* cancel = nullptr);

/// Compiles the font as it is: writes it into a private build folder, runs the
/// compiler there and removes the folder again, also on failure. Fails with
/// "la fonte ne contient aucun glyphe à exporter", the writers' texts, the
/// compiler's own error text, or "le compilateur s'est arrêté sur une erreur
/// interne" when it stopped without saying why. With `cancel`, its `cancel()` ends the
/// compilation at once, wherever it is, with `k_compile_cancelled`: the compiler killed, the
/// folder removed, nothing kept in the build cache.
Result<FontBytes> run_compiler(const Font& font, CompileCancel* cancel = nullptr);

/// A copy reduced to one master: its rules applied at that master's location,
/// no axes, no instances, only that master's layers. An unknown id keeps the
/// first master. The font passed in is not changed.
Font single_master_font(const Font& font, std::string_view master_id);

/// Whether the font is already what `single_master_font` makes of it for that master: its
/// one master, of that id and at no location, no axis, instance or rule, and no layer of
/// another key.
bool is_single_master_font(const Font& font, std::string_view master_id);

/// `run_compiler` of `single_master_font`; a font that already is one is compiled as it
/// is, not copied.
Result<FontBytes> compile_master(const Font& font, std::string_view master_id, CompileCancel* cancel = nullptr);

/// Whether two of the compiler's failure texts tell the same fault, whatever it
/// was compiling (a designspace or one master's UFO) and in which build folder:
/// their reasons after the compiler's phase ("… failed: ") are alike once every
/// path into a build folder is cut to its file's name.
bool same_compiler_fault(std::string_view a, std::string_view b);

/// The failure text of the interpolation check for these glyphs (at least one).
std::string uninterpolable_message(const std::vector<IncompatibleGlyph>& glyphs);

/// The line that says a source's variable build gave way to one build per
/// master, and why ("…" : the reason, such as the glyphs that do not interpolate).
std::string variable_fallback_line(std::string_view reason);

/// Writes `variable_fallback_line` on the standard error stream: once per
/// compilation that gives up its variable build.
void report_variable_fallback(std::string_view reason);

/// Ends every compiler process still running, with every process it started,
/// and removes its build folder. Runs by itself at normal exit once a compiler
/// has started.
void stop_running_compilers();

/// What normal exit does, for a program about to end otherwise (by a signal): every
/// compiler asked to end, and killed after a short grace; no compiler started afterwards;
/// every build folder, even one still being written, moved aside and handed to a removal
/// process that the program does not wait for.
void stop_compilers_for_exit();

/// The window has closed and the program has begun to end: no compiler or build folder is
/// made any more, and every compiler running is asked to end (SIGTERM), without waiting.
/// `stop_compilers_for_exit` (normal exit runs it) kills what still runs after a short
/// grace and leaves the build folders to a removal process of their own.
void begin_compiler_shutdown();

}  // namespace core
