// Writing feature-file text: the glyph names the syntax can carry, lines joined.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

/// True when the name can stand for a glyph in a feature file without any
/// escape: 1 to 63 characters, a letter or one of _ + * : . ^ ~ ! first, then
/// letters, digits and _ . + * : ^ ~ ! / -, and none of the words that end a
/// glyph pattern (by, from, lookup, NULL) or include a file (include). The
/// generators leave other glyphs out, so that no generated rule can stop the
/// feature compiler.
bool fea_glyph_name_ok(std::string_view name);

/// The lines joined by single line feeds, none at the end.
std::string join_lines(const std::vector<std::string>& lines);

}  // namespace core
