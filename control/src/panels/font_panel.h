// The font panel: the open font's name, files, size, units per em and shaping context, above
// the list of its styles.
#pragma once

#include <string>

#include "base/lang.h"
#include "base/review_mode.h"
#include "source/compile_slot.h"
#include "source/loaded_font.h"
#include "ui/palette.h"

namespace control {

/// Draws the panel, ending with the "Styles" heading that the style rows follow.
void font_panel(const ThemePalette& palette, const LoadedFont& font, Lang lang, ReviewMode mode);

/// "{glyphs} glyphes · UPM {upm}", the count always with the plural noun.
std::string font_size_line(Lang lang, std::size_t glyphs, double upm);
/// What proofing words are shaped with, by the compilation's state.
std::string shaping_context_line(Lang lang, const CompileStatus& status);

}  // namespace control
