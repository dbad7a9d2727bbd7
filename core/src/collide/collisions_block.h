// The collisions block: feature code that forms the ligatures and picks the shortened
// alternates the font's collision fixes ask for.
#pragma once

#include <string>
#include <string_view>

#include "model/font.h"

namespace core {

/// `first` + "_" + `second`.
std::string ligature_name(std::string_view first, std::string_view second);

/// Order of the ligature rules: more pieces (names cut at every "_", empty
/// pieces counted) first, then `first`, then `second`, byte-wise.
bool compare_ligature_fixes(const Fix& a, const Fix& b);

/// True when every glyph the fix names (both glyphs and the ligature or the
/// ".short" alternate) exists, is exported and can be written in feature code.
bool fix_applies(const Font& font, const Fix& fix);

/// A `liga` feature for the ligature fixes that apply (Turkic languages kept
/// from ligatures with i) and a `calt` feature for the alternate fixes, after
/// the language systems the font's code lacks; lines joined by line feeds,
/// none at the end. Empty when no fix applies.
std::string generate_collisions_block(const Font& font);

}  // namespace core
