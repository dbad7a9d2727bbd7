// Opening compiled fonts (TrueType, OpenType, WOFF, WOFF2): styles, unique glyph names, glyph list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "result.h"
#include "source/loaded_font.h"

namespace control {

/// Makes repeated names unique: the first keeps its name, the k-th repeat of x
/// becomes "x.{k:03}", passing over any name that is already in the list or was
/// already given, so that every result is distinct ("a", "a", "a.001" give "a",
/// "a.002", "a.001").
std::vector<std::string> unique_glyph_names(std::vector<std::string> names);

/// One name per glyph id below `glyph_count`: the font's own name when it has one
/// (`own` may be shorter or empty), else the conventional name of the lowest code
/// point of `cmap` that maps to the glyph, else "glyph00007" (".notdef" for glyph
/// 0); then made unique. `cmap` is (code point, glyph id), lowest code point first.
std::vector<std::string> compiled_glyph_names(const std::vector<std::string>& own,
                                              const std::vector<std::pair<std::uint32_t, std::uint32_t>>& cmap,
                                              std::size_t glyph_count);

/// The font under review made of these compiled-font files (extensions already
/// checked), one `CompiledFont` per path. Fails with "{path} : {reason}".
core::Result<LoadedFont> load_compiled_fonts(const std::vector<std::filesystem::path>& paths);

}  // namespace control
