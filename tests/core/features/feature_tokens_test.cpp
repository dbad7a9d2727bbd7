#include <gtest/gtest.h>

#include "features/feature_tokens.h"
#include "glyphs/import.h"
#include "test_files.h"
#include "ufo/ufo_master_writer.h"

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
    const char* expected;  ///< nullptr: left as written, since the Glyphs build stops on it
};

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
        {R"($[name matches "^[ao]$"])", nullptr},  // the predicate ends at the first "]"
        {R"($[name in {"a"}])", nullptr},
        {R"($[name > "a"])", nullptr},
        {R"($[name contains 1])", nullptr},
        {R"($[hasComponents == 1])", nullptr},
        {R"($[NAME == "a"])", nullptr},
        {R"($[categoryX == "a"])", nullptr},
        {R"($[])", nullptr},
        {"no token at all", "no token at all"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expand_glyph_predicates(c.code, k_glyphs), c.expected ? c.expected : c.code) << c.code;
}

TEST(FeatureTokens, NumberValuesComputeAsTheGlyphsBuild) {
    const Case cases[] = {
        {"${spacing}", "20"},
        {"pos period <$spacing 0 ${spacing * 2 + step} 0>;", "pos period <20 0 43 0>;"},
        {"${(spacing - 10) / step}", "3"},
        {"${-7 / 2}", "-3"},  // cut toward zero
        {"${spacing // step}", "6"},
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
    for (const Case& c : cases)
        EXPECT_EQ(expand_number_tokens(c.code, k_numbers), c.expected ? c.expected : c.code) << c.code;
    EXPECT_EQ(expand_number_tokens("pos a ${spacing};", {}), "pos a ${spacing};");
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
