/*
 * Turns the font's collision fixes into feature code, keeping only the fixes whose glyphs all pass
 * fix_applies. Ligature fixes become one liga lookup, sorted by compare_ligature_fixes. Alternate
 * fixes are grouped by their first glyph into calt rules that swap first for first.short when one
 * of its second glyphs follows. When any ligature holds an i, the Turkic languages get their own
 * language systems and, under exclude_dflt, only the ligatures without i. A languagesystem line
 * already present in the user's code is not written again.
 */
#include "collide/collisions_block.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "collide/fixes.h"
#include "features/fea_text.h"
#include "features/feature_text.h"
#include "glyphdata/ligature_has_i.h"

namespace core {

namespace {

// In these languages i and dotless ı are two letters: no ligature may swallow an i.
constexpr std::array<std::string_view, 5> kTurkicLanguages{"TRK", "AZE", "CRT", "KAZ", "TAT"};

// Counts every underscore in both names, plus two. For example "f_f" with "i" gives 1 + 0 + 2 = 3,
// and each empty piece around an underscore counts as well.
std::size_t piece_count(const Fix& fix) {
    return static_cast<std::size_t>(std::count(fix.first.begin(), fix.first.end(), '_') +
                                    std::count(fix.second.begin(), fix.second.end(), '_')) +
           2;
}

// A missing glyph gives false, as does one that is not exported or whose name fea_glyph_name_ok
// rejects.
bool exported_glyph(const Font& font, std::string_view name) {
    const Glyph* glyph = find_glyph(font, name);
    return glyph && glyph->exported && fea_glyph_name_ok(name);
}

// Writes one rule inside a lookup, for example "        sub f i by f_i;".
std::string ligature_line(const Fix& fix) {
    return "        sub " + fix.first + " " + fix.second + " by " + ligature_name(fix.first, fix.second) + ";";
}

}  // namespace

std::string ligature_name(std::string_view first, std::string_view second) {
    std::string name(first);
    name += '_';
    name += second;
    return name;
}

// Sorts ligatures with more pieces first, so a 3-piece ligature comes before a 2-piece one. Ties
// are broken byte-wise by first and then by second.
bool compare_ligature_fixes(const Fix& a, const Fix& b) {
    const std::size_t pa = piece_count(a), pb = piece_count(b);
    if (pa != pb) return pa > pb;
    if (a.first != b.first) return a.first < b.first;
    return a.second < b.second;
}

bool fix_applies(const Font& font, const Fix& fix) {
    // A glyph that is not exported is not in the compiled font: a rule naming it
    // would stop the feature compiler.
    if (!exported_glyph(font, fix.first) || !exported_glyph(font, fix.second)) return false;
    // ligature_fix_available checks only that the glyphs exist, so the ligature glyph must also
    // pass exported_glyph here.
    if (fix.kind == FixKind::Ligature)
        return ligature_fix_available(font, fix) && exported_glyph(font, ligature_name(fix.first, fix.second));
    // Every other kind of fix needs the first glyph's ".short" alternate to be exported.
    return exported_glyph(font, fix.first + ".short");
}

std::string generate_collisions_block(const Font& font) {
    std::vector<Fix> ligatures;
    // Keyed by first glyph, so the calt rules come out in byte order of first, with each glyph's
    // seconds kept in fix order.
    std::map<std::string, std::vector<std::string>> alternates;
    for (const Fix& fix : font.fixes) {
        if (!fix_applies(font, fix)) continue;
        if (fix.kind == FixKind::Ligature)
            ligatures.push_back(fix);
        else
            alternates[fix.first].push_back(fix.second);
    }
    // When no fix applies, nothing is written at all, not even language systems.
    if (ligatures.empty() && alternates.empty()) return {};

    const std::string user = strip_collisions_block(font);
    // True when any ligature has an i in either glyph; only then are the Turkic systems and
    // sections added.
    const bool with_i = std::any_of(ligatures.begin(), ligatures.end(),
                                    [](const Fix& f) { return !ligature_fix_without_i(f); });
    std::vector<std::string> lines;
    std::vector<std::string> systems{"DFLT dflt", "latn dflt"};
    if (with_i)
        for (std::string_view language : kTurkicLanguages) systems.push_back("latn " + std::string(language));
    for (const std::string& system : systems) {
        std::string line = "languagesystem " + system + ";";
        // This is a plain substring test on the user's text, so an identical statement anywhere in
        // that text suppresses this one.
        if (user.find(line) == std::string::npos) lines.push_back(std::move(line));
    }

    if (!ligatures.empty()) {
        // The sort is stable, so fixes that compare equal keep their order from font.fixes.
        std::stable_sort(ligatures.begin(), ligatures.end(), compare_ligature_fixes);
        lines.emplace_back();
        lines.emplace_back("feature liga {");
        lines.emplace_back("    lookup liga_collisions {");
        for (const Fix& fix : ligatures) lines.push_back(ligature_line(fix));
        lines.emplace_back("    } liga_collisions;");
        if (with_i) {
            std::vector<Fix> dotless;
            std::copy_if(ligatures.begin(), ligatures.end(), std::back_inserter(dotless), ligature_fix_without_i);
            lines.emplace_back("    # i et ı sont deux lettres dans ces langues : pas de ligature avec i");
            // When every ligature has an i, the Turkic languages are listed with no lookup, so no
            // collision ligature applies to them.
            if (!dotless.empty()) {
                lines.emplace_back("    lookup liga_collisions_dotless {");
                for (const Fix& fix : dotless) lines.push_back(ligature_line(fix));
                lines.emplace_back("    } liga_collisions_dotless;");
            }
            lines.emplace_back("    script latn;");
            for (std::string_view language : kTurkicLanguages) {
                // exclude_dflt keeps these languages from inheriting liga_collisions; only the
                // dotless lookup is named for them.
                lines.push_back("    language " + std::string(language) + " exclude_dflt;");
                if (!dotless.empty()) lines.emplace_back("    lookup liga_collisions_dotless;");
            }
        }
        lines.emplace_back("} liga;");
    }

    if (!alternates.empty()) {
        lines.emplace_back();
        lines.emplace_back("feature calt {");
        for (const auto& [first, seconds] : alternates) {
            std::string line = "    sub " + first + "' [";
            // Joins the seconds into a space-separated class.
            for (std::size_t i = 0; i < seconds.size(); ++i) line += (i > 0 ? " " : "") + seconds[i];
            lines.push_back(line + "] by " + first + ".short;");
        }
        lines.emplace_back("} calt;");
    }
    return join_lines(lines);
}

}  // namespace core
