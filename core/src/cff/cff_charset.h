// Glyph names from the charset of a CFF (version 1) table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cff/big_endian.h"

namespace core {

/// The names of the glyphs of the first font of a CFF table, by glyph id, as the
/// charset gives them: at most one per glyph of its CharStrings (fewer when the
/// charset stops early), a SID without a string giving "". Nothing when the table's
/// header, indexes or top dictionary cannot be read, or when the font is CID-keyed
/// (its charset holds CIDs, not names).
std::optional<std::vector<std::string>> cff_glyph_names(Bytes cff);

}  // namespace core
