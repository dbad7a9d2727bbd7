// The window at the desktop's content scale, read from the program's own screenshots under a
// virtual X server whose Xft.dpi gives the scale (96 for 1, 120 for 1.25, 144 for 1.5, 168 for
// 1.75, 192 for 2): the same window size in points shows the interface that many times as
// large, its lines on whole pixels, and a click at a button's place in pixels reaches the
// button. Skipped without Xvfb or xrdb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "../virtual_display.h"
#include "platform/content_scale.h"
#include "record/review_file.h"
#include "test_files.h"
#include "ui/palette.h"

namespace control {
namespace window_scale_test {

using testutil::ProgramRun;
using testutil::read_png;
using testutil::shell;
using testutil::TempFolder;
using testutil::VirtualDisplay;

constexpr int k_width = 980;  // the least window, in points
constexpr int k_height = 640;

bool has_program(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

std::uint32_t pixel(const RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels.data() + (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4;
    return packed(Rgba8{p[0], p[1], p[2], 255});
}

// The rows, down a column, of the first run of the colour at or below `from`: [first, end).
struct PixelRun {
    int first = -1, end = -1;
    int length() const { return end - first; }
};

PixelRun run_down(const RgbaImage& image, int x, int from, std::uint32_t colour) {
    PixelRun run;
    for (int y = from; y < image.height; ++y) {
        if (pixel(image, x, y) != colour) continue;
        run.first = y;
        while (y < image.height && pixel(image, x, y) == colour) ++y;
        run.end = y;
        break;
    }
    return run;
}

// The rows between `top` and `bottom` where some pixel of the columns [x0, x1) is not the
// fill: the height of the ink of a line of text.
int ink_height(const RgbaImage& image, int x0, int x1, int top, int bottom, std::uint32_t fill) {
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (pixel(image, x, y) == fill) continue;
            if (first < 0) first = y;
            last = y;
            break;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

struct Scale {
    int dpi;
    float scale;
};
constexpr Scale k_scales[] = {{96, 1}, {120, 1.25f}, {144, 1.5f}, {168, 1.75f}, {192, 2}};

std::optional<RgbaImage> screenshot(const VirtualDisplay& x, const std::string& program_and_fonts, const char* name) {
    TempFolder data;
    const auto shot = data / name;
    const ProgramRun run = shell("DISPLAY=" + x.display() + " " + program_and_fonts + " --lang=en --size=" +
                                     std::to_string(k_width) + "x" + std::to_string(k_height) + " --screenshot='" +
                                     shot.string() + "'",
                                 data.path());
    EXPECT_EQ(run.status, 0) << run.err;
    return read_png(shot);
}

// The welcome screen and the review screen at each scale: the picture is the framebuffer's,
// the bars are their heights in points times the scale with their separators on whole rows in
// the separator's colour, a line of text is as many times as tall, and the metric lines on the
// canvas are whole rows of their colour.
TEST(WindowScale, TheInterfaceIsDrawnAtTheDesktopsScale) {
    if (!has_program("Xvfb") || !has_program("xrdb")) GTEST_SKIP() << "no Xvfb or no xrdb";
    const std::string font = testfiles::fixture("fonts/MutatorSans.ttf");
    ASSERT_TRUE(std::filesystem::exists(font)) << font;
    const ThemePalette p = theme_palette(Theme::Dark);
    int welcome_ink_at_1 = 0, review_ink_at_1 = 0;
    for (const Scale& s : k_scales) {
        SCOPED_TRACE("Xft.dpi " + std::to_string(s.dpi));
        VirtualDisplay x(s.dpi);
        if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
        ASSERT_EQ(x.scale_error(), "");
        const int line = int(std::lround(pixel_line_width(s.scale) * s.scale));
        auto px = [&](float points) { return int(std::lround(points * s.scale)); };

        const std::optional<RgbaImage> welcome = screenshot(x, testfiles::shell_program(), "welcome.png");
        ASSERT_TRUE(welcome);
        ASSERT_EQ(welcome->width, px(k_width));
        ASSERT_EQ(welcome->height, px(k_height));
        // Down the right edge, where no bar draws anything else: the top bar's fill, its
        // separator just above 50 points, then the welcome screen.
        const int edge = welcome->width - 2;
        const PixelRun top_line = run_down(*welcome, edge, 0, p[7]);
        EXPECT_EQ(top_line.end, px(50)) << "the top bar's height";
        EXPECT_EQ(top_line.length(), line) << "its separator";
        EXPECT_EQ(pixel(*welcome, edge, top_line.end), p[1]);
        const PixelRun status_line = run_down(*welcome, edge, top_line.end, p[7]);
        EXPECT_EQ(status_line.first, welcome->height - px(24)) << "the status bar's height";
        EXPECT_EQ(status_line.length(), line);
        // The status bar's text, on the left of the bar.
        const int welcome_ink =
            ink_height(*welcome, px(10), welcome->width / 3, status_line.end, welcome->height, p[0]);
        if (s.scale == 1) welcome_ink_at_1 = welcome_ink;
        EXPECT_NEAR(welcome_ink, welcome_ink_at_1 * s.scale, 1.5) << "a line of the status bar's text";

        const std::optional<RgbaImage> review = screenshot(x, testfiles::control_program() + " '" + font + "'",
                                                           "review.png");
        ASSERT_TRUE(review);
        ASSERT_EQ(review->width, px(k_width));
        const PixelRun review_top = run_down(*review, review->width - 2, 0, p[7]);
        EXPECT_EQ(review_top.end, px(50));
        EXPECT_EQ(review_top.length(), line);
        const PixelRun nav_line = run_down(*review, review->width - 2, review_top.end, p[7]);
        EXPECT_EQ(nav_line.end, px(82)) << "the navigation bar's height";
        EXPECT_EQ(nav_line.length(), line);
        const int review_ink = ink_height(*review, px(10), review->width / 4, review->height - px(24) + line,
                                          review->height, p[0]);
        if (s.scale == 1) review_ink_at_1 = review_ink;
        EXPECT_NEAR(review_ink, review_ink_at_1 * s.scale, 1.5) << "a line of the status bar's text";
        // Down the first canvas, right of the empty glyph's advance: the canvas's fill broken
        // only by the metric lines, each of whole rows in its colour.
        const int column = px(200);
        int lines = 0;
        for (int y = px(190); y < px(460); ++y) {
            const std::uint32_t c = pixel(*review, column, y);
            if (c == p[5]) continue;
            const PixelRun metric = run_down(*review, column, y, p[6]);
            ASSERT_EQ(metric.first, y) << "a metric line's row drawn in " << std::hex << c;
            EXPECT_EQ(metric.length(), line) << "at row " << y;
            EXPECT_EQ(pixel(*review, column, metric.end), p[5]) << "at row " << y;
            y = metric.end;
            ++lines;
        }
        EXPECT_GE(lines, 3) << "the metric lines were not found";
    }
}

// A click of the real pointer on "Approve · next" at 1.5: the window system tells the pointer
// in pixels, the button sits at its place in points times the scale, and the first item is
// approved. The window is found once it shows, and the review read once it is saved.
TEST(WindowScale, AClickAtAScaledButtonsCentreActs) {
    if (!has_program("Xvfb") || !has_program("xrdb") || !has_program("xdotool"))
        GTEST_SKIP() << "no Xvfb, xrdb or xdotool";
    const std::string font = testfiles::fixture("fonts/MutatorSans.ttf");
    ASSERT_TRUE(std::filesystem::exists(font)) << font;
    VirtualDisplay x(144);
    if (x.display().empty()) GTEST_SKIP() << "no virtual X server";
    ASSERT_EQ(x.scale_error(), "");
    TempFolder data;
    // The button ends 12 points left of the window's right edge, in the item bar (44 high,
    // over the status bar's 24): a point 20 in from its end, on its middle row.
    const int click_x = int(std::lround((k_width - 12 - 20) * 1.5f));
    const int click_y = int(std::lround((k_height - 24 - 22) * 1.5f));
    const std::string script =
        "DISPLAY=" + x.display() + "; export DISPLAY\n" + testfiles::control_program() + " '" + font +
        "' --lang=en --size=" + std::to_string(k_width) + "x" + std::to_string(k_height) + " & program=$!\n" +
        "w=$(xdotool search --sync --onlyvisible --name 'Vellumar')\n" + "xdotool windowfocus --sync $w\n" +
        "i=0\nuntil grep -rqs '\"s\": \"ok\"' \"$VELLUMAR_CONTROL_DATA/revues\" || [ $i -ge 600 ]; do\n" +
        "  xdotool mousemove --window $w " + std::to_string(click_x) + " " + std::to_string(click_y) +
        " click 1\n  sleep 0.1; i=$((i + 1))\n  until grep -rqs '\"s\": \"ok\"' \"$VELLUMAR_CONTROL_DATA/revues\" "
        "|| [ $i -ge 600 ] || [ $((i % 50)) -eq 0 ]; do sleep 0.1; i=$((i + 1)); done\n"
        "done\n" +
        "xdotool key --delay 20 ctrl+q\nwait $program\n";
    testutil::write_text(data / "click.sh", script);
    const ProgramRun run = shell("sh '" + (data / "click.sh").string() + "'", data.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::optional<Review> saved;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "revues", ec)) {
        if (entry.path().extension() != ".json") continue;
        if (core::Result<Review> review = parse_review(testutil::read_text(entry.path()))) saved = std::move(*review);
    }
    ASSERT_TRUE(saved) << "no review saved";
    const Pass& pass = saved->passes.at(saved->current);
    ASSERT_FALSE(pass.st.empty()) << "the click approved nothing";
    EXPECT_EQ(pass.st.begin()->second.s, "ok");
}

}  // namespace window_scale_test
}  // namespace control
