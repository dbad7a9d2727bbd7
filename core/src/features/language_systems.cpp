// Language systems of the automatic block and the localized forms ("i.loclTRK").
#include <algorithm>
#include <array>
#include <map>

#include "features/producers.h"

namespace core::auto_fea {

namespace {

// The bounds are inclusive. Several rows may name one script, and one range may appear under two
// scripts.
struct ScriptRange {
    std::uint32_t first;
    std::uint32_t last;
    std::string_view script;
};

// Latin has no row: it is always declared. Devanagari, Bengali and Tamil are
// declared under both their old and their new shaping tags.
constexpr std::array<ScriptRange, 34> kScriptRanges{{
    {0x0370, 0x03FF, "grek"}, {0x1F00, 0x1FFF, "grek"}, {0x0400, 0x052F, "cyrl"}, {0x0590, 0x05FF, "hebr"},
    {0xFB1D, 0xFB4F, "hebr"}, {0x0600, 0x06FF, "arab"}, {0x0750, 0x077F, "arab"}, {0xFB50, 0xFDFF, "arab"},
    {0xFE70, 0xFEFF, "arab"}, {0x3040, 0x30FF, "kana"}, {0x3400, 0x4DBF, "hani"}, {0x4E00, 0x9FFF, "hani"},
    {0x1100, 0x11FF, "hang"}, {0xAC00, 0xD7AF, "hang"}, {0x0530, 0x058F, "armn"}, {0xFB13, 0xFB17, "armn"},
    {0x10A0, 0x10FF, "geor"}, {0x1C90, 0x1CBF, "geor"}, {0x2D00, 0x2D2F, "geor"}, {0x0E00, 0x0E7F, "thai"},
    {0x0E80, 0x0EFF, "lao"},  {0x0900, 0x097F, "dev2"}, {0x0900, 0x097F, "deva"}, {0xA8E0, 0xA8FF, "dev2"},
    {0x0980, 0x09FF, "bng2"}, {0x0980, 0x09FF, "beng"}, {0x0B80, 0x0BFF, "tml2"}, {0x0B80, 0x0BFF, "taml"},
    {0x13A0, 0x13FF, "cher"}, {0xAB70, 0xABBF, "cher"}, {0x2D30, 0x2D7F, "tfng"}, {0x1200, 0x139F, "ethi"},
    {0x2D80, 0x2DDF, "ethi"}, {0xAB00, 0xAB2F, "ethi"},
}};

// Accepts exactly "locl" followed by three ASCII capitals. "loclTRK" passes, while "loclTR" and
// "locltrk" fail.
bool language_tag(std::string_view suffix) {
    if (suffix.size() != 7 || !suffix.starts_with("locl")) return false;
    for (char c : suffix.substr(4))
        if (c < 'A' || c > 'Z') return false;
    return true;
}

}  // namespace

// A std::map orders the language blocks by the byte order of their tag. Within a tag, the pairs
// keep the order of `in.suffixed`.
void add_localized_forms(const Inputs& in, Parts& out) {
    std::map<std::string, std::vector<NamePair>> by_language;
    for (const SuffixedName& s : in.suffixed) {
        // A form whose base is not exported yields no substitution and declares no language.
        if (!language_tag(s.suffix) || !in.is_exported(s.base)) continue;
        const std::string tag = s.suffix.substr(4);
        by_language[tag].emplace_back(s.base, s.name);
        // Each accepted tag also registers "latn TAG" for the `languagesystem` lines.
        out.language_systems.insert("latn " + tag);
    }
    // When nothing qualifies, neither a block nor a "script latn;" line is produced.
    if (by_language.empty()) return;
    // Every localized form is declared under Latin, whatever its base's script.
    std::vector<std::string> lines{"    script latn;"};
    for (const auto& [tag, pairs] : by_language) {
        lines.push_back("    language " + tag + ";");
        for (const auto& [base, name] : pairs) lines.push_back("        sub " + base + " by " + name + ";");
    }
    out.add_block("locl", std::move(lines));
}

void add_script_language_systems(const Inputs& in, Parts& out) {
    // One exported glyph with any code point in a row's range is enough. The `break` stops the
    // glyph scan for that row. The set absorbs repeats from rows of the same script and sorts
    // them, so row order does not affect output.
    for (const ScriptRange& row : kScriptRanges) {
        for (const Glyph& glyph : in.font.glyphs) {
            if (!glyph.exported) continue;
            const bool inside = std::any_of(glyph.unicodes.begin(), glyph.unicodes.end(),
                                            [&](std::uint32_t c) { return c >= row.first && c <= row.last; });
            if (inside) {
                out.language_systems.insert(std::string(row.script) + " dflt");
                break;
            }
        }
    }
}

// The output order is DFLT dflt, latn dflt, then the set's entries in byte order.
std::vector<std::string> language_system_lines(const Parts& parts, std::string_view context) {
    std::vector<std::string> lines;
    auto add = [&](std::string_view system) {
        std::string line = "languagesystem " + std::string(system) + ";";
        // A line is kept only when the context lacks its exact text. "languagesystem latn dflt;"
        // in the context drops that line, but the same statement with two spaces does not.
        if (context.find(line) == std::string_view::npos) lines.push_back(std::move(line));
    };
    add("DFLT dflt");
    add("latn dflt");
    for (const std::string& system : parts.language_systems) add(system);
    return lines;
}

}  // namespace core::auto_fea
