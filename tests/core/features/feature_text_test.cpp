/*
 * Tests how feature text is rebuilt. It covers strip_collisions_block, compose_feature_text, and
 * LanguageSystems pulling language system statements out of user code. Each test sets up a Font's
 * glyphs, fixes, auto_features flag and feature text, runs the function, and compares the whole
 * resulting text. The expected texts are built from the block markers defined below.
 */
#include <gtest/gtest.h>

#include "collide/feature_composition.h"
#include "core/feature_test_support.h"
#include "features/feature_text.h"
#include "features/language_system_statements.h"

using namespace core;
using namespace core::testing;

namespace {

// Start and end markers of the collisions block, the older collisions block and the automatic
// block, used to build inputs and expectations.
const std::string CS(collisions_block_start), CE(collisions_block_end);
const std::string OS(old_collisions_block_start), OE(old_collisions_block_end);
const std::string AS(auto_block_start), AE(auto_block_end);

// A font with glyphs "a" and "b" whose feature text is exactly `text`.
Font with_features(std::string text) {
    Font font = glyph_font("a b");
    font.features = std::move(text);
    return font;
}

}  // namespace

// (The plain stripping cases are with the designspace export's tests.)
TEST(FeatureText, StrippingCollisionsKeepsTheOtherBlocks) {
    const std::string current = CS + "\ny\n" + CE + "\n";
    const std::string automatic = AS + "\na\n" + AE + "\n";
    // Here the old-marker block is dropped while the `current` text before it is kept. The next
    // line drops a collisions block that follows an automatic block.
    EXPECT_EQ(strip_collisions_block(with_features(current + OS + "\nx\n" + OE + "\nU")), current + "U");
    EXPECT_EQ(strip_collisions_block(with_features(automatic + CS + "\nc\n" + CE + "\nU")), automatic + "U");
}

TEST(FeatureText, WithoutBlocksTheUserCodeStaysAsItIs) {
    // This font has no fixes and auto features are off. Both the old collisions block and the
    // stale automatic block go, the user's language system line stays first, and no DFLT line is
    // added.
    Font font = with_features(OS + "\nold\n" + OE + "\n" + AS + "\nstale\n" + AE + "\nlanguagesystem latn dflt;\nX");
    font.auto_features = false;
    compose_feature_text(font);
    EXPECT_EQ(font.features, "languagesystem latn dflt;\nX");
}

TEST(FeatureText, ComposedLayout) {
    // A collisions block and no user code: one line feed closes the text.
    Font font = glyph_font("b n b.short");
    // One Alternate fix, b before n, becomes the calt rule "sub b' [n] by b.short" inside the
    // collisions block, which takes the old block's place.
    font.fixes = {{"b", "n", FixKind::Alternate}};
    font.features = OS + "\nold block\n" + OE + "\n";
    compose_feature_text(font);
    EXPECT_EQ(font.features, "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n" + CS +
                                 "\n\nfeature calt {\n    sub b' [n] by b.short;\n} calt;\n" + CE + "\n");

    // Every language system goes in front, the user's included, each once and
    // DFLT dflt first; the rest of the user's code is kept as it was.
    const std::string rest =
        "feature kern { pos a b -10; } kern;\n# languagesystem latn dflt;\ntable name { nameid 9 \"languagesystem x y;\"; } name;\n";
    font = glyph_font("a b a.sc alpha/3B1");
    font.auto_features = true;
    // The doubled space in the user's latn line is normalised. The commented line and the quoted
    // string inside `rest` are not language system statements, so `rest` must come back untouched
    // after the automatic block.
    font.features = "languagesystem  latn dflt;\n" + rest + "languagesystem DFLT dflt; languagesystem cyrl dflt;\n";
    compose_feature_text(font);
    // Order is DFLT dflt first, then latn and grek, then the user's cyrl, and latn appears only
    // once although the user also wrote it.
    EXPECT_EQ(font.features, "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nlanguagesystem grek dflt;\n"
                             "languagesystem cyrl dflt;\n" +
                                 AS + "\n\nfeature smcp {\n    sub a by a.sc;\n} smcp;\n" + AE + "\n" + rest);
}

TEST(FeatureText, ComposingTwiceGivesTheSameText) {
    std::vector<FeatureCase> cases = auto_feature_cases();
    cases.insert(cases.end(), collisions_cases().begin(), collisions_cases().end());
    for (const FeatureCase& c : cases) {
        Font font = case_font(c);
        const std::string user = "feature kern {\n    pos a a -5;\n} kern;\n";
        // Every auto-feature and collisions case gets an old block to discard, its own user code,
        // and a kern feature that must end the composed text.
        font.features = OS + "\n# an older collisions block\n" + OE + "\n" + c.user + user;
        compose_feature_text(font);
        const std::string once = font.features;
        EXPECT_EQ(once.find("quillvane"), std::string::npos) << c.title;
        EXPECT_TRUE(once.ends_with(user)) << c.title << "\n" << once;
        // Composing the already composed text must reproduce it exactly.
        compose_feature_text(font);
        EXPECT_EQ(font.features, once) << c.title;
    }
}

TEST(LanguageSystems, TakenFromTheirLines) {
    struct Case {
        const char* text;
        const char* rest;
        std::vector<std::string> lines;
    };
    // Each case gives the input, the text left once statements are taken, and the normalised
    // statements. A statement's line goes with its line feed, but a trailing comment stays in the
    // rest. "mylanguagesystem" and a statement without a language are left alone. In the last case
    // both DFLT statements come first, dflt ahead of abc.
    const Case cases[] = {
        {"languagesystem latn dflt;\nX\n", "X\n", {"languagesystem latn dflt;"}},
        {"X\n  languagesystem\tarab  URD ;  \nY", "X\nY", {"languagesystem arab URD;"}},
        {"languagesystem latn dflt; # Latin\n", " # Latin\n", {"languagesystem latn dflt;"}},
        {"# languagesystem latn dflt;\n\"languagesystem a b;\"", "# languagesystem latn dflt;\n\"languagesystem a b;\"", {}},
        {"mylanguagesystem a b;\nlanguagesystem latn;\n", "mylanguagesystem a b;\nlanguagesystem latn;\n", {}},
        {"languagesystem latn dflt;languagesystem DFLT abc;\nlanguagesystem DFLT dflt;", "",
         {"languagesystem DFLT dflt;", "languagesystem DFLT abc;", "languagesystem latn dflt;"}},
    };
    for (const Case& c : cases) {
        LanguageSystems systems;
        EXPECT_EQ(systems.take_from(c.text), c.rest) << c.text;
        EXPECT_EQ(systems.lines(), c.lines) << c.text;
    }
}
