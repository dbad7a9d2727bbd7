// The Glyphs-file reader: Glyphs 2 and Glyphs 3 files and packages read into one `GlyphsDocument`.
#pragma once

#include <filesystem>

#include "glyphs/document.h"
#include "result.h"

namespace core::glyphs {

/// Reads a ".glyphs" file, or a ".glyphspackage" folder (fontinfo.plist,
/// glyphs/*.glyph, order.plist), written by Glyphs 2 or Glyphs 3. Fails with
/// "IO failure" when a file cannot be read, "Unable to parse <path>: <reason>" on
/// a syntax error, "Not a .glyphspackage directory: <path>", "Unexpected file
/// structure <what>", "No upem", "Invalid upem", "Invalid plist" (an order.plist
/// that is no list), "Invalid value: <what>", "Unrecognized name <node type>" or
/// "<what> expected to be between <a> and <b>".
Result<GlyphsDocument> read_glyphs_file(const std::filesystem::path& path);

}  // namespace core::glyphs
