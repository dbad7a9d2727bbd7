#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "features/feature_tokens.h"
#include "glyphs/import.h"
#include "test_files.h"
#include "ufo/ufo_master_writer.h"

namespace feature_tokens_test {

using namespace core;

namespace {

const std::vector<TokenGlyph> k_glyphs{
    {"a", {}, {}, {}, {}, "61"},
    {"o", {}, {}, "o", {}, "6f"},
    {"a.sc", "Letter", {}, {}, {}, {}},
    {"o.sc", "Letter", "Smallcaps", {}, {}, {}},
    {"period", {}, {}, {}, {}, "2e"},
    {"acutecomb", "Mark", "Nonspacing", {}, {}, {}},
};

const NumberValues k_numbers{{"spacing", "20"}, {"step", "3"}, {"half", "12.5"}};

struct Case {
    const char* code;
    const char* expected;  ///< nullptr: refused, naming the token, since the Glyphs build stops on it
};


/// The expansion, or "error: " and the failure's text.
std::string outcome(const Result<std::string>& r) { return r ? *r : "error: " + r.error(); }

/// The outcome a case expects: its expansion, or the start of the refusal naming the token.
void expect_case(const Result<std::string>& got, const Case& c, std::string_view refusal) {
    if (c.expected) {
        EXPECT_EQ(outcome(got), c.expected) << c.code;
        return;
    }
    EXPECT_TRUE(outcome(got).starts_with("error: " + std::string(refusal) + " : $")) << c.code << ": " << outcome(got);
}

std::string repeated(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

/// "name == "g0" or name == "g1" or … or " and `last`: `count` comparisons in all.
std::string or_chain(std::size_t count, std::string_view last) {
    std::string out;
    for (std::size_t i = 0; i + 1 < count; ++i) out += "name == \"g" + std::to_string(i) + "\" or ";
    return out += last;
}

/// A token case built from hostile sizes: the expected text, or the start of the error.
struct HostileCase {
    std::string what;
    std::string code;
    std::string expected;  ///< the expansion, or "error: " and how the error text begins
};

void expect_outcome(const Result<std::string>& got, const HostileCase& c) {
    if (c.expected.starts_with("error: ")) {
        ASSERT_FALSE(got) << c.what << ": " << outcome(got).substr(0, 200);
        EXPECT_TRUE(outcome(got).starts_with(c.expected)) << c.what << ": " << outcome(got).substr(0, 200);
    } else {
        ASSERT_TRUE(got) << c.what << ": " << got.error();
        EXPECT_EQ(*got, c.expected) << c.what;
    }
}

}  // namespace

// What glyphsLib's TokenExpander gives for the same glyphs (name, the file's
// category and subcategory, kerning group, code point) and number values.
TEST(FeatureTokens, GlyphPredicatesSelectAsTheGlyphsBuild) {
    const Case cases[] = {
        {R"($[name == "period"])", "period"},
        {R"(sub [a o] by [$[name endswith ".sc"]];)", "sub [a o] by [a.sc o.sc];"},
        {R"($[name beginswith "o" and not name contains "."])", "o"},
        {R"($[name == "a" or name == period])", "a period"},
        {R"($[category == "Letter"])", "a.sc o.sc"},
        {R"($[category != "Letter"])", "a o period acutecomb"},
        {R"($[not category == "Letter"])", "a o period acutecomb"},
        // "not" in any case, or "!", before white space, as the current build reads it.
        {R"($[category == "Mark" AND NOT name contains "below"])", "acutecomb"},
        {R"($[Not category == "Letter"])", "a o period acutecomb"},
        {R"($[name beginswith "o" and !	name contains "."])", "o"},
        {R"($[!name == "a"])", nullptr},
        {R"($[notname == "a"])", nullptr},
        // "Nonspacing" begins with "no", which the build reads as false.
        {R"($[category == Mark and subCategory == Nonspacing])", ""},
        {R"($[name like "?.sc"])", "a.sc o.sc"},
        {R"($[name like "*c"])", "a.sc o.sc acutecomb"},
        {R"($[leftKerningGroup == "o"])", "o"},
        {R"($[unicode == "2e"])", "period"},
        {R"($[subCategory == "Smallcaps"])", "o.sc"},
        {R"($[category contains "None"])", "a o period"},  // nothing reads as "None"
        {R"($[category == "None"])", ""},
        {R"($[name >= "o"])", "o o.sc period"},
        {R"($[name == 1])", ""},
        {R"($[name == yes])", ""},
        {R"($[name = "a"])", "a"},
        {R"($[ name=="a" ])", "a"},
        {R"($[name == "a" OR name == "o"])", "a o"},
        {R"($[name == "a" || name == "o"])", "a o"},
        {R"($[name == "a" && name == "o"])", ""},
        {R"($[name == "zz"])", ""},
        // An "or" lists each glyph once, those of its left side first.
        {R"($[name == "a" or name == "a"])", "a"},
        {R"($[name endswith "sc" or name beginswith "a"])", "a.sc o.sc a acutecomb"},
        {R"($[name == "a" or name == "o" and name == "o"])", "a o"},  // "a or (o and o)"
        {R"($[name beginswith "o" and name == "a" or name == "o.sc"])", "o.sc"},
        {R"($[unicode == 9223372036854775807])", ""},  // a number equals no text
        {R"($[name like "a*c"])", "a.sc acutecomb"},
        {R"($[name like "a.s"])", "a.sc"},  // from the start, the rest free; "." is itself
        {R"($[name like "a?sc"])", "a.sc"},
        {R"($[name like "?"])", "a o a.sc o.sc period acutecomb"},
        {R"($[name like "*o*c"])", "o.sc"},
        {R"($[name like "a.x*"])", ""},
        {R"($[name matches "c$"])", "a.sc o.sc"},
        {R"($[name matches "^a"])", "a a.sc acutecomb"},
        {R"($[name matches "^[ao]$"])", nullptr},  // the predicate ends at the first "]"
        {R"($[name in {"a"}])", nullptr},
        {R"($[name > "a"])", nullptr},
        {R"($[name contains 1])", nullptr},
        {R"($[hasComponents == 1])", nullptr},
        {R"($[NAME == "a"])", nullptr},
        {R"($[categoryX == "a"])", nullptr},
        {R"($[])", nullptr},
        {R"(sub a by [$[name == "a")", nullptr},
        {"no token at all", "no token at all"},
    };
    for (const Case& c : cases) expect_case(expand_glyph_predicates(c.code, k_glyphs), c, "prédicat de glyphes non développé");
}

TEST(FeatureTokens, NumberValuesComputeAsTheGlyphsBuild) {
    const Case cases[] = {
        {"${spacing}", "20"},
        {"pos period <$spacing 0 ${spacing * 2 + step} 0>;", "pos period <20 0 43 0>;"},
        {"${(spacing - 10) / step}", "3"},
        {"${-7 / 2}", "-3"},  // cut toward zero
        {"${spacing // step}", "6"},
        {"${-7 // 2}", "-4"},  // floor division rounds down, as Python's
        {"${7 // -2}", "-4"},
        {"${-spacing // step}", "-7"},
        {"${2 ** 3}", "8"},
        {"$half", "12.5"},  // as written
        {"${half}", "12"},
        {"${half * 2}", "25"},
        {"${spacing}${step}", "203"},
        {"${ spacing }", "20"},
        {"${unknown}", nullptr},
        {"$unknown", nullptr},
        {"# costs $5", nullptr},
        {"${spacing/0}", nullptr},
        {"${}", nullptr},
        {"${spacing.x}", nullptr},
        {"${spacing", nullptr},
        {"$", nullptr},
    };
    for (const Case& c : cases) expect_case(expand_number_tokens(c.code, k_numbers), c, "valeur de nombre non développée");
    EXPECT_EQ(outcome(expand_number_tokens("pos a ${spacing};", {})),
              "error: valeur de nombre non développée : ${spacing}");
    EXPECT_EQ(outcome(expand_number_tokens("# costs $5\npos a 0;", k_numbers)), "error: valeur de nombre non développée : $5");
    EXPECT_EQ(outcome(expand_number_tokens("pos a $\n;", k_numbers)), "error: valeur de nombre non développée : $");
}

// A refused predicate is named by the part the build stops on, however far in it lies.
TEST(FeatureTokens, ARefusedPredicateShowsThePartRefused) {
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {R"(sub [$[hasComponents == 1]] by a;)", "$[hasComponents == 1]"},
        {R"($[category == "Mark" AND subCategory == "Nonspacing" AND hasComponents == 1])",
         "$[…hasComponents == 1]"},
        {R"($[category == "Mark" AND subCategory == "Nonspacing" AND name contains 7])", "$[…name contains 7]"},
        {R"($[category == "Mark" AND subCategory == "Nonspacing" AND name == "a")",
         "$[category == \"Mark\" AND subCategory == …"},  // never closed: its start
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(expand_glyph_predicates(c.code, k_glyphs)),
                  std::string("error: prédicat de glyphes non développé : ") + c.error)
            << c.code;
}

// A Glyphs 3 source: its predicates are expanded on import, and each master's
// written sources carry that master's number values.
TEST(FeatureTokens, EachMasterOfAGlyphsSourceTakesItsOwnValues) {
    const std::string path = testfiles::fixture("glyphs/FeatureTokens.glyphs");
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    Result<Font> font = import_glyphs_project(path);
    ASSERT_TRUE(font) << font.error();
    EXPECT_NE(font->features.find("@Smallcaps = [ a.sc o.sc\n];"), std::string::npos) << font->features;
    EXPECT_NE(font->features.find("sub [o] by o.sc;"), std::string::npos);
    EXPECT_EQ(font->features.find("$["), std::string::npos);
    ASSERT_EQ(font->masters.size(), 2u);
    const struct {
        const char* period;
        const char* comma;
    } want[] = {{"pos period 20;", "pos comma <20 0 43 0>;\npos @Smallcaps 3;"},
                {"pos period 60;", "pos comma <60 0 127 0>;\npos @Smallcaps 7;"}};
    for (std::size_t m = 0; m < 2; ++m)
        for (const bool for_compile : {true, false}) {
            const std::string text = write_ufo_master(*font, font->masters[m], for_compile).features;
            EXPECT_NE(text.find(want[m].period), std::string::npos) << text;
            EXPECT_NE(text.find(want[m].comma), std::string::npos) << text;
            EXPECT_EQ(text.find('$'), std::string::npos) << text;
        }
}

// Feature code a file may hold in any size: long chains expand, and what
// nests or counts past this program's bounds is an error, never a crash, a
// stack overflow or a run of minutes (patterns match in linear time).
TEST(FeatureTokens, HostileTokensExpandOrFailWithinBounds) {
    const std::string deep_pattern = repeated("(", 50000) + "a" + repeated(")", 50000);
    const HostileCase predicates[] = {
        {"7,000 or", "[$[" + or_chain(7000, "name == \"period\" or name == \"a\"") + "]]", "[period a]"},
        {"10,000 or", "[$[" + or_chain(10000, "name == \"period\" or name == \"a\"") + "]]", "[period a]"},
        {"100,000 or", "[$[" + or_chain(100000, "name == \"o\"") + "]]", "[o]"},
        {"10,000 and", "$[" + repeated("name beginswith \"o\" and ", 10000) + "name contains \".\"]", "o.sc"},
        {"10,000 not or", "$[" + repeated("not name contains \"c\" or ", 10000) + "name == \"a.sc\"]",
         "a o period a.sc"},
        {"50,000 groups", "$[name matches \"" + deep_pattern + "\"]", "error: prédicat de glyphes non développé, motif trop imbriqué"},
        {"201 groups", "$[name matches \"" + repeated("(", 201) + "a" + repeated(")", 201) + "\"]",
         "error: prédicat de glyphes non développé, motif trop imbriqué"},
        {"200 groups", "$[name matches \"" + repeated("(", 200) + "a" + repeated(")", 200) + "\"]", "a a.sc acutecomb"},
        {"back reference", R"($[name matches "(a)\1"])", "error: prédicat de glyphes non développé, motif refusé ("},
        {"repeat past the bound", R"($[name matches "a{1000}{1000}"])", "error: prédicat de glyphes non développé, motif refusé ("},
        {"unclosed group", R"($[name matches "(a"])", "error: prédicat de glyphes non développé, motif refusé ("},
        {"26-digit number", "$[unicode == 99999999999999999999999999]",
         "error: prédicat de glyphes non développé, nombre hors limites : 99999999999999999999999999"},
        {"number past 64 bits", "$[name == 9223372036854775808]", "error: prédicat de glyphes non développé, nombre hors limites"},
    };
    for (const HostileCase& c : predicates) expect_outcome(expand_glyph_predicates(c.code, k_glyphs), c);

    // Glyph names as long as a file may make them, against patterns that
    // backtrack without end in an engine that backtracks.
    const std::string long_ab = repeated("ab", 8192);
    const std::vector<TokenGlyph> long_names{{long_ab, {}, {}, {}, {}, {}},
                                             {long_ab + "c", {}, {}, {}, {}, {}},
                                             {repeated("b", 40), {}, {}, {}, {}, {}},
                                             {repeated("a", 16384), {}, {}, {}, {}, {}}};
    const HostileCase long_texts[] = {
        {"(a|b)*c on 16 KB", R"($[name matches "(a|b)*c"])", long_ab + "c"},
        {"(b|bb)*c on 40 bytes", R"($[name matches "^(b|bb)*c"])", ""},
        {"like of 2,000 stars", "$[name like \"" + repeated("*a", 2000) + "*c\"]", long_ab + "c"},
        {"like of 2,000 stars, open end", "$[name like \"" + repeated("*a", 2000) + "\"]",
         long_ab + " " + long_ab + "c " + repeated("a", 16384)},
    };
    for (const HostileCase& c : long_texts) expect_outcome(expand_glyph_predicates(c.code, long_names), c);

    const HostileCase numbers[] = {
        {"100 minus signs", "${" + repeated("-", 100) + "spacing}", "20"},
        {"199 minus signs", "${" + repeated("-", 199) + "spacing}", "-20"},
        {"100,000 minus signs", "${" + repeated("-", 100000) + "1}", "error: valeur de nombre non développée, expression trop imbriquée"},
        {"150 parentheses", "${" + repeated("(", 150) + "step" + repeated(")", 150) + "}", "3"},
        {"30,000 parentheses", "${" + repeated("(", 30000) + "1" + repeated(")", 30000) + "}",
         "error: valeur de nombre non développée, expression trop imbriquée"},
        {"30,000 open parentheses", "${" + repeated("(", 30000) + "}", "error: valeur de nombre non développée, expression trop imbriquée"},
        {"2 ** 2 ** 2", "${2 ** 2 ** 2}", "16"},
        {"100,000 powers", "${" + repeated("2**", 100000) + "1}", "error: valeur de nombre non développée, expression trop imbriquée"},
        {"10,000 sums", "${" + repeated("step + ", 10000) + "0}", "30000"},
        {"26 digits", "${99999999999999999999999999}", "error: valeur de nombre non développée, nombre hors limites : ${999"},
        {"too large a power", "${10 ** 400}", "error: valeur de nombre non développée, nombre hors limites"},
        {"unbounded number in text", "$99999999999999999999999999",
         "error: valeur de nombre non développée : $99999999999999999999999999"},
        // A glyph property, which this program does not compute, nor the Glyphs build it runs.
        {"glyph property", "pos bar1 ${bar1.afrc:width*4.5};", "error: valeur de nombre non développée : ${bar1.afrc:width*4.5}"},
        {"long token", "${" + repeated("spacing.", 100) + "}",
         "error: valeur de nombre non développée : ${" + repeated("spacing.", 4) + "spacin…"},
    };
    for (const HostileCase& c : numbers) expect_outcome(expand_number_tokens(c.code, k_numbers), c);
}

// A Glyphs source whose feature code holds a token this program refuses does
// not open, and the error names the file; Glyphs 3 code points are read in
// the file's own lower-case hexadecimal, Glyphs 2 ones in upper case.
TEST(FeatureTokens, GlyphsSourcesSayWhichFileHoldsARefusedToken) {
    const std::string path = testfiles::fixture("glyphs/FeatureTokens.glyphs");
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string::size_type marker = text.find("sub [a o] by [$[name endswith \\\".sc\\\"]];");
    ASSERT_NE(marker, std::string::npos);
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "feature_tokens_refused";
    std::filesystem::create_directories(folder);
    struct FileCase {
        const char* code;        ///< in place of the smcp feature's code, as the file writes it
        const char* error;       ///< how the error after the file's name begins, or nullptr: it opens
        const char* features;    ///< what the feature code then holds
    };
    const FileCase cases[] = {
        {R"(sub [$[unicode == 99999999999999999999999999]] by a.sc;)", " : prédicat de glyphes non développé, nombre hors limites", nullptr},
        {R"(pos a ${(((spacing)))};)", nullptr, "pos a ${(((spacing)))};"},
        {"pos a ${99999999999999999999999999};", " : valeur de nombre non développée, nombre hors limites", nullptr},
        {R"(pos a ${bar1.afrc:width*4.5};)", " : valeur de nombre non développée : ${bar1.afrc:width*4.5} (fonctionnalité smcp)",
         nullptr},
        {R"(sub [$[unicode == \"2e\"]] by a.sc;)", nullptr, "sub [period] by a.sc;"},
        {R"(sub [$[unicode == \"2E\" or unicode == \"002E\"]] by a.sc;)", nullptr, "sub [] by a.sc;"},
    };
    for (const FileCase& c : cases) {
        const std::filesystem::path file = folder / "Refused.glyphs";
        std::ofstream(file, std::ios::binary) << text.substr(0, marker) << c.code
                                              << text.substr(marker + std::strlen("sub [a o] by [$[name endswith \\\".sc\\\"]];"));
        const Result<Font> font = import_glyphs_project(file);
        if (c.error) {
            ASSERT_FALSE(font) << c.code;
            EXPECT_TRUE(font.error().starts_with(file.string() + c.error)) << font.error();
        } else {
            ASSERT_TRUE(font) << c.code << ": " << font.error();
            EXPECT_NE(font->features.find(c.features), std::string::npos) << font->features;
        }
    }
}

// A file without number values: every "$" that begins no token it can expand stops the
// opening, in a class, a prefix or a disabled feature alike (the Glyphs build expands
// them all before it comments a disabled feature out), naming the snippet.
TEST(FeatureTokens, AGlyphsSourceWithATokenLeftUnexpandedDoesNotOpen) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "feature_tokens_unexpanded";
    std::filesystem::create_directories(folder);
    struct FileCase {
        const char* snippets;
        const char* error;  ///< what follows the file's name, or nullptr: it opens
    };
    const FileCase cases[] = {
        {R"(featurePrefixes = ({code = "pos a $x;"; name = Langs;});)", " : valeur de nombre non développée : $x (préfixe Langs)"},
        {R"(features = ({code = "# costs $5"; disabled = 1; tag = liga;});)",
         " : valeur de nombre non développée : $5 (fonctionnalité liga)"},
        {R"(classes = ({code = "$[name in {\"a\"}]"; name = lc;});)",
         R"( : prédicat de glyphes non développé : $[name in {"a"}] (classe lc))"},
        {R"(features = ({code = "sub [$[name == \"a\"]] by b;"; disabled = 1; tag = liga;});)", nullptr},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.snippets);
        const std::filesystem::path file = folder / "Unexpanded.glyphs";
        std::ofstream(file, std::ios::binary)
            << "{\n.formatVersion = 3;\n" << c.snippets
            << "\nfontMaster = ({id = M;});\nglyphs = ({glyphname = a; layers = ({layerId = M; width = 500;});},"
               "{glyphname = b; layers = ({layerId = M; width = 500;});});\nunitsPerEm = 1000;\n}\n";
        const Result<Font> font = import_glyphs_project(file);
        if (!c.error) {
            ASSERT_TRUE(font) << font.error();
            EXPECT_NE(font->features.find("# disabled\n#sub [a] by b;"), std::string::npos) << font->features;
            continue;
        }
        ASSERT_FALSE(font);
        EXPECT_EQ(font.error(), file.string() + c.error);
    }
}

}  // namespace feature_tokens_test
