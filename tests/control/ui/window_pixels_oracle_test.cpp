// What the window really shows, read from the program's own screenshots under a virtual X
// server: one-point lines land on one row or column of pixels in the colour of their slot, and
// a menu's entries stand clear of its border (the menu opened by a scripted click). Skipped
// without Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../virtual_display.h"
#include "panels/document_bar.h"
#include "test_files.h"
#include "toolkit_fixture.h"
#include "platform/fonts.h"
#include "ui/palette.h"
#include "screenshot_pixels.h"

namespace control {
namespace {

using testutil::ProgramRun;
using testutil::read_png;
using testutil::shell;
using testutil::TempFolder;
using testutil::VirtualDisplay;
using namespace screenshot_pixels;


// MutatorSans LightWide's strokes are under a pixel wide in its context strip at 1440 × 900:
// on a software renderer without multisampling, its "HHAHH OOAOO" still shows ten whole
// letters, no crossbar, stem, leg or bowl lost, so the ink falls into exactly ten pieces.
TEST(WindowPixels, TheThinStrokesOfAContextStripStayVisible) {
    if (!has_program("Xvfb")) GTEST_SKIP() << "no Xvfb";
    if (!has_program("fontmake")) GTEST_SKIP() << "no fontmake to compile the proofing words' font";
    VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    const std::string font = testfiles::fixture("mutatorsans/MutatorSans.designspace");
    ASSERT_TRUE(std::filesystem::exists(font)) << font;
    constexpr int k_w = 1440, k_h = 900;
    TempFolder data;
    const auto shot = data / "strip.png";
    const ProgramRun run = shell("DISPLAY=" + x.display() + " " + testfiles::control_program() + " --data='" +
                                     data.path().string() + "' '" + font + "' --lang=en --theme=dark --glyph=A --size=" +
                                     std::to_string(k_w) + "x" + std::to_string(k_h) + " --screenshot='" +
                                     shot.string() + "'",
                                 data.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const auto image = read_png(shot);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, k_w);
    const ThemePalette p = theme_palette(Theme::Dark);
    const int row = clear_column_row(*image, p);
    const std::vector<ColumnSpan> spans = column_spans(*image, row, p);
    ASSERT_EQ(spans.size(), 4u) << "the four masters' columns on row " << row;
    // LightWide is the third column; its strip lies under it, above the target's underline.
    const ColumnSpan light_wide = spans[2];
    const int mid = (light_wide.first + light_wide.last) / 2;
    int bottom = row;
    while (bottom + 1 < k_h && pixel(*image, mid, bottom + 1) != p[1]) ++bottom;
    int underline = -1;
    for (int y = bottom + 1; y < k_h && underline < 0; ++y) {
        for (int c = light_wide.first; c <= light_wide.last; ++c) {
            if (pixel(*image, c, y) == p[14]) {
                underline = y;
                break;
            }
        }
    }
    ASSERT_GT(underline, bottom + 10) << "no underline under the strip's target letters";
    // The underline's smoothed top edge is the row above it.
    const Rect band{float(light_wide.first), float(bottom + 1), float(light_wide.last + 1), float(underline - 1)};
    EXPECT_EQ(ink_pieces(*image, band, p.colour(1), p.colour(10)), 10)
        << "the strip between rows " << bottom + 1 << " and " << underline;
}

}  // namespace
}  // namespace control
