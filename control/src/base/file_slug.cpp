/*
 * Turns a font family name into a lower-case ASCII slug for file names. The name is cut at every
 * character that is neither a letter nor a number, `core::ascii_slug` reduces each run and the
 * runs are joined with hyphens. Then anything outside a–z and 0–9 collapses into single hyphens,
 * and an empty result becomes "fonte".
 */
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "base/data_dir.h"
#include "model/names.h"

namespace control {

namespace {

bool is_letter_or_digit(UChar32 c) {
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

std::string file_slug(std::string_view family) {
    // Each run of letters and digits is reduced on its own, so that what separated two
    // runs still separates them after the reduction.
    std::string joined;
    std::size_t piece_start = 0;
    const auto size = static_cast<std::int32_t>(family.size());
    for (std::int32_t i = 0; i < size;) {
        const std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(family.data(), i, size, c);
        // U8_NEXT sets c negative for an ill-formed byte sequence, so invalid bytes end a run just
        // as punctuation does.
        if (c >= 0 && is_letter_or_digit(c)) continue;
        joined += core::ascii_slug(family.substr(piece_start, std::size_t(at) - piece_start));
        joined += '-';
        piece_start = std::size_t(i);
    }
    joined += core::ascii_slug(family.substr(piece_start));

    std::string slug;
    for (const char ch : joined) {
        // For example, a joined "A_b--" gives "a-b": the capital is lowered, "_" becomes one
        // hyphen, the second hyphen in a row is dropped, and trailing hyphens are removed below.
        if (ch >= 'A' && ch <= 'Z') slug += char(ch - 'A' + 'a');
        else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) slug += ch;
        else if (!slug.empty() && slug.back() != '-') slug += '-';
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug.empty() ? "fonte" : slug;
}

}  // namespace control
