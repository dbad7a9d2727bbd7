/*
 * Splits a ligature name at each "_" and reports whether any piece is the letter i or one of its
 * suffixed forms.
 */
#include "glyphdata/ligature_has_i.h"

namespace core {

bool ligature_has_i(std::string_view name) {
    while (true) {
        const auto cut = name.find('_');
        const std::string_view piece = name.substr(0, cut);
        // For "f_i.alt", the piece "f" fails this test, and after cutting at the "_" the piece
        // "i.alt" matches.
        if (piece == "i" || (piece.size() >= 2 && piece.starts_with("i."))) return true;
        if (cut == std::string_view::npos) return false;
        name.remove_prefix(cut + 1);
    }
}

}  // namespace core
