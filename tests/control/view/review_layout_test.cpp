/*
 * Checks the pure layout helpers of the review view against fixed inputs with exact expected
 * strings and numbers. The helpers cover the empty-list message, how style columns share a width,
 * the framing box and scale of a glyph drawing, where a mark's note field goes, mark and location
 * labels, and colour scaling.
 */
#include "view/review_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace control {
namespace {

TEST(EmptyListReason, NamesTheFilterAndTheEndOfTheListOutranksIt) {
    struct Case {
        EmptyListFacts facts;
        Lang lang;
        std::string_view reason;
    };
    using M = ReviewMode;
    // The last two cases set the fourth fact. They get the end-of-list message whatever the first
    // fact, mode or filter is.
    const Case cases[] = {
        {{true, M::Joins, StatusFilter::ToFix, false, false}, Lang::En, "This pass holds no pair of the font."},
        {{true, M::Glyphs, StatusFilter::All, false, false}, Lang::Fr, "Cette passe ne contient aucun glyphe de la fonte."},
        {{false, M::Glyphs, StatusFilter::All, false, false}, Lang::En, "No glyph in this group."},
        {{false, M::Glyphs, StatusFilter::NotSeen, false, false}, Lang::Fr, "Plus rien à voir dans ce filtre."},
        {{false, M::Joins, StatusFilter::Changed, false, false}, Lang::En, "No pair changed since the previous version."},
        {{false, M::Joins, StatusFilter::Suspicious, false, false}, Lang::En, "Measuring the joins…"},
        {{false, M::Joins, StatusFilter::Suspicious, false, true}, Lang::En,
         "No suspicious pair: the measured joins have no corner and no gap."},
        {{true, M::Joins, StatusFilter::Suspicious, true, false}, Lang::En, "End of the list for this filter."},
        {{false, M::Glyphs, StatusFilter::Approved, true, true}, Lang::Fr, "Fin de la liste pour ce filtre."},
    };
    // The comparison is on exact text, so any change of wording or of ellipsis character in the
    // returned message fails here.
    for (const Case& c : cases) EXPECT_EQ(empty_list_reason(c.facts, c.lang), c.reason);
}

TEST(StyleColumns, ShareTheWidthTwelvePointsApart) {
    // Two gaps of 12 come out of 912, leaving 888, which gives three columns of 296 each.
    const StyleColumns three = style_columns(912, 3, true);
    EXPECT_FLOAT_EQ(three.width, 296);
    // Each column starts one width plus one gap after the last. Column 2 from origin 20 is 20 + 2
    // × (296 + 12) = 636.
    EXPECT_FLOAT_EQ(three.x(20, 2), 20 + 2 * 308);
    EXPECT_NEAR(three.context_height, 50.32f, 1e-4);
    EXPECT_FLOAT_EQ(style_columns(2000, 1, true).context_height, 76);
    EXPECT_FLOAT_EQ(style_columns(912, 0, false).width, 912) << "no visible style still makes one column";
    // With the third argument false, no context strip is given any height.
    EXPECT_FLOAT_EQ(style_columns(912, 3, false).context_height, 0);
}

TEST(ContentBox, FramesMetricsAndOutlinesAndCentresANarrowGlyph) {
    const FrameInput wide[] = {
        {600, {750, 700, 500, -250}, core::Rect{-20, -10, 610, 760}, std::nullopt},
        {640, {800, 720, 520, -200}, std::nullopt, core::Rect{0, -300, 500, 700}},
    };
    // The expected box is the union of advances, metrics and outlines, widened by 70 on each side.
    // For example, the outline's x0 of −20 gives −90, and the second glyph's advance of 640 gives
    // 710.
    const ContentBox b = content_box(wide, 1000);
    EXPECT_DOUBLE_EQ(b.x0, -90);
    EXPECT_DOUBLE_EQ(b.x1, 710);
    EXPECT_DOUBLE_EQ(b.y0, -370);
    EXPECT_DOUBLE_EQ(b.y1, 870);

    const FrameInput narrow[] = {{100, {800, 700, 500, -200}, core::Rect{20, 0, NAN, 700}, std::nullopt}};
    const ContentBox n = content_box(narrow, 1000);
    // The 100-wide glyph is widened to 500 around its middle at 50, then padded by 70. The NaN
    // edge of its outline does not reach the box.
    EXPECT_DOUBLE_EQ(n.x0, 50 - 250 - 70);
    EXPECT_DOUBLE_EQ(n.x1, 50 + 250 + 70);
    EXPECT_GT(base_scale(300, 400, n), 0.01f);
    // A tiny drawing area still gets a scale of 0.01, never less.
    EXPECT_FLOAT_EQ(base_scale(10, 10, n), 0.01f);
    EXPECT_FLOAT_EQ(drawing_height(300, 250, 50), 120);
}

TEST(MarkNoteField, FlipsLeftNearTheEdgeAndStaysInTheDrawing) {
    ImVec2 right = mark_note_field_at(ImVec2(100, 200), 600, 100, 500);
    EXPECT_FLOAT_EQ(right.x, 121);
    EXPECT_FLOAT_EQ(right.y, 186);
    ImVec2 left = mark_note_field_at(ImVec2(400, 90), 600, 100, 500);
    EXPECT_FLOAT_EQ(left.x, 139);
    EXPECT_FLOAT_EQ(left.y, 106);
    // A point at 499, just above the bottom limit of 500, has its field pulled up to 466.
    EXPECT_FLOAT_EQ(mark_note_field_at(ImVec2(100, 499), 600, 100, 500).y, 466);
}

TEST(MarkLabels, NumberFromTheFirstAndAddTheNote) {
    const Mark marks[] = {{1, 2, "", ""}, {3, 4, "Bold", "trop gras"}};
    const auto labels = mark_labels(marks, 1);
    // Numbering starts at the given first value, and a note is appended only to a mark that has
    // one.
    EXPECT_EQ(join_texts(labels, "  ·  "), "1  ·  2 trop gras");
    const core::AxisSetting location[] = {{"wght", 399.6f}, {"wdth", 100}};
    // Axis values are rounded, so 399.6 shows as 400.
    EXPECT_EQ(join_texts(location_labels(location), " "), "wght 400 wdth 100");
}

TEST(ScaledColour, ScalesThePremultipliedChannels) {
    EXPECT_EQ(scaled_colour({255, 255, 255, 255}, 0.5f), packed({255, 255, 255, 128}));
    // Each channel is doubled and clamped at 255: 200 becomes 255, 100 becomes 200 and 50 becomes
    // 100.
    EXPECT_EQ(scaled_colour({200, 100, 50, 255}, 2), packed({255, 200, 100, 255}));
    EXPECT_EQ(scaled_colour({10, 20, 30, 255}, 0), packed({0, 0, 0, 0}));
}

}  // namespace
}  // namespace control
