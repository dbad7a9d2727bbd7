/*
 * Compares every glyph outline the library draws with the outlines printed by an external oracle,
 * for a list of font files at their default and at given variation locations. For each case the
 * font path and its "tag=value" strings go to run_oracle, whose output is parsed into one path per
 * glyph. The same font is loaded, the strings become axis settings, and every glyph is drawn in id
 * order. Each glyph must match within 0.01 units. Cases whose file present_or_noted reports absent
 * are skipped.
 */
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "core/font_test_support.h"
#include "test_files.h"
#include "shaping/glyph_outline.h"

namespace glyph_outline_oracle_test {

using namespace core;
using namespace testing_fonts;

namespace {

// Splits each string at its first '=' and parses the rest with std::stof, so "wght=123.4" becomes
// the setting {"wght", 123.4}.
std::vector<AxisSetting> location_of(const std::vector<std::string>& settings) {
    std::vector<AxisSetting> location;
    for (const std::string& s : settings) {
        const auto eq = s.find('=');
        location.push_back({s.substr(0, eq), std::stof(s.substr(eq + 1))});
    }
    return location;
}

// Draws ids 0 to glyph_names.size() - 1 in order, so index i of the result is glyph i and lines up
// index by index with the oracle's list.
std::vector<Path> all_outlines(const ShapingFont& font, const std::vector<AxisSetting>& location) {
    std::vector<Path> paths;
    for (std::uint32_t gid = 0; gid < font.glyph_names.size(); ++gid) paths.push_back(glyph_outline_at(font, gid, location));
    return paths;
}

}  // namespace

TEST(GlyphOutlineCorpus, EveryGlyphMatchesFontToolsAtTheLocation) {
    struct Case {
        std::string path;
        std::vector<std::string> location;
    };
    const Case cases[] = {
        {fixture("fonts/TestTTF.ttf"), {}},
        {fixture("fonts/TestOTF.otf"), {}},
        {fixture("fonts/MutatorSans-VF.ttf"), {}},
        {fixture("fonts/MutatorSans-VF.ttf"), {"wdth=500", "wght=700"}},
        {fixture("fonts/MutatorSans-VF.ttf"), {"wdth=1000", "wght=123.4"}},
        {corpus("reem-kufi/ReemKufi-VF.ttf"), {"wght=550"}},
        {fixture("fonts/NotoSans-VF-cubic.subset.ttf"), {}},
        {fixture("fonts/NotoSans-VF-cubic.subset.ttf"), {"wght=700", "wdth=80"}},
        {fixture("fonts/Amstelvar-avar2.subset.ttf"), {"wght=700"}},
        {fixture("fonts/Amstelvar-avar2.subset.ttf"), {"opsz=100", "wdth=80", "GRAD=-200"}},
        {fixture("fonts/GreatVibes-Regular.subset.ttf"), {}},
        {fixture("fonts/Harmattan-Regular.v4.400.subset.ttf"), {}},
        {corpus("great-vibes/GreatVibes-Regular.ttf"), {}},
        {corpus("harmattan/compiled/v4.400/Harmattan-Regular.ttf"), {}},
    };
    for (const Case& c : cases) {
        if (!testfiles::present_or_noted(c.path)) continue;
        std::vector<std::string> args = {"outlines", c.path};
        args.insert(args.end(), c.location.begin(), c.location.end());
        const std::vector<Path> want = parse_oracle_outlines(run_oracle(args));
        const ShapingFont font = load_font_file(c.path);
        const std::vector<Path> got = all_outlines(font, location_of(c.location));
        // The counts must agree before comparing by index; ASSERT ends the whole test, skipping
        // the remaining cases.
        ASSERT_EQ(got.size(), want.size()) << c.path;
        int failures = 0;
        // Stops after five differing glyphs in a case so one broken font cannot flood the log; the
        // next case still runs.
        for (std::size_t gid = 0; gid < got.size() && failures < 5; ++gid) {
            const std::string diff = outline_difference(got[gid], want[gid], 0.01);
            if (!diff.empty()) {
                ADD_FAILURE() << c.path << " " << ::testing::PrintToString(c.location) << " glyph " << gid << " ("
                              << font.glyph_names[gid] << "): " << diff;
                ++failures;
            }
        }
    }
}

}  // namespace glyph_outline_oracle_test
