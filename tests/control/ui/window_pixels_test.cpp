// What the window really shows, read from the program's own screenshots under a virtual X
// server: one-point lines land on one row or column of pixels in the colour of their slot, and
// a menu's entries stand clear of its border. Skipped without Xvfb (and, for the menu, without
// xdotool to open it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../virtual_display.h"
#include "review/document_bar.h"
#include "test_files.h"
#include "toolkit_fixture.h"
#include "ui/fonts.h"
#include "ui/palette.h"

namespace control {
namespace {

using testutil::ProgramRun;
using testutil::read_png;
using testutil::shell;
using testutil::TempFolder;
using testutil::VirtualDisplay;

constexpr int k_width = 1200;
constexpr int k_height = 760;

// The colour of a pixel, opaque, as the palette packs it.
std::uint32_t pixel(const RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels.data() + (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4;
    return packed(Rgba8{p[0], p[1], p[2], 255});
}

std::string hex(std::uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X",
                  ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
    return text;
}

bool has_program(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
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
        const ProgramRun run = shell("DISPLAY=" + x.display() + " " + VELLUMAR_SHELL_BIN + " '" + font + "' --theme=" +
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
// ("Valider…") keeps the menu's inner margin from the border.
TEST(WindowPixels, AMenusFirstLetterStandsClearOfItsBorder) {
    if (!has_program("Xvfb") || !has_program("xdotool")) GTEST_SKIP() << "no Xvfb or no xdotool";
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
    // Entries that do nothing hold the picture back while the click opens the menu.
    std::string keys = "nop";
    for (int i = 0; i < 200; ++i) keys += ",nop";
    const std::string display = "DISPLAY=" + x.display() + " ";
    const std::string program = display + VELLUMAR_CONTROL_BIN + " --data='" + data.path().string() + "' '" + font +
                                "' --lang=fr --size=" + std::to_string(k_width) + "x" + std::to_string(k_height) +
                                " --keys=" + keys + " --screenshot='" + shot.string() + "'";
    // Pointer events through the X test extension, spaced out so that even a busy program
    // sees the pointer on the title before the press: events that wait for one frame together
    // would all land where the pointer ended.
    const std::string click = display + "timeout 60 xdotool search --sync --name 'Vellumar Dizuduz' >/dev/null; sleep 2; " +
                              display + "xdotool mousemove " + std::to_string(int(title_x)) + " 25 sleep 0.5 " +
                              "mousedown 1 sleep 0.3 mouseup 1";
    const auto script = data / "run.sh";
    testutil::write_text(script, "( " + click + " ) >/dev/null 2>&1 &\n" + program + "\n");
    const ProgramRun run = shell("sh '" + script.string() + "'", data.path());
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

}  // namespace
}  // namespace control
