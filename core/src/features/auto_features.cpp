/*
 * Derives OpenType feature code from glyph names alone. The exported names that the syntax can
 * carry are split at their single dot, and Inputs indexes them by suffix. Each producer reads the
 * same Inputs and appends feature blocks or class lines to one Parts. generate_auto_features then
 * writes the language systems, the classes and the blocks, and joins them into one text. Blocks
 * follow the order of the producer calls, except where a producer inserts elsewhere, as
 * composition puts ccmp first.
 */
#include "features/auto_features.h"

#include <algorithm>

#include "features/fea_text.h"
#include "features/producers.h"

namespace core {

NameSet exported_names(const Font& font) {
    NameSet names;
    // The set keeps each name once even if several glyphs share it.
    for (const Glyph& glyph : font.glyphs)
        if (glyph.exported && fea_glyph_name_ok(glyph.name)) names.insert(glyph.name);
    return names;
}

std::vector<SuffixedName> suffixed_names(const NameSet& names) {
    std::vector<SuffixedName> out;
    for (const std::string& name : names) {
        const std::size_t dot = name.find('.');
        // No dot, a leading dot (".notdef") or a trailing dot ("a.") means the name is not
        // suffixed. "a.sc" becomes name "a.sc", base "a" and suffix "sc".
        if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) continue;
        // A second dot, as in "a.sc.ss01", also excludes the name.
        if (name.find('.', dot + 1) != std::string::npos) continue;
        out.push_back({name, name.substr(0, dot), name.substr(dot + 1)});
    }
    return out;
}

std::vector<NamePair> collect_suffix_pairs(const std::vector<SuffixedName>& names, std::string_view suffix,
                                           const NameSet& exported) {
    std::vector<NamePair> pairs;
    for (const SuffixedName& s : names)
        if (s.suffix == suffix && exported.contains(s.base)) pairs.emplace_back(s.base, s.name);
    // Sorted by base, then by full name, so pairs that share a base are adjacent.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

std::vector<std::string> substitution_lines(const std::vector<NamePair>& pairs) {
    std::vector<std::string> lines;
    lines.reserve(pairs.size());
    for (const auto& [base, name] : pairs) lines.push_back("    sub " + base + " by " + name + ";");
    return lines;
}

namespace auto_fea {

Inputs::Inputs(const Font& font_, const NameSet& exported_, const std::vector<SuffixedName>& suffixed_,
               std::string_view context_)
    : font(font_), exported(exported_), suffixed(suffixed_), context(context_) {
    // Inputs keeps its own copy of the exported names for is_exported. It also keeps pointers into
    // `suffixed`, so that vector must outlive the Inputs and stay unchanged, as it does in
    // generate_auto_features.
    m_exported.reserve(exported.size());
    for (const std::string& name : exported) m_exported.insert(name);
    for (const SuffixedName& s : suffixed) m_by_suffix[s.suffix].push_back(&s);
}

std::vector<NamePair> Inputs::pairs(std::string_view suffix) const {
    std::vector<NamePair> out;
    const auto it = m_by_suffix.find(suffix);
    if (it == m_by_suffix.end()) return out;
    for (const SuffixedName* s : it->second)
        if (is_exported(s->base)) out.emplace_back(s->base, s->name);
    // Name order is not base order: "a-b.sc" sorts before "a.sc".
    std::sort(out.begin(), out.end());
    return out;
}

void Parts::add_block(std::string tag, std::vector<std::string> lines) {
    // An empty list adds no block, so no feature with an empty body is written.
    if (!lines.empty()) features.push_back({std::move(tag), std::move(lines)});
}

void keep_first_per_base(std::vector<NamePair>& pairs) {
    // After sorting, unique compares bases only and keeps the first pair of each base, the one
    // whose full name sorts lowest. (a, a.sc) and (a, a.sc2) leave (a, a.sc).
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const NamePair& a, const NamePair& b) { return a.first == b.first; }),
                pairs.end());
}

// Example: name "lc" with members {a, b} gives "@lc = [a b];". No members gives "@lc = [];".
std::string class_line(std::string_view name, const std::vector<std::string>& members) {
    std::string line = "@";
    line += name;
    line += " = [";
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) line += ' ';
        line += members[i];
    }
    line += "];";
    return line;
}

}  // namespace auto_fea

std::string generate_auto_features(const Font& font, std::string_view context) {
    using namespace auto_fea;
    const NameSet exported = exported_names(font);
    const std::vector<SuffixedName> suffixed = suffixed_names(exported);
    const Inputs in{font, exported, suffixed, context};
    Parts parts;
    add_localized_forms(in, parts);
    add_ligatures(in, parts);
    add_small_capitals(in, parts);
    add_figures(in, parts);
    add_alternates(in, parts);
    add_positional_forms(in, parts);
    add_composition(in, parts);
    add_stat_table(in, parts);
    add_script_language_systems(in, parts);
    // Scripts alone declare nothing worth compiling.
    if (parts.features.empty() && parts.class_lines.empty()) return {};

    // Language systems come first, then every class line, then each feature wrapped as "feature
    // tag {" … "} tag;". An empty line is pushed before each block, so join_lines leaves a blank
    // line there.
    std::vector<std::string> lines = language_system_lines(parts, context);
    lines.insert(lines.end(), parts.class_lines.begin(), parts.class_lines.end());
    for (const FeatureBlock& block : parts.features) {
        lines.emplace_back();
        lines.push_back("feature " + block.tag + " {");
        lines.insert(lines.end(), block.lines.begin(), block.lines.end());
        lines.push_back("} " + block.tag + ";");
    }
    return join_lines(lines);
}

}  // namespace core
