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

constexpr int k_width = 1200;
constexpr int k_height = 760;

std::string hex(std::uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X",
                  ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
    return text;
}

// The canvas's frame seen on one row: the central panel (slot 1), then exactly one pixel of
// the border (slot 7), then the canvas (slot 5). Answers the border's column, or -1.
int frame_column(const RgbaImage& image, int y, const ThemePalette& p) {
    for (int x = 2; x < image.width / 2; ++x) {
        if (pixel(image, x, y) == p[5] && pixel(image, x - 1, y) == p[7] && pixel(image, x - 2, y) == p[1]) return x - 1;
    }
    return -1;
}

TEST(WindowPixels, TheCanvasFrameIsOnePixelOfTheBorderColourInBothThemes) {
    if (!has_program("Xvfb")) GTEST_SKIP() << "no Xvfb";
    VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    const std::string font = testfiles::fixture("fonts/MutatorSans.ttf");
    ASSERT_TRUE(std::filesystem::exists(font)) << font;
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        const char* name = theme == Theme::Dark ? "dark" : "light";
        TempFolder data;
        const auto shot = data / "canvas.png";
        const ProgramRun run = shell("DISPLAY=" + x.display() + " " + testfiles::shell_program() + " '" + font + "' --theme=" +
                                         name + " --size=" + std::to_string(k_width) + "x" + std::to_string(k_height) +
                                         " --screenshot='" + shot.string() + "'",
                                     data.path());
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        const auto image = read_png(shot);
        ASSERT_TRUE(image) << name;
        ASSERT_EQ(image->width, k_width);
        const ThemePalette p = theme_palette(theme);
        // The left side of the first column, down the middle third of the window: every row
        // finds the same one-pixel border, which metric lines (drawn inside it) never cross.
        const int border = frame_column(*image, k_height / 2, p);
        ASSERT_GE(border, 0) << name << ": no one-pixel frame of " << hex(p[7]) << " between " << hex(p[1]) << " and "
                             << hex(p[5]) << "; on the row: " << hex(pixel(*image, 20, k_height / 2)) << " "
                             << hex(pixel(*image, 21, k_height / 2)) << " " << hex(pixel(*image, 22, k_height / 2))
                             << " " << hex(pixel(*image, 23, k_height / 2));
        int rows = 0, exact = 0;
        for (int y = k_height / 3; y < 2 * k_height / 3; ++y, ++rows) {
            if (pixel(*image, border, y) == p[7] && pixel(*image, border - 1, y) == p[1]) ++exact;
        }
        EXPECT_EQ(exact, rows) << name << ": the border column " << border;
        // Its top edge, down the column's middle: one row of the border colour over the canvas.
        const int mid = border + 60;
        int top = -1;
        for (int y = 90; y < k_height / 2; ++y) {
            if (pixel(*image, mid, y) == p[7] && pixel(*image, mid, y + 1) == p[5] && pixel(*image, mid, y - 1) == p[1]) {
                top = y;
                break;
            }
        }
        EXPECT_GE(top, 0) << name << ": no one-pixel top edge";
    }
}

// The French Review menu, opened with a click on its title: the first letter of its first entry
// ("Valider…") keeps the menu's inner margin from the border. The click is scripted input, so
// the picture follows it however busy the machine is.
TEST(WindowPixels, AMenusFirstLetterStandsClearOfItsBorder) {
    if (!has_program("Xvfb")) GTEST_SKIP() << "no Xvfb";
    VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    const std::string font = testfiles::fixture("fonts/MutatorSans.ttf");
    ASSERT_TRUE(std::filesystem::exists(font)) << font;

    // Where the title "Revue" is: after "Fichier", each title with twice the spacing of 6.
    float title_x = 0;
    {
        testing::Toolkit toolkit;
        const DocumentBarLayout layout = document_bar_layout(Lang::Fr, {0, 0, float(k_width), 50});
        const FontId body = proportional(12.5f);
        title_x = layout.menu_block.min_x + 6 + text_size(body, "Fichier").x + 12 + text_size(body, "Revue").x / 2;
    }
    TempFolder data;
    const auto shot = data / "menu.png";
    const ProgramRun run = shell("DISPLAY=" + x.display() + " " + testfiles::control_program() + " --data='" +
                                     data.path().string() + "' '" + font + "' --lang=fr --size=" +
                                     std::to_string(k_width) + "x" + std::to_string(k_height) + " '--keys=click:" +
                                     std::to_string(int(title_x)) + ";25' --screenshot='" + shot.string() + "'",
                                 data.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const auto image = read_png(shot);
    ASSERT_TRUE(image);
    const ThemePalette p = theme_palette(Theme::Dark);

    // The menu's left border: a column of the border colour under the title, 40 rows long at
    // least (an entry's letters never make such a run).
    int border = -1, top = -1;
    for (int column = int(title_x); column > int(title_x) - 60 && border < 0; --column) {
        for (int y = 30; y < 120; ++y) {
            int run_length = 0;
            while (y + run_length < k_height && pixel(*image, column, y + run_length) == p[7]) ++run_length;
            if (run_length >= 40) {
                border = column;
                top = y;
                break;
            }
        }
    }
    ASSERT_GE(border, 0) << "no open menu under the title at " << title_x;
    // The first entry's row: the first pixel that is not the menu's fill, right of the border.
    int first_ink = -1;
    for (int y = top + 1; y < top + 22; ++y) {
        for (int column = border + 1; column < border + 40; ++column) {
            if (pixel(*image, column, y) != p[2]) {
                if (first_ink < 0 || column < first_ink) first_ink = column;
                break;
            }
        }
    }
    ASSERT_GE(first_ink, 0) << "no letter in the first entry";
    EXPECT_GE(first_ink - border, 3) << "the first letter at " << first_ink << ", the border at " << border;
}

// Runs the shell on the fixture font and reads its screenshot.
std::optional<RgbaImage> shell_screenshot(const VirtualDisplay& x, int width, int height, const char* theme,
                                          std::string& failure) {
    TempFolder data;
    const auto shot = data / "shot.png";
    const std::string font = testfiles::fixture("fonts/MutatorSans.ttf");
    const ProgramRun run = shell("DISPLAY=" + x.display() + " " + testfiles::shell_program() + " '" + font + "' --theme=" + theme +
                                     " --size=" + std::to_string(width) + "x" + std::to_string(height) +
                                     " --screenshot='" + shot.string() + "'",
                                 data.path());
    if (run.status != 0) {
        failure = run.err;
        return std::nullopt;
    }
    return read_png(shot);
}

// At window sizes whose columns do not fall on whole pixels, every column's frame still fills
// exactly one pixel of the border colour on both sides, down the whole middle third; and the
// one-point line above each context strip fills one row of pixels of its slot.
TEST(WindowPixels, EveryColumnsFrameAndStripLineAreOnePixelAtUnevenSizes) {
    if (!has_program("Xvfb")) GTEST_SKIP() << "no Xvfb";
    VirtualDisplay x;
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    ASSERT_TRUE(std::filesystem::exists(testfiles::fixture("fonts/MutatorSans.ttf")));
    const ThemePalette p = theme_palette(Theme::Dark);
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{1201, 761}, Size{1333, 777}, Size{1111, 701}}) {
        const std::string what = std::to_string(size.w) + "x" + std::to_string(size.h);
        std::string failure;
        const auto image = shell_screenshot(x, size.w, size.h, "dark", failure);
        ASSERT_TRUE(image) << what << ": " << failure;
        ASSERT_EQ(image->width, size.w) << what;
        const int row = clear_column_row(*image, p);
        const std::vector<ColumnSpan> spans = column_spans(*image, row, p);
        ASSERT_GE(spans.size(), 2u) << what << ": the columns on row " << row;
        for (std::size_t c = 0; c < spans.size(); ++c) {
            // One pixel of the border at each end, and no more: a frame smeared over two
            // pixels shows blends of the border with the panel and the canvas instead.
            const int left = spans[c].first, right = spans[c].last;
            int rows = 0, exact = 0;
            for (int y = size.h / 3; y < 2 * size.h / 3; ++y, ++rows) {
                if (pixel(*image, left, y) == p[7] && pixel(*image, left - 1, y) == p[1] &&
                    pixel(*image, left + 1, y) != p[7] && pixel(*image, right, y) == p[7] &&
                    pixel(*image, right + 1, y) == p[1] && pixel(*image, right - 1, y) != p[7]) {
                    ++exact;
                }
            }
            EXPECT_EQ(exact, rows) << what << ": column " << c + 1 << " from " << left << " to " << right << ": "
                                   << hex(pixel(*image, left, row)) << " " << hex(pixel(*image, left + 1, row))
                                   << " … " << hex(pixel(*image, right - 1, row)) << " "
                                   << hex(pixel(*image, right, row));
            // Below the canvas, on the panel: the strip's line is one row of slot 6 between rows
            // of the panel's colour.
            const int mid = (spans[c].first + spans[c].last) / 2;
            int bottom = row;
            while (bottom + 1 < size.h && pixel(*image, mid, bottom + 1) != p[1]) ++bottom;
            int line = -1;
            for (int y = bottom + 1; y + 1 < size.h && y < bottom + 40; ++y) {
                if (pixel(*image, mid, y) == p[6] && pixel(*image, mid, y - 1) == p[1] &&
                    pixel(*image, mid, y + 1) == p[1]) {
                    line = y;
                    break;
                }
            }
            EXPECT_GE(line, 0) << what << ": no one-pixel line of " << hex(p[6]) << " above the strip of column "
                               << c + 1;
        }
    }
}

}  // namespace
}  // namespace control
