// Composition of the automatic block: precomposed letters from their base and marks ("ccmp").
#include <algorithm>

#include "features/producers.h"
#include "glyphdata/glyph_names.h"

namespace core::auto_fea {

namespace {

struct ComposeEntry {
    std::vector<std::string> components;
    std::uint32_t codepoint;
    std::string name;
};

struct ComposeLine {
    std::size_t words;
    std::string text;
};

}  // namespace

// For each exported glyph whose first code point has a base_letter decomposition of at least two
// names, all of them exported, this writes "sub components by glyph;". The rules go into one ccmp
// block.
void add_composition(const Inputs& in, Parts& out) {
    std::vector<ComposeEntry> entries;
    for (const Glyph& glyph : in.font.glyphs) {
        const auto cp = first_codepoint(glyph);
        if (!glyph.exported || !cp || !in.is_exported(glyph.name)) continue;
        auto names = base_letter(*cp);
        // A decomposition of fewer than two names is skipped, and so is one whose first name is
        // the glyph itself.
        if (!names || names->size() < 2 || names->front() == glyph.name) continue;
        if (!std::all_of(names->begin(), names->end(), [&](const std::string& n) { return in.is_exported(n); }))
            continue;
        entries.push_back({std::move(*names), *cp, glyph.name});
    }
    // The sort is stable and by code point, so when two glyphs share components, the lower code
    // point is met first and keeps them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ComposeEntry& a, const ComposeEntry& b) { return a.codepoint < b.codepoint; });

    // Two glyphs of one decomposition (Aring and Angstrom): the lower code point keeps it.
    std::set<std::vector<std::string>> taken;
    std::vector<ComposeLine> lines;
    for (const ComposeEntry& e : entries) {
        if (!taken.insert(e.components).second) continue;
        std::string text = "    sub";
        for (const std::string& c : e.components) text += " " + c;
        // Words counts "sub", "by" and the glyph name besides the components. Two components give
        // 5 words.
        lines.push_back({e.components.size() + 3, text + " by " + e.name + ";"});
    }
    if (lines.empty()) return;
    // Most words first, then text order. A three-component rule (6 words) comes before any
    // two-component one (5 words), whatever order the glyphs came in.
    std::sort(lines.begin(), lines.end(), [](const ComposeLine& a, const ComposeLine& b) {
        return a.words != b.words ? a.words > b.words : a.text < b.text;
    });
    FeatureBlock block{"ccmp", {}};
    for (ComposeLine& line : lines) block.lines.push_back(std::move(line.text));
    // ccmp is placed ahead of every block added so far.
    out.features.insert(out.features.begin(), std::move(block));
}

}  // namespace core::auto_fea
