// Join fusion with a hostile `melt`: the fuse radius never passes the widest stroke, so any melt
// inks as fast as the largest radius does, on screen and in the exported font alike.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "brush/ink.h"
#include "brush/offset_ink.h"
#include "core/ink_test_support.h"
#include "model/outline.h"

namespace ink_melt_test {

using namespace core;
using namespace ink_testing;

namespace {

constexpr NodeKind M = NodeKind::Move, L = NodeKind::Line;

// Two 500-unit strokes crossing, brush 40 to 60, fused with the melt given.
Layer crossing_strokes(double melt) {
    Brush b{"fondu", Nib::Round, 40, 60, 1, 0, 0, 0, 0, melt};
    return brushed(b, {stroke({node(0, 0, M), node(500, 500, L)}), stroke({node(0, 500, M), node(500, 0, L)})});
}

}  // namespace

TEST(InkMelt, AHugeMeltFusesAsTheWidestStrokeDoes) {
    // The radius is melt × max / 2: at the bound, kMaxStrokeWidth.
    const Layer at_bound = crossing_strokes(kMaxStrokeWidth * 2 / 60);
    const std::vector<Contour> screen = ink_layer_for_display(at_bound).contours;
    const std::vector<Contour> font = ink_layer_for_export(at_bound).contours;
    ASSERT_FALSE(screen.empty());
    // Fusion fills between the arms: far more ink than the two strokes alone.
    const SweepComparison swept = compare_with_sweep(screen, at_bound);
    EXPECT_GT(swept.differ, 0.5 * swept.swept);
    for (const double melt : {1000.0, 1e6, std::numeric_limits<double>::infinity()}) {
        const Layer layer = crossing_strokes(melt);
        EXPECT_EQ(ink_layer_for_display(layer).contours, screen) << "melt " << melt;
        EXPECT_EQ(ink_layer_for_export(layer).contours, font) << "melt " << melt;
    }
}

}  // namespace ink_melt_test
