// Opening fonts: one source, or one or more compiled fonts, into the font under review.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/font.h"
#include "result.h"
#include "source/loaded_font.h"

namespace control {


/// When a source's background compilation starts: never (its slot holds the empty failure
/// at once), as it is read, or when the caller asks for it (`start_waiting_compile`), its slot
/// pending meanwhile.
enum class CompileStart : unsigned char { Never, Now, WhenAsked };

/// "ufo", "glyphs", "glyphspackage", "vellumar", "quillvane", "designspace".
bool is_source_extension(std::string_view extension);

/// "ttf", "otf", "woff", "woff2".
bool is_compiled_font_extension(std::string_view extension);

/// Opens one source, or one or more compiled fonts (one style per named instance,
/// or per file), with its styles, glyph items and file stamps. With `compile` a
/// source starts its background compilation; without it, its slot holds the
/// empty failure at once. Fails with "aucun fichier", "une seule source à la fois
/// (.vellumar, .glyphs, .ufo, .designspace)", "{path} : format non reconnu",
/// "{path} : {reason}" for a compiled font that cannot be read, decoded or
/// loaded, or a source reader's own text. Nothing is left behind on failure.
core::Result<LoadedFont> load_font(const std::vector<std::filesystem::path>& paths, bool compile);

/// `load_font` with the compilation of a source started as `start` says.
core::Result<LoadedFont> load_font(const std::vector<std::filesystem::path>& paths, CompileStart start);

/// `load_font` with the file stamps the caller took of the paths before the read, in their
/// place: a change landing during the read leaves newer times on disk than these, as with the
/// stamps `load_font` takes, and the files are not walked once more. Stamps of another count
/// than the paths are taken anew.
core::Result<LoadedFont> load_font_stamped(const std::vector<std::filesystem::path>& paths, CompileStart start,
                                           std::vector<std::optional<std::filesystem::file_time_type>> stamps);

/// Starts the background compilation that a font read with `CompileStart::WhenAsked` still
/// waits for; nothing for any other font, or once started.
void start_waiting_compile(LoadedFont& font);

/// For tests: called by `load_font`, on the thread that reads, once a source's files have been
/// read, before the font is built from them (none when empty). Set while no font is read.
void set_after_source_read_hook(std::function<void()> hook);

/// `load_font` with the background compilation requested.
core::Result<LoadedFont> load_font_compiled(const std::vector<std::filesystem::path>& paths);

/// A master's location as a style shows it: one (tag, value) per axis in axis
/// order, the master's own user value or else the axis default.
std::vector<core::AxisSetting> master_user_location(const core::Font& font, const core::Master& master);

/// One style per master, in master order, with the master's metrics.
std::vector<FontStyle> master_styles(const core::Font& font);

/// Adds paths to the process-wide list of paths waiting to be opened; callable
/// from any thread.
void queue_open_paths(std::vector<std::filesystem::path> paths);

/// Takes every path waiting to be opened, leaving the list empty.
std::vector<std::filesystem::path> take_pending_open_paths();

}  // namespace control
