#include <gtest/gtest.h>

#include <sstream>

#include "core/font_test_support.h"
#include "glyphdata/glyph_class.h"
#include "glyphs/import.h"
#include "test_files.h"
#include "ufo/compiler_lib.h"

using namespace core;

// The classes glyphsLib's build gives (its glyph data's category and
// subcategory, then its GDEF rule), for glyphs with and without an attaching anchor.
TEST(GlyphClass, AsTheGlyphsBuildGivesIt) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> unicodes;
        std::optional<std::string_view> category, sub_category;
        bool attaching;
        GlyphClass expected;
    };
    const Case cases[] = {
        {"dieresis", {0xA8}, {}, {}, false, GlyphClass::None},      // Mark, Spacing: not a mark
        {"dieresis", {0xA8}, {}, {}, true, GlyphClass::Base},
        {"dieresiscomb", {}, {}, {}, false, GlyphClass::Mark},      // Mark, Nonspacing by its name
        {"uni0301", {}, {}, {}, false, GlyphClass::Mark},
        // Only hexadecimal digits make a "uni" or "u" name a character.
        {"uni1DF1Adotless", {}, {}, {}, true, GlyphClass::Base},
        {"uni1DF1Adotless", {}, {}, {}, false, GlyphClass::None},
        {"uni1DF10301", {}, {}, {}, false, GlyphClass::Mark},
        {"uni1DF1030G", {}, {}, {}, false, GlyphClass::None},
        {"u1DF1A", {}, {}, {}, false, GlyphClass::None},  // U+1DF1A is no mark
        {"u1DF1", {}, {}, {}, false, GlyphClass::Mark},
        {"u1DF1x", {}, {}, {}, false, GlyphClass::None},
        {"uni1DF1.alt_x", {}, {}, {}, false, GlyphClass::Mark},
        {"uni1DF1Adotless_a", {}, {}, {}, true, GlyphClass::Ligature},  // the character of "a", a ligature
        {"acute.case", {}, {}, {}, false, GlyphClass::None},        // its base name's Mark, Spacing
        {"dieresiscomb_acutecomb", {}, {}, {}, true, GlyphClass::Mark},
        {"a_dieresiscomb", {}, {}, {}, true, GlyphClass::Base},     // a letter with a mark: not a ligature
        {"f_i", {}, {}, {}, true, GlyphClass::Ligature},
        {"f_i", {}, {}, {}, false, GlyphClass::None},
        {"a", {0x61}, {}, {}, true, GlyphClass::Base},
        {"A.sc", {}, {}, {}, false, GlyphClass::None},
        {"_part.stem", {}, {}, {}, true, GlyphClass::Base},
        // The name is looked up before the code points, which may say otherwise.
        {"dieresiscomb", {0xA8}, {}, {}, false, GlyphClass::Mark},
        {"a", {0x301}, {}, {}, true, GlyphClass::Base},
        // A suffixed name whose base is only another name of a data entry
        // does not take that entry's class (glyphsLib's word for these).
        {"commaaccent.alt", {}, {}, {}, false, GlyphClass::None},
        {"dvHalant.alt", {}, {}, {}, false, GlyphClass::None},
        // The file's words come first, each on its own.
        {"dieresis", {0xA8}, "Mark", "Nonspacing", true, GlyphClass::Mark},
        {"foo", {}, "Mark", {}, false, GlyphClass::None},
        {"dieresiscomb", {}, {}, "Spacing", false, GlyphClass::None},
        {"dieresiscomb", {}, "Letter", {}, false, GlyphClass::None},  // the file's category against the data's
        {"acutecomb", {0x301}, "Letter", "", true, GlyphClass::Base},
        {"ring.alt", {}, "Mark", "Spacing Combining", false, GlyphClass::Mark},
        {"a_b", {}, "Letter", "Ligature", true, GlyphClass::Ligature},
        {"dieresiscomb", {}, "", "", false, GlyphClass::Mark},  // empty words leave it to the data
    };
    for (const Case& c : cases)
        EXPECT_EQ(designer_glyph_class({c.name, &c.unicodes, c.category, c.sub_category, c.attaching}), c.expected)
            << c.name << (c.attaching ? " with an anchor" : "");
    EXPECT_EQ(glyph_class_word(GlyphClass::Ligature), "ligature");
    EXPECT_EQ(glyph_class_word(GlyphClass::None), "");
}
