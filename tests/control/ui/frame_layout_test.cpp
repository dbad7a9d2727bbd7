/*
 * Checks frame_layout's rectangles for a window size and whether a font is open, and which
 * characters strip_whitespace removes. Rects are given as left, top, right, bottom; with a font,
 * the bars stack from the top and bottom, and the side panel and central area share the band
 * between the nav bar and the item bar.
 */
#include "ui/frame_layout.h"

#include <gtest/gtest.h>

namespace control {
namespace {

TEST(FrameLayout, WithoutAFontOnlyTheTopBarStatusBarAndCentralArea) {
    FrameLayout layout = frame_layout(1380, 880, false);
    EXPECT_EQ(layout.top_bar, (Rect{0, 0, 1380, 50}));
    EXPECT_EQ(layout.status_bar, (Rect{0, 856, 1380, 880}));
    EXPECT_EQ(layout.central, (Rect{0, 50, 1380, 856}));
    EXPECT_FALSE(layout.nav_bar);
    EXPECT_FALSE(layout.item_bar);
    EXPECT_FALSE(layout.side_panel);
}

TEST(FrameLayout, WithAFontTheBarsStackAndTheSidePanelTakesTheRight) {
    FrameLayout layout = frame_layout(1380, 880, true);
    EXPECT_EQ(layout.top_bar, (Rect{0, 0, 1380, 50}));
    EXPECT_EQ(layout.nav_bar, (Rect{0, 50, 1380, 82}));
    EXPECT_EQ(layout.status_bar, (Rect{0, 856, 1380, 880}));
    EXPECT_EQ(layout.item_bar, (Rect{0, 812, 1380, 856}));
    // The side panel is 284 wide (1380 − 1096) and spans the same vertical band as central, 82 to
    // 812.
    EXPECT_EQ(layout.side_panel, (Rect{1096, 82, 1380, 812}));
    EXPECT_EQ(layout.central, (Rect{0, 82, 1096, 812}));
}

TEST(FrameLayout, ATinyWindowNeverGivesNegativeSizes) {
    for (float size : {0.0f, 40.0f, 100.0f, -5.0f}) {
        FrameLayout layout = frame_layout(size, size, true);
        // With a font open, nav_bar, item_bar and side_panel are expected to be present even at
        // zero or negative size.
        for (const Rect& r : {layout.top_bar, *layout.nav_bar, layout.status_bar, *layout.item_bar, *layout.side_panel,
                              layout.central}) {
            EXPECT_GE(r.width(), 0) << size;
            EXPECT_GE(r.height(), 0) << size;
        }
    }
    // At height 60 the top bar keeps its full 50, the nav bar gets the 10 left, and the status bar
    // gets nothing.
    FrameLayout small = frame_layout(200, 60, true);
    EXPECT_EQ(small.top_bar.height(), 50);
    EXPECT_EQ(small.nav_bar->height(), 10);
    EXPECT_EQ(small.status_bar.height(), 0);
    EXPECT_EQ(small.side_panel->width(), 200);
}

TEST(StripWhitespace, RemovesUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(strip_whitespace("a \u2192 n"), "a\u2192n");
    EXPECT_EQ(strip_whitespace("\tU+\u00A0004\u30001\n"), "U+0041");
    EXPECT_EQ(strip_whitespace("a\u200Bb"), "a\u200Bb");  // zero-width space is not White_Space
    EXPECT_EQ(strip_whitespace("\u0085\u1680\u2000\u200A\u2028\u2029\u202F\u205F"), "");
    EXPECT_EQ(strip_whitespace("\xFF" "a"), "\xFF" "a");  // a stray byte is kept as it is
}

}  // namespace
}  // namespace control
