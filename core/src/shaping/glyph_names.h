// Glyph names of a compiled font, from post, else the CFF charset, else made up from glyph ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cff/sfnt_reader.h"

namespace core {

/// One name per glyph id below `num_glyphs`. The first source that applies gives
/// them: post 1.0 (at least 32 bytes) or 2.0 (at least 34 bytes, a non-zero glyph
/// count), else a readable CFF charset, else "gid7" for glyph 7 and so on. A name
/// is cut to 63 bytes; one that is then empty or not UTF-8 takes the "gid" form;
/// a glyph id that the source does not reach gets "".
std::vector<std::string> glyph_names(const FontTables& tables, std::uint32_t num_glyphs);

/// The names the font itself gives, made usable as `glyph_names` makes them; none
/// when neither post nor a CFF charset names the glyphs (every name would be made up).
std::optional<std::vector<std::string>> font_glyph_names(const FontTables& tables, std::uint32_t num_glyphs);

}  // namespace core
