// The feature tokens of a Glyphs file: glyph predicates "$[…]" over a small font's
// glyphs, and number values "$name" and "${expression}" of one master.
#include <string>
#include <vector>

#include "features/feature_tokens.h"
#include "fuzz_support.h"

namespace {

// Built once; mixes glyphs whose optional fields are all empty with fully filled ones, and
// includes ligature, mark and digit entries.
const std::vector<core::TokenGlyph>& glyphs() {
    static const std::vector<core::TokenGlyph> list = {
        {".notdef", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"a", "Letter", "Lowercase", "a", "a", "0061"},
        {"a.sc", "Letter", "Smallcaps", "a", "a", std::nullopt},
        {"b", "Letter", "Lowercase", "b", "o", "0062"},
        {"f_i", "Letter", "Ligature", "f", "i", std::nullopt},
        {"acutecomb", "Mark", "Nonspacing", std::nullopt, std::nullopt, "0301"},
        {"one", "Number", "Decimal Digit", "one", "one", "0031"},
        {"alef-ar", "Letter", std::nullopt, "alef", std::nullopt, "0627"},
        // A long name, on which a backtracking pattern engine would take minutes.
        {std::string(40, 'b'), "Letter", "Lowercase", "b", "b", std::nullopt},
    };
    return list;
}

const core::NumberValues& numbers() {
    // A positive, a negative fractional, a zero and a value beyond the 32-bit range.
    static const core::NumberValues values = {{"gap", "20"}, {"wide", "-130.5"}, {"tight", "0"}, {"big", "9000000000"}};
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view code = fuzz::as_text(data, size);
    // Only if predicate expansion succeeds is its result checked and then passed through number
    // expansion, whose result is ignored.
    const core::Result<std::string> selected = core::expand_glyph_predicates(code, glyphs());
    if (selected) {
        fuzz::check(code.find("$[") != std::string_view::npos || *selected == code,
                    "code without a predicate came back changed");
        (void)core::expand_number_tokens(*selected, numbers());
    }
    // Number expansion alone on the raw input; text without any '$' must come back unchanged, and
    // a refusal is not checked.
    const core::Result<std::string> numbered = core::expand_number_tokens(code, numbers());
    if (numbered) {
        fuzz::check(code.find('$') != std::string_view::npos || *numbered == code,
                    "code without a token came back changed");
    }
    return 0;
}
