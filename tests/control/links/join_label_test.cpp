/*
 * Checks join_label's English and French wording for each kind of JoinMeasure, and fixed_text's
 * rounding, which these cases show to round half to even on the stored binary value.
 */
#include <gtest/gtest.h>

#include "links/join_label.h"

using namespace control;

namespace {

// A measure holding only a gap of distance d, from the origin to (d, 0).
JoinMeasure with_gap(double d) {
    JoinMeasure m;
    m.gap = JoinGap{{0, 0}, d, {d, 0}};
    return m;
}

// One crossing at (1, 2) whose angle is also the corner angle, with an optional knot of the given
// size at (3, 4).
JoinMeasure with_corner(double angle, std::optional<double> knot = std::nullopt) {
    JoinMeasure m;
    m.crossings = {{1, 2, angle}};
    m.corner_angle = angle;
    if (knot) m.knot = JoinKnot{*knot, {3, 4}};
    return m;
}

}  // namespace

TEST(JoinLabel, BothLanguages) {
    JoinMeasure knot_only;
    knot_only.knot = JoinKnot{7.6, {0, 0}};
    struct Case {
        const char* what;
        JoinMeasure measure;
        const char* en;
        const char* fr;
    };
    // Gaps and corners print as whole numbers, 12.5 giving 12 and 13.5 giving 14; a knot with no
    // crossing still reads as a blended join.
    const Case cases[] = {
        {"ligature", JoinMeasure::skipped(), "ligature", "ligature"},
        {"gap", with_gap(12.4), "gap 12", "écart 12"},
        {"gap, a tie to even below", with_gap(12.5), "gap 12", "écart 12"},
        {"gap, a tie to even above", with_gap(13.5), "gap 14", "écart 14"},
        {"nothing", JoinMeasure{}, "blended join", "raccord fondu"},
        {"a knot without crossing", knot_only, "blended join", "raccord fondu"},
        {"corner and knot", with_corner(35.2, 7.6), "join 35° · knot 8", "raccord 35° · nœud 8"},
        {"corner", with_corner(89.6), "join 90°", "raccord 90°"},
        {"corner, a tie to even", with_corner(0.5), "join 0°", "raccord 0°"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(join_label(c.measure, true), c.en);
        EXPECT_EQ(join_label(c.measure, false), c.fr);
    }
}

TEST(JoinLabel, FixedText) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Negative values that round to zero keep their sign; 0.35 and 12.45 are stored just below
    // those decimals, so they round down.
    const Case cases[] = {
        {2.5, 0, "2"}, {3.5, 0, "4"}, {-0.4, 0, "-0"}, {0.25, 1, "0.2"}, {0.35, 1, "0.3"},  // 0.35 is below .35
        {-0.04, 1, "-0.0"}, {0, 1, "0.0"}, {431.5, 0, "432"}, {12.45, 1, "12.4"},
    };
    for (const Case& c : cases) EXPECT_EQ(fixed_text(c.value, c.decimals), c.text) << c.value;
}
