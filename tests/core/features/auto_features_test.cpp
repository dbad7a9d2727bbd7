/*
 * Checks the automatic feature generator three ways: every shared case must come back text for
 * text, suffix pairs form only where the unsuffixed base glyph is exported, and reversing the
 * glyph order changes nothing but the member order of the @LETTER class.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/feature_test_support.h"
#include "features/auto_features.h"

namespace auto_features_test {

using namespace core;
using namespace core::testing;

TEST(AutoFeatures, GoldenTexts) {
    for (const FeatureCase& c : auto_feature_cases()) {
        const Font font = case_font(c);
        EXPECT_EQ(generate_auto_features(font, "\n" + c.user), c.expected) << c.title;
    }
}

TEST(AutoFeatures, SuffixPairsNeedAnExportedBase) {
    const Font font = glyph_font("one one.sups two.sups -three three.sups a.sups.x b.sups b");
    const NameSet names = exported_names(font);
    // Pairs come sorted by base; three.sups drops with its hidden base, while two.sups and
    // a.sups.x have no such base glyph.
    EXPECT_EQ(collect_suffix_pairs(suffixed_names(names), "sups", names),
              (std::vector<NamePair>{{"b", "b.sups"}, {"one", "one.sups"}}));
}

TEST(AutoFeatures, GlyphOrderOnlyMovesLetterClassMembers) {
    Font font = glyph_font("b/62 a/61 a.init b.init a.sc");
    Font reversed = font;
    std::reverse(reversed.glyphs.begin(), reversed.glyphs.end());
    rebuild_glyph_index(reversed);
    std::string one = generate_auto_features(font, "\n");
    std::string other = generate_auto_features(reversed, "\n");
    EXPECT_NE(one, other);
    const std::string letters = "@LETTER = [b a a.init b.init a.sc];";
    ASSERT_NE(one.find(letters), std::string::npos) << one;
    one.replace(one.find(letters), letters.size(), "@LETTER = [a.sc b.init a.init a b];");
    EXPECT_EQ(one, other);
}

}  // namespace auto_features_test
