// Counters on screen and in the font: a loop drawn with a brush that nearly closes it keeps on
// screen the counter that the export keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "brush/ink.h"
#include "brush/offset_ink.h"
#include "core/ink_test_support.h"
#include "model/outline.h"

namespace ink_counter_test {

using namespace core;
using namespace ink_testing;

namespace {

constexpr NodeKind M = NodeKind::Move, C = NodeKind::Curve, O = NodeKind::Off;

// One open stroke round a circle of radius 60 about the origin, back to where it starts.
Contour loop_of_radius_60() {
    const double r = 60, k = 0.5523 * r;
    return stroke({node(r, 0, M), node(r, k, O), node(k, r, O), node(0, r, C), node(-k, r, O), node(-r, k, O),
                   node(-r, 0, C), node(-r, -k, O), node(-k, -r, O), node(0, -r, C), node(k, -r, O), node(r, -k, O),
                   node(r, 0, C)});
}

// The area of the holes (clockwise contours).
double counter_area(const std::vector<Contour>& contours) {
    double a = 0;
    for (const Contour& c : contours) {
        const double s = contour_signed_area(c);
        if (s < 0) a -= s;
    }
    return a;
}

}  // namespace

TEST(InkCounters, TheScreenKeepsTheCountersThatTheExportKeeps) {
    // Widths 80 to 116 leave true counters of radius 20 down to 2 (1,257 down to 13 units²);
    // from 120 the brush covers the middle.
    for (const double width : {80.0, 90.0, 96.0, 100.0, 104.0, 110.0, 116.0, 120.0, 124.0}) {
        const Layer layer = brushed(round_pen(width), {loop_of_radius_60()});
        const double screen = counter_area(ink_layer_for_display(layer).contours);
        const double font = counter_area(ink_layer_for_export(layer).contours);
        const double truth = std::numbers::pi * std::pow(std::max(60 - width / 2, 0.0), 2);
        const std::string what = "width " + std::to_string(width) + ": screen " + std::to_string(screen) +
                                 ", export " + std::to_string(font) + ", true " + std::to_string(truth);
        EXPECT_NEAR(font, truth, std::max(0.1 * truth, 25.0)) << what;
        if (font >= 100)
            EXPECT_NEAR(screen, font, 0.1 * font) << what;
        else
            EXPECT_EQ(screen > 0, font > 0) << what;
    }
}

}  // namespace ink_counter_test
