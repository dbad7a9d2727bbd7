// The feature texts the automatic feature code must give for small fonts: the golden
// cases, shared by the tests of the texts and the compile of each (feature_compile_oracle_test).
#include <gtest/gtest.h>

#include <algorithm>

#include "core/feature_test_support.h"
#include "features/auto_features.h"

namespace auto_feature_cases {

using namespace core;
using namespace core::testing;

namespace {

// The index of each name is the figure's value, so kFigures[3] is "three"; the helpers below take
// a `first` index so that a case can start at one and leave zero out.
const char* const kFigures[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

/// The figures, from `first` on, each followed by its numerator and denominator.
std::string fraction_glyphs(int first) {
    // Names are separated by single spaces and the text ends in one, so a caller can append more
    // glyph names directly; for first = 8 the result is "eight eight.numr eight.dnom nine
    // nine.numr nine.dnom ".
    std::string out;
    for (int i = first; i < 10; ++i) {
        const std::string f = kFigures[i];
        out += f + " " + f + ".numr " + f + ".dnom ";
    }
    return out;
}

/// The "numr" or "dnom" block of the figures from `first` on: byte-wise by base.
std::string fraction_block(const std::string& tag, int first) {
    // The expected blocks list their rules by base name in std::string order, not figure order, so
    // for first = 0 the rules run eight, five, four, nine, one, seven, six, three, two, zero; with
    // first = 1 only zero drops out.
    std::vector<std::string> bases(kFigures + first, kFigures + 10);
    std::sort(bases.begin(), bases.end());
    // The block opens with a line break and has none after its closing tag, so a caller's "\n" in
    // front of it leaves a blank line before the feature.
    std::string out = "\nfeature " + tag + " {\n";
    for (const std::string& b : bases) out += "    sub " + b + " by " + b + "." + tag + ";\n";
    return out + "} " + tag + ";";
}

// Builds the three class definitions the frac rules refer to; unlike fraction_block it keeps
// figure order, so first = 1 gives @FIG = [one two ... nine] and matching .numr and .dnom lists.
std::string fraction_classes(int first) {
    std::string fig, numr, dnom;
    for (int i = first; i < 10; ++i) {
        const std::string f = kFigures[i];
        // The separator is empty for the first figure only, so no list starts with a space.
        const char* sep = i > first ? " " : "";
        fig += sep + f, numr += sep + f + ".numr", dnom += sep + f + ".dnom";
    }
    return "@FIG = [" + fig + "];\n@FIG_NUMR = [" + numr + "];\n@FIG_DNOM = [" + dnom + "];";
}

// The two declarations that head the expected texts built on it; it has no final line break, so
// each raw string appended after it begins with its own.
const std::string kLatin = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;";

// Replaces whatever axes the case font had with a single wght axis, so the STAT cases that
// push_back more axes keep wght first, as DesignAxis wght 0 in their expected text.
void weight_axis(Font& f) {
    f.axes = {Axis{"wght", "Weight", 100, 400, 900, {}}};
}

// Each case lists a title, the glyphs of the font, the exact text expected back, then optionally a
// function that edits the font (nullptr for none) and the user's own feature code, which the tests
// pass with a line break in front; an empty expected text means nothing is generated.
std::vector<FeatureCase> make_auto_cases() {
    // In the glyph lists a name may carry /hex for its code point, as A/41, and a leading '-'
    // marks a glyph the cases treat as not exported, which is why "a -a.sc" yields no smcp rule.
    return {
        // The frame.
        {"name-derived features", "A/41 a a.sc f i f_i", kLatin + R"(

feature liga {
    sub f i by f_i;
} liga;

feature smcp {
    sub a by a.sc;
} smcp;

feature c2sc {
    sub A by a.sc;
} c2sc;)"},
        {"no exported glyph", "-a -a.sc", ""},
        {"two dots, other case, longer suffix", "a A/41 a.sc.ss01 a.SC a.sc1", ""},
        {"hidden small capital", "a -a.sc", ""},
        {"unusable names are left out",
         "a a.sc by by.sc 1.sc one one.sc a.s\"c café café.sc lookup lookup.sc include include.sc", kLatin + R"(

feature smcp {
    sub a by a.sc;
    sub one by one.sc;
} smcp;)"},
        {"language systems already declared", "a a.sc", R"(
feature smcp {
    sub a by a.sc;
} smcp;)",
         nullptr, "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n"},

        // Language systems and localized forms.
        {"scripts and localized forms",
         "alpha/3B1 -beta/5D0 de-cy/434 i i.loclTRK i.loclAZE i.loclTR i.loclTRKX i.locltrk i.loclTR1 j.loclTRK "
         "i.loclTRK.ss01",
         kLatin + R"(
languagesystem cyrl dflt;
languagesystem grek dflt;
languagesystem latn AZE;
languagesystem latn TRK;

feature locl {
    script latn;
    language AZE;
        sub i by i.loclAZE;
    language TRK;
        sub i by i.loclTRK;
} locl;)"},
        {"scripts alone give nothing", "ka/915 lo/E81", ""},
        {"twin script tags, byte-wise order, a declaration in a comment", "ka/915 ba/995 ta/B95 lo/E81 a a.loclDEU",
         R"(languagesystem DFLT dflt;
languagesystem beng dflt;
languagesystem bng2 dflt;
languagesystem dev2 dflt;
languagesystem deva dflt;
languagesystem lao dflt;
languagesystem latn DEU;
languagesystem taml dflt;
languagesystem tml2 dflt;

feature locl {
    script latn;
    language DEU;
        sub a by a.loclDEU;
} locl;)",
         nullptr, "# languagesystem latn dflt;\n"},

        // STAT table.
        {"STAT from masters and instances", "a", kLatin + R"(
table STAT {
    ElidedFallbackName { name "Regular"; };
    DesignAxis wght 0 { name "Weight"; };
    AxisValue { location wght 100; name "Thin"; };
    AxisValue { location wght 400; name "Regular"; flag ElidableAxisValueName; };
    AxisValue { location wght 700; name "Bold"; };
    AxisValue { location wght 900; name "Black"; };
} STAT;)",
         [](Font& f) {
             // One master at wght 100, a copy of it at 900, and instances at 400 and 700: the
             // expected STAT has one value at each of these four places in ascending order, with
             // 400, the middle number given to weight_axis, marked elidable.
             weight_axis(f);
             f.masters[0].location = {{"wght", 100}};
             // Copying masters[0] keeps all its other fields, so only the id and location set on
             // the next line tell the two masters apart.
             Master black = f.masters[0];
             black.id = "m02", black.location = {{"wght", 900}};
             f.masters.push_back(black);
             f.instances = {{"Regular", {{"wght", 400}}}, {"Bold", {{"wght", 700}}}};
         }},
        {"STAT values merged, named after the first instance", "a", kLatin + R"(
table STAT {
    ElidedFallbackName { name "Regular"; };
    DesignAxis wght 0 { name "Weight"; };
    AxisValue { location wght 400; name "Regular"; flag ElidableAxisValueName; };
    AxisValue { location wght 450; name "Book"; };
    AxisValue { location wght 600.25; name "SemiBold"; };
} STAT;)",
         [](Font& f) {
             // The master sits at 400.3 and the Text instance at 450.3; the expected STAT folds
             // them into the values at 400 and 450, names 450 after Book, the instance listed
             // first there, and keeps 600.25 with its fraction.
             weight_axis(f);
             f.masters[0].location = {{"wght", 400.3}};
             f.instances = {{"Book", {{"wght", 450}}}, {"Text", {{"wght", 450.3}}}, {"Mid", {{"wght", 600.25}}}};
         }},
        {"STAT instance order decides the name", "a", kLatin + R"(
table STAT {
    ElidedFallbackName { name "Regular"; };
    DesignAxis wght 0 { name "Weight"; };
    AxisValue { location wght 400; name "Regular"; flag ElidableAxisValueName; };
    AxisValue { location wght 450; name "Text"; };
} STAT;)",
         [](Font& f) {
             // The same two nearby instances in the other order: the merged value is still written
             // at 450 but now takes the name Text.
             weight_axis(f);
             f.instances = {{"Text", {{"wght", 450.3}}}, {"Book", {{"wght", 450}}}};
         }},
        {"STAT of several axes", "a", kLatin + R"(
table STAT {
    ElidedFallbackName { name "Regular"; };
    DesignAxis wght 0 { name "Weight"; };
    DesignAxis wdth 1 { name "Width"; };
    DesignAxis opsz 2 { name "Optical size"; };
    DesignAxis GRAD 3 { name "Tall 'Caps'"; };
    AxisValue { location wght 400; name "Regular"; flag ElidableAxisValueName; };
    AxisValue { location wght 450; name "Weight 450"; };
    AxisValue { location wdth 62.5; name "ExtraCondensed"; };
    AxisValue { location wdth 100; name "Normal"; flag ElidableAxisValueName; };
    AxisValue { location opsz 12; name "12pt"; flag ElidableAxisValueName; };
    AxisValue { location GRAD 2.5; name "Tall 'Caps' 2"; };
} STAT;)",
         [](Font& f) {
             // Four axes with one master and one instance: per the expected text, wdth gets a
             // value at the master's 62.5 and one at 100 marked elidable, opsz only its elidable
             // 12, and the Book instance at 450 shows up as "Weight 450".
             weight_axis(f);
             f.axes.push_back({"wdth", "Width", 50, 100, 200, {}});
             f.axes.push_back({"opsz", "Optical size", 6, 12, 72, {}});
             // The double quotes in this axis name come out as single quotes in every expected
             // STAT name that uses it.
             f.axes.push_back({"GRAD", "Tall \"Caps\"", 0, 2.5, 5, {}});
             f.masters[0].location = {{"wght", 450}, {"wdth", 62.5}, {"opsz", 12}};
             f.instances = {{"Book", {{"wght", 450}}}};
         }},
        {"STAT already written by the user", "a a.sc", kLatin + R"(

feature smcp {
    sub a by a.sc;
} smcp;)",
         weight_axis, "# table STAT comes from elsewhere\n"},

        // Composition, ligatures, small capitals.
        {"composition, ligatures, small capitals",
         "f i l f_i f_f_i f_l.dlig A/41 Aacute/C1 acutecomb/301 a a.sc B.sc B", kLatin + R"(

feature ccmp {
    sub A acutecomb by Aacute;
} ccmp;

feature liga {
    sub f f i by f_f_i;
    sub f i by f_i;
} liga;

feature dlig {
    sub f l by f_l.dlig;
} dlig;

feature smcp {
    sub a by a.sc;
} smcp;

feature c2sc {
    sub A by a.sc;
    sub B by B.sc;
} c2sc;)"},
        {"ligatures that are not", "f i -x f__i _f f_ f_x f_i f_i.liga f_i.dlig f_i.dlig.ss01", kLatin + R"(

feature dlig {
    sub f i by f_i.dlig;
} dlig;)",
         [](Font& f) { f.fixes = {{"f", "i", FixKind::Ligature}}; }},
        {"one small capital per glyph", "a a.c2sc b b.sc b.smcp -c c.sc C d d.sc D D.sc", kLatin + R"(

feature smcp {
    sub b by b.sc;
    sub d by d.sc;
} smcp;

feature c2sc {
    sub C by c.sc;
    sub D by D.sc;
    sub a by a.c2sc;
} c2sc;)"},
        {"composition order and dotless bases",
         "A/41 Aring/C5 Angstrom/212B ringcomb/30A i/69 idotless iacute/ED acutecomb/301 idotbelow/1ECB "
         "dotbelowcomb/323 Oacute/D3 a/61 circumflexcomb/302 acircumflexacute/1EA5 Eacute E/45",
         kLatin + R"(

feature ccmp {
    sub a circumflexcomb acutecomb by acircumflexacute;
    sub A ringcomb by Aring;
    sub i dotbelowcomb by idotbelow;
    sub idotless acutecomb by iacute;
} ccmp;)"},

        // Figures, fractions, ordinals.
        {"fractions, figure styles, ordinals",
         fraction_glyphs(0) + "fraction slash one.osf one.tf one.tosf ordfeminine a",
         kLatin + "\n" + fraction_classes(0) + "\n" + fraction_block("numr", 0) + "\n" + fraction_block("dnom", 0) +
             R"(

feature frac {
    sub slash by fraction;
    sub @FIG' fraction by @FIG_NUMR;
    rsub @FIG' @FIG_NUMR by @FIG_NUMR;
    sub fraction @FIG' by @FIG_DNOM;
    sub @FIG_DNOM @FIG' by @FIG_DNOM;
} frac;

feature lnum {
    sub one.osf by one;
    sub one.tosf by one.tf;
} lnum;

feature onum {
    sub one by one.osf;
    sub one.tf by one.tosf;
} onum;

feature pnum {
    sub one.tf by one;
    sub one.tosf by one.osf;
} pnum;

feature tnum {
    sub one by one.tf;
    sub one.osf by one.tosf;
} tnum;

feature ordn {
    sub @FIG a' by ordfeminine;
} ordn;)"},
        {"fractions without zero, over a slash", fraction_glyphs(1) + "slash",
         kLatin + "\n" + fraction_classes(1) + "\n" + fraction_block("numr", 1) + "\n" + fraction_block("dnom", 1) +
             R"(

feature frac {
    sub @FIG' slash by @FIG_NUMR;
    rsub @FIG' @FIG_NUMR by @FIG_NUMR;
    sub slash @FIG' by @FIG_DNOM;
    sub @FIG_DNOM @FIG' by @FIG_DNOM;
} frac;)"},
        {"incomplete fractions, old-style figures without tabular ones",
         "zero one one.numr zero.numr one.osf one.tosf ordmasculine a a.sups two.sups", kLatin + R"(
@FIG = [zero one];

feature sups {
    sub a by a.sups;
} sups;

feature numr {
    sub one by one.numr;
    sub zero by zero.numr;
} numr;

feature lnum {
    sub one.osf by one;
} lnum;

feature onum {
    sub one by one.osf;
} onum;

feature pnum {
    sub one.tosf by one.osf;
} pnum;

feature tnum {
    sub one.osf by one.tosf;
} tnum;)"},
        {"ordinals without figures", "ordfeminine a", ""},

        // Alternates and stylistic sets.
        {"repeats, named alternates, stylistic sets",
         "a a.alt a.alt1 a.alt2 a.alt10 a.alt+2 a.alt0 a.altx a.salt A A.alt1 x.alt1 a.ss01 a.ss1 a.ss001 a.ss21 "
         "a.ss20 a.case",
         kLatin + R"(

feature calt {
    lookup calt_repeat {
        sub A A' by A.alt1;
        sub a a' by a.alt1;
        sub a.alt1 a' by a.alt+2;
        sub a.alt+2 a' by a.alt2;
        sub a.alt2 a' by a.alt10;
    } calt_repeat;
} calt;

feature case {
    sub a by a.case;
} case;

feature salt {
    sub A by A.alt1;
    sub a from [a.alt a.alt1 a.salt];
} salt;

feature ss01 {
    sub a by a.ss01;
} ss01;

feature ss20 {
    sub a by a.ss20;
} ss20;)"},

        // Positional forms.
        {"positional forms of Latin letters", "a/61 b/62 A/41 a.init b.init a.fina", kLatin + R"(
@LETTER = [a b A a.init b.init a.fina];
@FINA_SRC = [a];
@FINA_DST = [a.fina];
@INIT_SRC = [a b];
@INIT_DST = [a.init b.init];

feature fina {
    sub a by a.fina;
} fina;

feature init {
    sub a by a.init;
    sub b by b.init;
} init;

feature calt {
    lookup calt_fina {
        ignore sub @FINA_SRC' @LETTER;
        sub @FINA_SRC' by @FINA_DST;
    } calt_fina;
    lookup calt_init {
        ignore sub @LETTER @INIT_SRC';
        sub @INIT_SRC' by @INIT_DST;
    } calt_init;
} calt;)"},
        {"joining scripts are left to the shaper",
         "beh-ar/628 beh-ar.isol beh-ar.init beh-ar.medi beh-ar.fina alaph/710 alaph.fina nko/7CA nko.init "
         "mong/1820 mong.medi alef-he/5D0 alef-he.fina",
         kLatin + R"(
languagesystem arab dflt;
languagesystem hebr dflt;
@LETTER = [beh-ar alaph nko mong alef-he];
@FINA_SRC = [alef-he];
@FINA_DST = [alef-he.fina];

feature isol {
    sub beh-ar by beh-ar.isol;
} isol;

feature medi {
    sub beh-ar by beh-ar.medi;
    sub mong by mong.medi;
} medi;

feature fina {
    sub alaph by alaph.fina;
    sub alef-he by alef-he.fina;
    sub beh-ar by beh-ar.fina;
} fina;

feature init {
    sub beh-ar by beh-ar.init;
    sub nko by nko.init;
} init;

feature calt {
    lookup calt_fina {
        ignore sub @FINA_SRC' @LETTER;
        sub @FINA_SRC' by @FINA_DST;
    } calt_fina;
} calt;)"},
        {"no letter: the rules that need one go", "one one.init one.medi", kLatin + R"(
@LETTER = [];
@INIT_SRC = [one];
@INIT_DST = [one.init];

feature medi {
    sub one by one.medi;
} medi;

feature init {
    sub one by one.init;
} init;

feature calt {
    lookup calt_init {
        sub @INIT_SRC' by @INIT_DST;
    } calt_init;
} calt;)"},
        {"medial forms, letters by their base name", "a/61 -b/62 c.alt/E000 a.medi", kLatin + R"(
@LETTER = [a c.alt a.medi];
@MEDI_SRC = [a];
@MEDI_DST = [a.medi];

feature medi {
    sub a by a.medi;
} medi;

feature calt {
    lookup calt_medi {
        sub @LETTER @MEDI_SRC' @LETTER by @MEDI_DST;
    } calt_medi;
} calt;)"},
    };
}

}  // namespace

}  // namespace auto_feature_cases

namespace core::testing {

// Built once, on the first call, and kept for the run; callers get a const reference, and one that
// must add cases (the compile test) copies the vector first.
const std::vector<FeatureCase>& auto_feature_cases() {
    static const std::vector<FeatureCase> cases = auto_feature_cases::make_auto_cases();
    return cases;
}

}  // namespace core::testing
