/*
 * Checks the generated collisions feature text against the shared golden cases, and checks the
 * order in which ligature fixes are sorted.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "collide/collisions_block.h"
#include "core/feature_test_support.h"

using namespace core;
using namespace core::testing;

namespace {

Fix lig(const char* a, const char* b) { return {a, b, FixKind::Ligature}; }

}  // namespace

TEST(CollisionsBlock, GoldenTexts) {
    for (const FeatureCase& c : collisions_cases()) EXPECT_EQ(generate_collisions_block(case_font(c)), c.expected) << c.title;
}

TEST(CollisionsBlock, LigatureOrder) {
    std::vector<Fix> fixes{lig("f", "l"), lig("f", "j"), lig("f", "f_i"), lig("f__f", "i"), lig("e", "z")};
    std::stable_sort(fixes.begin(), fixes.end(), compare_ligature_fixes);
    // Longer combinations come first. The two-piece fixes follow in alphabetical order.
    EXPECT_EQ(fixes, (std::vector<Fix>{lig("f__f", "i"), lig("f", "f_i"), lig("e", "z"), lig("f", "j"), lig("f", "l")}));
    EXPECT_EQ(ligature_name("f_f", "i"), "f_f_i");
}
