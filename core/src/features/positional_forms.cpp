// Positional forms of the automatic block: isol, medi, fina, init, with contextual
// lookups for the scripts the shaper does not join by itself.
#include <algorithm>
#include <array>
#include <cctype>

#include "features/producers.h"
#include "glyphdata/glyph_category.h"

namespace core::auto_fea {

namespace {

enum class Context : std::uint8_t { Isolated, Medial, Final, Initial };

struct PositionalRow {
    std::string_view tag;
    Context context;
};

// Row order fixes the order of both the feature blocks and the calt lookups: isol, medi, fina,
// init.
constexpr std::array<PositionalRow, 4> kPositionalRows{{
    {"isol", Context::Isolated},
    {"medi", Context::Medial},
    {"fina", Context::Final},
    {"init", Context::Initial},
}};

bool joining_codepoint(std::uint32_t c) {
    // These ranges are inclusive. A glyph is left to the shaper if any of its code points falls in
    // one of them.
    return (c >= 0x0600 && c <= 0x077F) || (c >= 0x07C0 && c <= 0x07FF) || (c >= 0x08A0 && c <= 0x08FF) ||
           (c >= 0x1800 && c <= 0x18AF) || (c >= 0xFB50 && c <= 0xFEFF);
}

/// Joining scripts get their positional forms from the shaper itself.
bool left_to_shaper(const Font& font, std::string_view base) {
    // A base not found in the font is not left to the shaper, so it still gets contextual rules.
    const Glyph* glyph = find_glyph(font, base);
    return glyph && std::any_of(glyph->unicodes.begin(), glyph->unicodes.end(), joining_codepoint);
}

bool is_lowercase_glyph(const Glyph& glyph) {
    if (glyph_category(glyph) == GlyphCategory::Lower) return true;
    const std::size_t dot = glyph.name.find('.');
    // A name with no dot, or with a dot first, has no base to fall back on.
    if (dot == std::string::npos || dot == 0) return false;
    Glyph base;
    base.name = glyph.name.substr(0, dot);
    // A probe carrying only the base name is judged instead. So "a.ss01" counts as lowercase when
    // "a" does.
    return glyph_category(base) == GlyphCategory::Lower;
}

bool is_letter(const Glyph& glyph) {
    if (!glyph.exported) return false;
    const GlyphCategory c = glyph_category(glyph);
    // Only upper- and lowercase glyphs count, so `@LETTER` never holds other categories.
    return c == GlyphCategory::Upper || c == GlyphCategory::Lower || is_lowercase_glyph(glyph);
}

/// The rules of one contextual lookup; without any letter, the rules that
/// look at letters go (an empty class would stop the compiler).
std::vector<std::string> rule_lines(Context context, const std::string& src, const std::string& dst, bool letters) {
    // The "'" marks the class being replaced. The two ignore rules skip it when a letter comes
    // before (`none_before`) or after (`none_after`). For example, a final form is not used when a
    // letter follows.
    const std::string sub = "        sub " + src + "' by " + dst + ";";
    const std::string none_before = "        ignore sub @LETTER " + src + "';";
    const std::string none_after = "        ignore sub " + src + "' @LETTER;";
    switch (context) {
        case Context::Isolated:
            return letters ? std::vector{none_before, none_after, sub} : std::vector{sub};
        case Context::Medial:
            // A medial form needs letters on both sides, so with no letters no rule is left and
            // the caller drops the lookup.
            if (!letters) return {};
            return {"        sub @LETTER " + src + "' @LETTER by " + dst + ";"};
        case Context::Final:
            return letters ? std::vector{none_after, sub} : std::vector{sub};
        case Context::Initial:
            return letters ? std::vector{none_before, sub} : std::vector{sub};
    }
    return {};
}

std::string upper(std::string_view tag) {
    std::string out(tag);
    // Cast to unsigned char because std::toupper takes a negative char value only as EOF. For
    // example, "fina" becomes "FINA", which makes "@FINA_SRC".
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

void add_positional_forms(const Inputs& in, Parts& out) {
    std::array<std::vector<NamePair>, kPositionalRows.size()> pairs;
    for (std::size_t i = 0; i < kPositionalRows.size(); ++i) pairs[i] = in.pairs(kPositionalRows[i].tag);
    // With no pair in any row nothing is added, not even `@LETTER`.
    if (std::all_of(pairs.begin(), pairs.end(), [](const auto& p) { return p.empty(); })) return;

    std::vector<std::string> letters;
    for (const Glyph& glyph : in.font.glyphs)
        if (is_letter(glyph) && in.is_exported(glyph.name)) letters.push_back(glyph.name);
    // `@LETTER` is emitted whenever some row has pairs, even when `letters` is empty.
    out.class_lines.push_back(class_line("LETTER", letters));

    std::vector<std::string> calt;
    for (std::size_t i = 0; i < kPositionalRows.size(); ++i) {
        const PositionalRow& row = kPositionalRows[i];
        if (pairs[i].empty()) continue;
        // The plain block gets every pair, joining scripts included. Only the calt lookups leave
        // those out.
        out.add_block(std::string(row.tag), substitution_lines(pairs[i]));
        std::vector<std::string> sources;
        std::vector<std::string> targets;
        for (const auto& [base, name] : pairs[i]) {
            if (left_to_shaper(in.font, base)) continue;
            sources.push_back(base);
            targets.push_back(name);
        }
        // A row whose bases are all joining adds neither classes nor a lookup.
        if (sources.empty()) continue;
        const std::string src = upper(row.tag).append("_SRC");
        const std::string dst = upper(row.tag).append("_DST");
        std::vector<std::string> rules = rule_lines(row.context, std::string("@").append(src),
                                                    std::string("@").append(dst), !letters.empty());
        if (rules.empty()) continue;
        // The classes are added only once rules exist, so a medial row with no letters leaves no
        // unused class.
        out.class_lines.push_back(class_line(src, sources));
        out.class_lines.push_back(class_line(dst, targets));
        calt.push_back("    lookup calt_" + std::string(row.tag) + " {");
        calt.insert(calt.end(), rules.begin(), rules.end());
        calt.push_back("    } calt_" + std::string(row.tag) + ";");
    }
    // `add_block` drops calt when no lookup was built.
    out.add_block("calt", std::move(calt));
}

}  // namespace core::auto_fea
