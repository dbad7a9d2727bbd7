/*
 * Checks parse_command_line against a table of argument lists, parse_window_size on numbers that
 * are not finite, and how window_options combines settings with a size override.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "main/command_line.h"
#include "main/window_options.h"

using namespace control;

namespace {

CommandLine parse(std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> v(args);
    return parse_command_line(v);
}

// Brackets each argument for the trace so that empty ones show: {"", "x"} gives "[] [x] ".
std::string joined(std::initializer_list<std::string_view> args) {
    std::string s;
    for (auto a : args) {
        s += '[';
        s += a;
        s += "] ";
    }
    return s;
}

}  // namespace

// Each case states the whole expected result as a change of the empty one.
TEST(CommandLine, EveryOptionOfTheTable) {
    // expect turns a default CommandLine into the whole expected result, so a field set by mistake
    // also fails the comparison.
    struct Case {
        std::initializer_list<std::string_view> args;
        std::function<void(CommandLine&)> expect;
    };
    // --help, -h or --version stops the parse, and options and fonts after it are ignored, so
    // "--data=/d3" is lost and "/d2" stays. --lang gives English for "english" and "en-GB", and
    // French for "EN", "e" and an empty value. --theme gives Light only for exactly "light".
    // --pass takes one optional plus sign and the full 64-bit range, and a bad later value undoes
    // an earlier good one.
    const Case cases[] = {
        {{}, [](CommandLine&) {}},
        {{"--version", "--help"}, [](CommandLine& c) { c.stop = CommandStop::Version; }},
        {{"a.ufo", "--help", "b.ufo"},
         [](CommandLine& c) { c.stop = CommandStop::Help; c.start.fonts = {"a.ufo"}; }},
        {{"-h", "--data=x"}, [](CommandLine& c) { c.stop = CommandStop::Help; }},
        {{"--data=/d1", "--data=/d2", "--version", "--data=/d3"},
         [](CommandLine& c) { c.stop = CommandStop::Version; c.data = "/d2"; }},
        {{"--lang=english"}, [](CommandLine& c) { c.lang = Lang::En; }},
        {{"--lang=en-GB"}, [](CommandLine& c) { c.lang = Lang::En; }},
        {{"--lang=fr"}, [](CommandLine& c) { c.lang = Lang::Fr; }},
        {{"--lang=EN"}, [](CommandLine& c) { c.lang = Lang::Fr; }},
        {{"--lang=e"}, [](CommandLine& c) { c.lang = Lang::Fr; }},
        {{"--lang="}, [](CommandLine& c) { c.lang = Lang::Fr; }},
        {{"--theme=light"}, [](CommandLine& c) { c.theme = Theme::Light; }},
        {{"--theme=Light"}, [](CommandLine& c) { c.theme = Theme::Dark; }},
        {{"--theme="}, [](CommandLine& c) { c.theme = Theme::Dark; }},
        {{"--compare=old.ttf", "--import=r.json", "--screenshot=s.png", "--export=e.json",
          "--links-report=rep.tsv"},
         [](CommandLine& c) {
             // These five options each fill their own path in start, taken as written.
             c.start.compare = "old.ttf";
             c.start.import = "r.json";
             c.start.screenshot = "s.png";
             c.start.export_ = "e.json";
             c.start.links_report = "rep.tsv";
         }},
        {{"--pass=+3"}, [](CommandLine& c) { c.start.pass = 3; }},
        {{"--pass=0"}, [](CommandLine& c) { c.start.pass = 0; }},
        {{"--pass=3", "--pass=x"}, [](CommandLine&) {}},
        {{"--pass=18446744073709551615"},
         [](CommandLine& c) { c.start.pass = std::numeric_limits<std::uint64_t>::max(); }},
        {{"--pass=18446744073709551616"}, [](CommandLine&) {}},
        {{"--pass=-1"}, [](CommandLine&) {}},
        {{"--pass=+"}, [](CommandLine&) {}},
        {{"--pass=++1"}, [](CommandLine&) {}},
        {{"--pass= 1"}, [](CommandLine&) {}},
        {{"--new-pass", "--fix", "--show-old", "--links", "--points"},
         [](CommandLine& c) {
             // --links chooses the joins review mode, and --points sets a top-level field rather
             // than one in start.
             c.start.new_pass = c.start.fix = c.start.show_old = true;
             c.start.review_mode = ReviewMode::Joins;
             c.points = true;
         }},
        {{"--glyph="}, [](CommandLine& c) { c.start.glyph = ""; }},
        {{"--glyph=a", "--glyph=b", "--group=Latin", "--note=trop gras"},
         [](CommandLine& c) {
             // The later --glyph wins. In the cases below, --keys splits on commas, trims and
             // drops empty pieces, and a later --keys replaces the earlier. Unknown --tab names
             // are ignored, and the side and main tabs are set separately.
             c.start.glyph = "b";
             c.start.group = "Latin";
             c.start.note = "trop gras";
         }},
        {{"--keys= left , right,,space,"},
         [](CommandLine& c) { c.start.keys = {"left", "right", "space"}; }},
        {{"--keys=a", "--keys=\xE2\x80\x83" "b\xC2\xA0"}, [](CommandLine& c) { c.start.keys = {"b"}; }},
        {{"--mode=todo"}, [](CommandLine& c) { c.start.mode = StatusFilter::NotSeen; }},
        {{"--mode=fix"}, [](CommandLine& c) { c.start.mode = StatusFilter::ToFix; }},
        {{"--mode=ok"}, [](CommandLine& c) { c.start.mode = StatusFilter::Approved; }},
        {{"--mode=changed"}, [](CommandLine& c) { c.start.mode = StatusFilter::Changed; }},
        {{"--mode=suspect"}, [](CommandLine& c) { c.start.mode = StatusFilter::Suspicious; }},
        {{"--mode=all"}, [](CommandLine& c) { c.start.mode = StatusFilter::All; }},
        {{"--tab=fonts"}, [](CommandLine&) {}},
        {{"--tab=fix", "--tab=font"},
         [](CommandLine& c) { c.start.side_tab = SideTab::Fix; c.start.main_tab = MainTab::Font; }},
        {{"--tab=groups", "--tab=review", "--tab=nope"},
         [](CommandLine& c) { c.start.side_tab = SideTab::Groups; c.start.main_tab = MainTab::Review; }},
        {{"--size=1600x1000"}, [](CommandLine& c) { c.size = WindowSize{1600, 1000}; }},
        {{"--size=1280.5x720"}, [](CommandLine& c) { c.size = WindowSize{1280.5f, 720}; }},
        {{"--size=800x600", "--size=1600X1000"}, [](CommandLine& c) { c.size = WindowSize{800, 600}; }},
        {{"--size=800x600", "--size=x600"}, [](CommandLine& c) { c.size = WindowSize{800, 600}; }},
        {{"--size=10x20x30"}, [](CommandLine&) {}},
        {{"--size=+5x1e2"}, [](CommandLine& c) { c.size = WindowSize{5, 100}; }},
        {{"--", "--frobnicate", "--links-report", "--data", "--Version"}, [](CommandLine&) {}},
        {{"-v", "-", "", "font.ttf", "-x"},
         [](CommandLine& c) { c.start.fonts = {"-v", "-", "", "font.ttf", "-x"}; }},
    };
    // In the last cases, unknown options, options without "=" and "--" itself are ignored. Any
    // other argument not starting with "--" except "-h" is a font. --size needs a lower-case x
    // between exactly two numbers and accepts "+5" and "1e2". A bad --size, unlike --pass, keeps
    // the earlier size.
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        CommandLine want;
        c.expect(want);
        EXPECT_EQ(parse(c.args), want);
    }
}

// "inf" is accepted, and 1e60 overflows a float and is read as infinity.
TEST(CommandLine, SizeKeepsNumbersThatAreNotFinite) {
    // The window shell decides what to do with them; the parser passes them on.
    const auto size = parse_window_size("infx1");
    ASSERT_TRUE(size);
    EXPECT_TRUE(std::isinf(size->w));
    EXPECT_EQ(size->h, 1);
    EXPECT_EQ(parse_window_size("1e60x1")->w, std::numeric_limits<float>::infinity());
}

// The 980 by 640 minimum and the 4 samples do not come from the settings. The language does, as
// failure_lang, and the size comes from the override when one is given.
TEST(WindowOptions, SizeFromOverrideElseSettings) {
    Settings settings;
    settings.window_w = 1200;
    settings.window_h = 700;
    settings.lang = Lang::En;
    const WindowOptions from_settings = window_options(settings, std::nullopt);
    EXPECT_EQ(from_settings.title, "Vellumar Dizuduz");
    EXPECT_EQ(from_settings.app_name, "Vellumar Dizuduz");
    EXPECT_EQ(from_settings.app_id, "vellumar-control");
    EXPECT_EQ(from_settings.width, 1200);
    EXPECT_EQ(from_settings.height, 700);
    EXPECT_EQ(from_settings.min_width, 980);
    EXPECT_EQ(from_settings.min_height, 640);
    EXPECT_EQ(from_settings.samples, 4);
    EXPECT_EQ(from_settings.failure_lang, Lang::En);
    const WindowOptions overridden = window_options(settings, WindowSize{10, 20});
    EXPECT_EQ(overridden.width, 10);
    EXPECT_EQ(overridden.height, 20);
}
