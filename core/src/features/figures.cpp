// Figures of the automatic block: superiors and inferiors, fractions, figure styles, ordinals.
#include <array>

#include "features/producers.h"

namespace core::auto_fea {

namespace {

constexpr std::array<std::string_view, 10> kFigures{"zero", "one",  "two",   "three", "four",
                                                    "five", "six",  "seven", "eight", "nine"};

/// "{figure}.{suffix}" for each figure whose form is exported, in figure order.
std::vector<std::string> forms_of(const Inputs& in, const std::vector<std::string>& figures, std::string_view suffix) {
    std::vector<std::string> forms;
    for (const std::string& f : figures) {
        std::string form = f + "." + std::string(suffix);
        if (in.is_exported(form)) forms.push_back(std::move(form));
    }
    return forms;
}

void add_fractions(const Inputs& in, Parts& out, const std::vector<std::string>& figures) {
    const std::vector<std::string> numerators = forms_of(in, figures, "numr");
    const std::vector<std::string> denominators = forms_of(in, figures, "dnom");
    // Fractions need a numerator and a denominator form for every exported figure. If any form is
    // missing, none of the three classes is written, because they must line up one to one. For
    // example, with zero to nine exported but nine.dnom missing, there are 10 figures against 9
    // denominators, so nothing is added.
    if (figures.empty() || numerators.size() != figures.size() || denominators.size() != figures.size()) return;
    out.class_lines.push_back(class_line("FIG", figures));
    out.class_lines.push_back(class_line("FIG_NUMR", numerators));
    out.class_lines.push_back(class_line("FIG_DNOM", denominators));
    // "fraction" is preferred over "slash" as the separator. With neither exported, the three
    // classes stay but no frac lines are written.
    const std::string separator = in.is_exported("fraction") ? "fraction" : in.is_exported("slash") ? "slash" : "";
    if (separator.empty()) return;
    std::vector<std::string> lines;
    // When both glyphs exist, slash is first turned into fraction, so the rules after it match the
    // fraction glyph alone.
    if (separator == "fraction" && in.is_exported("slash")) lines.push_back("    sub slash by fraction;");
    lines.push_back("    sub @FIG' " + separator + " by @FIG_NUMR;");
    // Right to left, so that every figure of a long numerator ("123/4") is
    // reached from the one after it: a forward lookup would stop at the first.
    lines.push_back("    rsub @FIG' @FIG_NUMR by @FIG_NUMR;");
    // Denominators chain forward from the separator. In "1/23", 2 follows the separator and
    // becomes a denominator, then 3 follows that denominator and becomes one too.
    lines.push_back("    sub " + separator + " @FIG' by @FIG_DNOM;");
    lines.push_back("    sub @FIG_DNOM @FIG' by @FIG_DNOM;");
    out.add_block("frac", std::move(lines));
}

void add_figure_styles(const Inputs& in, Parts& out, const std::vector<std::string>& figures) {
    std::vector<std::string> lnum, onum, pnum, tnum;
    auto sub = [](const std::string& a, const std::string& b) { return "    sub " + a + " by " + b + ";"; };
    for (const std::string& f : figures) {
        const std::string osf = f + ".osf", tf = f + ".tf", tosf = f + ".tosf";
        const bool has_osf = in.is_exported(osf), has_tf = in.is_exported(tf), has_tosf = in.is_exported(tosf);
        if (has_osf) lnum.push_back(sub(osf, f));
        if (has_tf && has_tosf) lnum.push_back(sub(tosf, tf));
        if (has_osf) onum.push_back(sub(f, osf));
        if (has_tf && has_tosf) onum.push_back(sub(tf, tosf));
        if (has_tf) pnum.push_back(sub(tf, f));
        if (has_osf && has_tosf) pnum.push_back(sub(tosf, osf));
        if (has_tf) tnum.push_back(sub(f, tf));
        if (has_osf && has_tosf) tnum.push_back(sub(osf, tosf));
    }
    out.add_block("lnum", std::move(lnum));
    out.add_block("onum", std::move(onum));
    out.add_block("pnum", std::move(pnum));
    out.add_block("tnum", std::move(tnum));
}

void add_ordinals(const Inputs& in, Parts& out, const std::vector<std::string>& figures) {
    // Ordinals need at least one figure and at least one ordinal glyph.
    if (figures.empty() || (!in.is_exported("ordfeminine") && !in.is_exported("ordmasculine"))) return;
    bool defined = false;
    // An @FIG class from add_fractions is reused, so the class is defined once. That class exists
    // only when the fraction forms were complete.
    for (const std::string& line : out.class_lines) defined = defined || line.starts_with("@FIG =");
    if (!defined) out.class_lines.push_back(class_line("FIG", figures));
    std::vector<std::string> lines;
    if (in.is_exported("ordfeminine") && in.is_exported("a")) lines.push_back("    sub @FIG a' by ordfeminine;");
    if (in.is_exported("ordmasculine") && in.is_exported("o")) lines.push_back("    sub @FIG o' by ordmasculine;");
    out.add_block("ordn", std::move(lines));
}

}  // namespace

void add_figures(const Inputs& in, Parts& out) {
    for (std::string_view suffix : {"sups", "subs", "sinf", "numr", "dnom"})
        out.add_block(std::string(suffix), substitution_lines(in.pairs(suffix)));
    std::vector<std::string> figures;
    for (std::string_view f : kFigures)
        if (in.is_exported(f)) figures.emplace_back(f);
    // add_fractions runs before add_ordinals, so the @FIG check in add_ordinals sees any class
    // line it wrote.
    add_fractions(in, out, figures);
    add_figure_styles(in, out, figures);
    add_ordinals(in, out, figures);
}

}  // namespace core::auto_fea
