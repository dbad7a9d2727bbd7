// Ligatures of the automatic block: glyphs named after their components joined by "_".
#include <algorithm>
#include <array>

#include "features/producers.h"

namespace core::auto_fea {

namespace {

struct LigatureEntry {
    std::vector<std::string> components;
    std::string name;
};

struct LigatureRow {
    std::string_view tag;
    std::string_view suffix;  ///< empty: the name holds no dot at all
};

constexpr std::array<LigatureRow, 3> kLigatureRows{{{"liga", ""}, {"dlig", "dlig"}, {"hlig", "hlig"}}};

/// The base of a name in the row, or none: the whole dotless name for "liga",
/// else the part before the first dot when all that follows is the suffix.
std::optional<std::string_view> row_base(std::string_view name, std::string_view suffix) {
    const std::size_t dot = name.find('.');
    if (suffix.empty()) return dot == std::string_view::npos ? std::optional(name) : std::nullopt;
    if (dot == std::string_view::npos || name.substr(dot + 1) != suffix) return std::nullopt;
    return name.substr(0, dot);
}

/// The pieces of the base cut at every "_", when each is an exported glyph.
std::optional<std::vector<std::string>> components_of(const Inputs& in, std::string_view base) {
    std::vector<std::string> pieces;
    while (true) {
        const std::size_t cut = base.find('_');
        const std::string_view piece = base.substr(0, cut);
        if (piece.empty() || !in.is_exported(piece)) return std::nullopt;
        pieces.emplace_back(piece);
        if (cut == std::string_view::npos) return pieces;
        base.remove_prefix(cut + 1);
    }
}

}  // namespace

void add_ligatures(const Inputs& in, Parts& out) {
    // The collisions block substitutes these ligatures itself.
    NameSet fix_ligatures;
    for (const Fix& fix : in.font.fixes)
        if (fix.kind == FixKind::Ligature) fix_ligatures.insert(fix.first + "_" + fix.second);

    for (const LigatureRow& row : kLigatureRows) {
        std::vector<LigatureEntry> entries;
        for (const std::string& name : in.exported) {
            const auto base = row_base(name, row.suffix);
            if (!base || base->find('_') == std::string_view::npos || fix_ligatures.contains(name)) continue;
            if (auto components = components_of(in, *base)) entries.push_back({std::move(*components), name});
        }
        std::stable_sort(entries.begin(), entries.end(), [](const LigatureEntry& a, const LigatureEntry& b) {
            if (a.components.size() != b.components.size()) return a.components.size() > b.components.size();
            return a.name < b.name;
        });
        std::vector<std::string> lines;
        for (const LigatureEntry& e : entries) {
            std::string line = "    sub";
            for (const std::string& c : e.components) line += " " + c;
            lines.push_back(line + " by " + e.name + ";");
        }
        out.add_block(std::string(row.tag), std::move(lines));
    }
}

}  // namespace core::auto_fea
