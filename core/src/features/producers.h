// The producers of the automatic feature block and the accumulators they share (internal).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "features/auto_features.h"
#include "model/font.h"

namespace core::auto_fea {

/// What every producer reads: the font and the name views built once, with
/// their indexes (the producers ask for dozens of suffixes and many names).
struct Inputs {
    const Font& font;
    const NameSet& exported;
    const std::vector<SuffixedName>& suffixed;
    std::string_view context;

    Inputs(const Font& font, const NameSet& exported, const std::vector<SuffixedName>& suffixed,
           std::string_view context);

    bool is_exported(std::string_view name) const { return m_exported.contains(name); }
    /// `collect_suffix_pairs` for this suffix.
    std::vector<NamePair> pairs(std::string_view suffix) const;

private:
    std::unordered_set<std::string_view> m_exported;
    std::unordered_map<std::string_view, std::vector<const SuffixedName*>> m_by_suffix;
};

/// What the producers add to, in the order they run.
struct Parts {
    std::vector<FeatureBlock> features;
    std::vector<std::string> class_lines;
    std::set<std::string> language_systems;  ///< "script language", byte-wise

    /// Appends a block unless it has no line: no feature is ever empty.
    void add_block(std::string tag, std::vector<std::string> lines);
};

/// Sorts by base then name and keeps one pair per base, the first: a feature
/// that replaced one glyph twice would not compile.
void keep_first_per_base(std::vector<NamePair>& pairs);

/// "@{name} = [{members joined by spaces}];".
std::string class_line(std::string_view name, const std::vector<std::string>& members);

/// The glyph's first code point, or none.
inline std::optional<std::uint32_t> first_codepoint(const Glyph& glyph) {
    if (glyph.unicodes.empty()) return std::nullopt;
    return glyph.unicodes.front();
}

void add_localized_forms(const Inputs& in, Parts& out);
void add_ligatures(const Inputs& in, Parts& out);
void add_small_capitals(const Inputs& in, Parts& out);
void add_figures(const Inputs& in, Parts& out);
void add_alternates(const Inputs& in, Parts& out);
void add_positional_forms(const Inputs& in, Parts& out);
/// The "ccmp" block goes in front of every block added so far.
void add_composition(const Inputs& in, Parts& out);
void add_stat_table(const Inputs& in, Parts& out);
void add_script_language_systems(const Inputs& in, Parts& out);

/// The "languagesystem …;" lines: DFLT dflt, latn dflt, then the set's entries,
/// each left out when the context already holds its exact text.
std::vector<std::string> language_system_lines(const Parts& parts, std::string_view context);

}  // namespace core::auto_fea
