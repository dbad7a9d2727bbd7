/*
 * Checks the naming helpers. ascii_slug reduces text to ASCII letters and digits, and alt_number
 * reads a numeric .alt suffix. parse_braced_pairs and join_map_entries read and write
 * {tag=value,...} locations and meet in a round trip of the smallest subnormal double.
 * collect_glyph_layers picks out the brace-keyed layers of a glyph.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/names.h"

using namespace core;

TEST(AsciiSlug, TransliteratesAndDrops) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Letters with a listed ASCII form are transliterated and keep the case of the source letter,
    // so Œ gives Oe and ẞ gives Ss. Spaces, hyphens and every letter without a listed form are
    // dropped.
    const Case cases[] = {
        {"Crème Brûlée", "CremeBrulee"},
        {"Œuvre", "Oeuvre"},
        {"straße", "strasse"},
        {"Þorn", "Thorn"},
        {"Æsir æ", "Aesirae"},
        {"Doğru", "Doru"},                 // ğ is not transliterated
        {"Καλημέρα", ""},                  // nor is anything outside Latin
        {"e\xCC\x81", "e"},                // combining acute dropped
        {"My Font-Bold 2", "MyFontBold2"},
        {"\xC4\xB0", ""},                  // İ lowers to i + U+0307: not ASCII itself
        {"\xE2\x84\xAA", ""},              // Kelvin sign lowers to k: dropped likewise
        {"\xE2\x84\xAB", "A"},             // Ångström sign lowers to å
        {"\xE1\xBA\x9E", "Ss"},            // capital sharp s
        {"\xC5\xB8", "Y"},                 // Ÿ
        {"\xC4\xB1\xC5\x82", "il"},        // dotless i, ł
        {"\x80\xFF" "ab\xC3", "ab"},       // broken UTF-8 yields nothing for its bytes
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ascii_slug(c.in), c.out) << c.in;
}

TEST(AltNumber, ReadsTheLastAltSuffix) {
    struct Case {
        const char* name;
        std::uint32_t n;
    };
    // Only a final .alt followed by an optional plus sign and decimal digits counts, and leading
    // zeros are allowed. A value past the uint32 range gives 0, and a bare number with no .alt is
    // read as well.
    const Case cases[] = {
        {"a.alt2", 2},   {"a.alt02", 2},         {"a.alt", 0},           {"a.alt1.alt3", 3},
        {"a.alt+5", 5},  {"a.alt-1", 0},         {"a.alt2.ss01", 0},     {"a.alternate", 0},
        {"a.alt+", 0},   {"a.alt4294967295", 4294967295u}, {"a.alt4294967296", 0}, {"a", 0},
        {"123", 123},    {"a.alt 2", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(alt_number(c.name), c.n) << c.name;
}

TEST(BracedPairs, ParsesWellFormedLocations) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        Location loc;
    };
    // Empty entries at either end are skipped, an empty tag is kept, and a later duplicate wins.
    // Numbers may omit digits on one side of the point and may carry a sign or an exponent.
    // Overflow becomes infinity and underflow becomes zero.
    const Case cases[] = {
        {"{wght=500, wdth = 75}", {{"wght", 500}, {"wdth", 75}}},
        {"{wght=500,}", {{"wght", 500}}},
        {"{,wght=500}", {{"wght", 500}}},
        {"{}", {}},
        {"{=3}", {{"", 3}}},
        {"{a=1,a=2}", {{"a", 2}}},
        {"{a=.5,b=5.,c=+1,d=-2.5e1}", {{"a", 0.5}, {"b", 5}, {"c", 1}, {"d", -25}}},
        {"{a=Infinity,b=-inf}", {{"a", inf}, {"b", -inf}}},
        {"{a=1e400,b=-1e400,c=1e-400}", {{"a", inf}, {"b", -inf}, {"c", 0}}},
        {"{\xE2\x80\x83wght\xC2\xA0=\t7 }", {{"wght", 7}}},  // Unicode white space trimmed
    };
    for (const auto& c : cases) {
        const auto got = parse_braced_pairs(c.text);
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(*got, c.loc) << c.text;
    }
    const auto nan = parse_braced_pairs("{a=NaN}");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(nan->at("a")));
}

TEST(BracedPairs, RejectsMalformedText) {
    // A trailing comma followed by a space is refused, although {wght=500,} is accepted. Hex, nan
    // with a payload, a doubled sign and a second token after the number are refused too.
    for (const char* text : {"", "{", "}", "wght=500", "{wght}", "{wght=bold}", "{wght=1=2}", "{wght=500, }",
                             "{a=.}", "{a=1e}", "{a=}", "{a=nan(1)}", "{a=0x10}", "{a=1 2}", "{a=++1}"})
        EXPECT_FALSE(parse_braced_pairs(text)) << text;
}

TEST(JoinMapEntries, WritesNumbersWithoutExponent) {
    struct Case {
        Location loc;
        const char* text;
    };
    // Values are written in plain decimal. Whole values beyond the int64 range clamp to its
    // limits, negative zero prints as 0, whole numbers drop the point, and infinities and NaN are
    // written as inf, -inf and NaN.
    const Case cases[] = {
        {{{"wdth", 75.5}, {"wght", 400}}, "{wdth=75.5,wght=400}"},
        {{{"k", 1e20}}, "{k=9223372036854775807}"},
        {{{"k", -1e20}}, "{k=-9223372036854775808}"},
        {{{"k", -0.0}}, "{k=0}"},
        {{{"k", -100}}, "{k=-100}"},
        {{{"k", 0.1}}, "{k=0.1}"},
        {{{"k", 1e-7}}, "{k=0.0000001}"},
        {{{"k", std::numeric_limits<double>::infinity()}}, "{k=inf}"},
        {{{"k", -std::numeric_limits<double>::infinity()}}, "{k=-inf}"},
        {{{"k", std::numeric_limits<double>::quiet_NaN()}}, "{k=NaN}"},
        {{}, "{}"},
    };
    for (const auto& c : cases) EXPECT_EQ(join_map_entries(c.loc), c.text);
    // The smallest subnormal still comes back exactly.
    const double tiny = std::numeric_limits<double>::denorm_min();
    // The writer must print enough digits for this value to parse back to the same bits.
    const auto back = parse_braced_pairs(join_map_entries({{"k", tiny}}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at("k"), tiny);
}

TEST(CollectGlyphLayers, ListsIntermediateLayersInKeyOrder) {
    Glyph g;
    // Only keys that start with a brace are listed, so m01, m02 and the empty key are left out,
    // and the result comes in key order.
    for (const char* key : {"m01", "{wght=500}", "m02", "{wght=250}", ""}) g.layers[key] = Layer{};
    EXPECT_EQ(collect_glyph_layers(g), (std::vector<std::string>{"{wght=250}", "{wght=500}"}));
}
