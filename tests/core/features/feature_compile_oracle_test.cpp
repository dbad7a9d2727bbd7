/*
 * Runs every automatic-feature case and every collisions case through the feature compiler, both
 * the composed feature text and each generated block alone, and requires each verdict to be empty.
 * A second test compiles a fixture project that uses every convention, loads the result for
 * shaping, and checks that ligatures, small capitals, alternates, figures, fractions and
 * positional forms come out of the shaped text as the generated rules intend.
 */
#include <gtest/gtest.h>

#include "collide/collisions_block.h"
#include "collide/feature_composition.h"
#include "compile/compile.h"
#include "core/build_test_support.h"
#include "core/feature_test_support.h"
#include "features/auto_features.h"
#include "model/project_reader.h"
#include "shaping/shape_text.h"
#include "test_files.h"

using namespace core;
using namespace core::testing;

namespace {

/// Glyph names of the text shaped with the font's own features and the toggles.
std::vector<std::string> shaped(const ShapingFont& font, const char* text, std::vector<FeatureToggle> features = {},
                                std::optional<std::string_view> language = std::nullopt) {
    std::vector<std::string> names;
    // Glyph ids from the shaper become names through the loaded font's table; at() throws rather
    // than reading past it.
    for (const ShapedGlyph& g : shape_text(font, text, features, {}, language)) names.push_back(font.glyph_names.at(g.glyph_id));
    return names;
}

using Names = std::vector<std::string>;

}  // namespace

// Whatever the generators write must go through the feature compiler: every
// golden case, composed with the user's code, and each block on its own.
TEST(FeatureCompile, EveryGeneratedTextCompiles) {
    // A copy, since the shared cases are const and the collisions cases are appended to it.
    std::vector<FeatureCase> cases = auto_feature_cases();
    cases.insert(cases.end(), collisions_cases().begin(), collisions_cases().end());
    std::vector<FeaCheck> checks;
    for (const FeatureCase& c : cases) {
        Font font = case_font(c);
        // Both blocks are generated before compose_feature_text, whose result the composed check
        // reads from font.features.
        const std::string automatic = generate_auto_features(font, "\n" + c.user);
        const std::string collisions = generate_collisions_block(font);
        compose_feature_text(font);
        checks.push_back({c.title + " (composed)", font, font.features});
        // Empty blocks are skipped rather than compiled on their own.
        if (!automatic.empty()) checks.push_back({c.title + " (automatic block)", font, automatic});
        if (!collisions.empty()) checks.push_back({c.title + " (collisions block)", font, collisions});
    }
    Result<Font> fixture = load_project_file(testfiles::fixture("features/every_convention.vellumar"));
    ASSERT_TRUE(fixture) << fixture.error();
    compose_feature_text(*fixture);
    checks.push_back({"every convention", *fixture, fixture->features});

    // Each check gets a verdict string; an empty one means the compiler took the text.
    for (const std::string& verdict : fealib_verdicts(checks)) EXPECT_EQ(verdict, "");
}

TEST(FeatureCompile, ConventionsShapeInTheCompiledFont) {
    Result<Font> source = load_project_file(testfiles::fixture("features/every_convention.vellumar"));
    ASSERT_TRUE(source) << source.error();
    Result<FontBytes> bytes = compile_font(*source);
    ASSERT_TRUE(bytes) << bytes.error();
    Result<ShapingFont> loaded = load_shaping_font(*bytes);
    ASSERT_TRUE(loaded) << loaded.error();
    const ShapingFont& font = *loaded;

    // The collisions block's ligature, kept out of Turkish; an automatic one.
    EXPECT_EQ(shaped(font, "fi"), (Names{"f_i"}));
    // With the language set to tr the f_i ligature is withheld, leaving two glyphs.
    EXPECT_EQ(shaped(font, "fi", {}, "tr"), (Names{"f", "i"}));
    EXPECT_EQ(shaped(font, "ff"), (Names{"f_f"}));
    EXPECT_EQ(shaped(font, "aA", {{"smcp"}, {"c2sc"}}), (Names{"a.sc", "a.sc"}));
    EXPECT_EQ(shaped(font, "aa"), (Names{"a", "a.alt1"}));
    EXPECT_EQ(shaped(font, "a", {{"ss01"}}), (Names{"a.ss01"}));
    EXPECT_EQ(shaped(font, "12", {{"onum"}}), (Names{"one.osf", "two.osf"}));
    EXPECT_EQ(shaped(font, "123/45", {{"frac"}}),
              (Names{"one.numr", "two.numr", "three.numr", "fraction", "four.dnom", "five.dnom"}));
    // Latin final forms through the contextual lookups, Arabic ones from the shaper.
    EXPECT_EQ(shaped(font, "ee e"), (Names{"e", "e.fina", "space", "e.fina"}));
    // The names come back in the order shown, so the three joined beh read final, medial, initial.
    EXPECT_EQ(shaped(font, "\u0628\u0628\u0628"), (Names{"beh-ar.fina", "beh-ar.medi", "beh-ar.init"}));
    EXPECT_EQ(shaped(font, "\u0628"), (Names{"beh-ar.isol"}));
    // Compiling must leave no build folder behind.
    EXPECT_TRUE(leftover_build_folders().empty());
}
