/*
 * Shapes "AVATAR" in MutatorSans with kerning off, at the default location and at wdth 700, wght
 * 300. Each glyph's name and advance are compared with the oracle's "name advance" lines, and each
 * glyph must keep its own character index as its cluster.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/font_test_support.h"
#include "test_files.h"
#include "shaping/font_queries.h"
#include "shaping/shape_text.h"

using namespace core;
using namespace testing_fonts;

namespace {

using Names = std::vector<std::string>;

}  // namespace

TEST(ShapeText, UnkernedAdvancesMatchFontToolsAtTwoLocations) {
    const std::string path = fixture("fonts/MutatorSans-VF.ttf");
    const ShapingFont font = load_font_file(path);
    struct Case {
        std::vector<std::string> oracle_location;
        std::vector<AxisSetting> location;
    };
    // Each case states its location twice: as strings for the oracle's command line and as
    // settings for the shaper. The first case is the default location.
    const Case cases[] = {{{}, {}}, {{"wdth=700", "wght=300"}, {{"wdth", 700}, {"wght", 300}}}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"advances", path, "AVATAR"};
        args.insert(args.end(), c.oracle_location.begin(), c.oracle_location.end());
        const auto run = shape_text_no_language(font, "AVATAR", {{"kern", false}}, c.location);
        const auto want = lines_of(run_oracle(args));
        ASSERT_EQ(run.size(), want.size());
        for (std::size_t i = 0; i < run.size(); ++i) {
            // Each oracle line holds a glyph name and then its advance, so line i is checked
            // against glyph i of the run.
            std::istringstream line(want[i]);
            std::string name;
            double advance;
            line >> name >> advance;
            EXPECT_EQ(font.glyph_names[run[i].glyph_id], name);
            // The shaper rounds the varied advance to whole units.
            EXPECT_LE(std::abs(run[i].x_advance - advance), 0.5) << name;
            EXPECT_EQ(run[i].cluster, i);
        }
    }
}
