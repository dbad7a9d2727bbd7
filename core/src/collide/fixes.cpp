/*
 * Tests that decide whether a ligature fix can be written and whether it stays on in Turkic
 * languages.
 */
#include "collide/fixes.h"

#include "glyphdata/ligature_has_i.h"

namespace core {

bool ligature_fix_available(const Font& font, const Fix& fix) {
    if (fix.kind != FixKind::Ligature) return false;
    if (!find_glyph_index(font, fix.first) || !find_glyph_index(font, fix.second)) return false;
    return find_glyph_index(font, fix.first + "_" + fix.second).has_value();
}

// Both glyphs must be free of i for the ligature to remain in Turkic languages.
bool ligature_fix_without_i(const Fix& fix) { return !ligature_has_i(fix.first) && !ligature_has_i(fix.second); }

}  // namespace core
