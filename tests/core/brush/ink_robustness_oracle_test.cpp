// A random brush font compiled by fontmake: the inked masters of random skeletons interpolate
// into one variable font.
#include <gtest/gtest.h>

#include "compile/compatibility.h"
#include "core/brush/random_brush_font.h"
#include "core/build_test_support.h"

namespace ink_robustness_oracle_test {

using namespace core;
using namespace ink_testing;

TEST(InkRobustness, RandomTwoMasterBrushFontCompilesIntoOneVariableFont) {
    Dice dice(1215);
    const Font font = random_font(dice, 24, 2);
    ASSERT_TRUE(find_uninterpolable_glyphs(font).empty());
    EXPECT_EQ(core::testing::compiled_axes(font), "wght");
}

}  // namespace ink_robustness_oracle_test
