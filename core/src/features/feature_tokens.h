// The tokens of Glyphs feature code: glyph predicates "$[…]" and number
// values "${…}" and "$name", expanded as the Glyphs build expands them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace core {

/// What a glyph predicate can ask of a glyph; an absent value is the file's
/// "nothing" (it equals no text and reads as "None").
struct TokenGlyph {
    std::string name;
    std::optional<std::string> category;
    std::optional<std::string> sub_category;
    std::optional<std::string> left_group;   ///< leftKerningGroup
    std::optional<std::string> right_group;  ///< rightKerningGroup
    std::optional<std::string> unicode;      ///< the first code point, in the file's hexadecimal form
};

/// Replaces every glyph predicate "$[…]" by the names of the glyphs it
/// selects, in glyph order, separated by spaces: `name`, `category`,
/// `subCategory`, `leftKerningGroup`, `rightKerningGroup` and `unicode`
/// compared with ==, !=, >=, <=, beginswith, endswith, contains, like or
/// matches, with "not", "and" and "or". Fails, saying why and naming the
/// token, on a predicate it cannot read (the Glyphs build stops on it too), a
/// number past the range of a 64-bit integer or a "matches" pattern nested too
/// deep or refused by the pattern engine. Takes a time and a stack that no
/// length of "and"/"or" chain or of text can run away with.
Result<std::string> expand_glyph_predicates(std::string_view code, const std::vector<TokenGlyph>& glyphs);

/// Number value names to one master's values, as the file writes them.
using NumberValues = std::map<std::string, std::string, std::less<>>;

/// Replaces "${expression}" (number names, numbers, + - * / ( ) and spaces) by
/// its value cut to an integer, and "$name" by the value as written. Code
/// without "$" comes back unchanged. Fails, naming the token, on every "$" it
/// leaves unexpanded (an unknown name, an expression that does not compute, a
/// "$" that begins no token), as the Glyphs build does; and, saying why, on a
/// value past the range of a 64-bit integer or an expression nested deeper
/// than 200 levels.
Result<std::string> expand_number_tokens(std::string_view code, const NumberValues& numbers);

}  // namespace core
