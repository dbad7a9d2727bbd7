// The automatic feature block: OpenType feature code derived from glyph names alone.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/font.h"

namespace core {

/// A glyph name with exactly one dot, characters on both sides: "a.sc" is
/// base "a", suffix "sc".
struct SuffixedName {
    std::string name;
    std::string base;
    std::string suffix;

    bool operator==(const SuffixedName&) const = default;
};

/// One feature of the generated block; its lines come indented.
struct FeatureBlock {
    std::string tag;
    std::vector<std::string> lines;

    bool operator==(const FeatureBlock&) const = default;
};

/// Glyph names in byte-wise order, searchable by string_view.
using NameSet = std::set<std::string, std::less<>>;

/// (base, full name), as the substitutions read them.
using NamePair = std::pair<std::string, std::string>;

/// The names of the exported glyphs, each once, in byte-wise order. Names that
/// a feature file cannot carry (see `fea_glyph_name_ok`) are left out.
NameSet exported_names(const Font& font);

/// The suffixed names among `names`, in the set's order.
std::vector<SuffixedName> suffixed_names(const NameSet& names);

/// (base, name) of every suffixed name whose suffix is exactly `suffix` and
/// whose base is exported, sorted by base then name.
std::vector<NamePair> collect_suffix_pairs(const std::vector<SuffixedName>& names, std::string_view suffix,
                                           const NameSet& exported);

/// One "    sub base by name;" line per pair, in order.
std::vector<std::string> substitution_lines(const std::vector<NamePair>& pairs);

/// The whole generated block, lines joined by line feeds with none at the end;
/// empty when the glyph names give nothing. `context` is the collisions block,
/// a line feed and the user's code: language systems it already declares and a
/// STAT table it already holds are not written again. Pure; never fails.
std::string generate_auto_features(const Font& font, std::string_view context);

}  // namespace core
