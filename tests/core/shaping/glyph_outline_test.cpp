/*
 * Checks glyph_outline_at on its own: how it reads a variation location, which glyph ids give an
 * empty path, and whether four threads drawing one shared font agree with a single thread. For
 * that last check the reference paths for twelve locations are drawn first on the test's own
 * thread. The threads then redraw them in staggered orders, and each thread counts its mismatches.
 */
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "core/font_test_support.h"
#include "test_files.h"
#include "shaping/glyph_outline.h"

namespace glyph_outline_test {

using namespace core;
using namespace testing_fonts;

namespace {

// Draws every glyph in id order so that two locations' results can be compared as whole vectors.
std::vector<Path> all_outlines(const ShapingFont& font, const std::vector<AxisSetting>& location) {
    std::vector<Path> paths;
    for (std::uint32_t gid = 0; gid < font.glyph_names.size(); ++gid) paths.push_back(glyph_outline_at(font, gid, location));
    return paths;
}

}  // namespace

// Each case must equal exactly the outline at the default or at the maximum. Zeros, an unknown or
// malformed tag and NaN all leave the default. Values past the top give the maximum outline. When
// a tag repeats, the last setting is the one used.
TEST(GlyphOutline, LocationsAreClampedAndUnknownSettingsIgnored) {
    const ShapingFont font = load_font_file(fixture("fonts/MutatorSans-VF.ttf"));
    const std::uint32_t a = 1;  // "A"
    ASSERT_EQ(font.glyph_names[a], "A");
    const Path at_default = glyph_outline_at(font, a, {});
    const Path at_max = glyph_outline_at(font, a, {{"wdth", 1000}, {"wght", 1000}});
    // Guards the cases below: if the default and the maximum drew alike, every comparison would
    // pass whatever the clamping did.
    EXPECT_NE(at_default, at_max);
    struct Case {
        const char* name;
        std::vector<AxisSetting> location;
        const Path& same_as;
    };
    const Case cases[] = {
        {"every axis at its default", {{"wdth", 0}, {"wght", 0}}, at_default},
        {"unknown axis", {{"XXXX", 500}}, at_default},
        {"invalid tags", {{"wdth ", 500}, {"", 500}, {" wdt", 500}, {"wdthx", 500}}, at_default},
        {"not a number", {{"wght", std::numeric_limits<float>::quiet_NaN()}}, at_default},
        {"beyond the maximum", {{"wdth", 5000}, {"wght", 1e30f}}, at_max},
        {"a later setting wins", {{"wdth", 0}, {"wght", 3}, {"wdth", 1000}, {"wght", 1000}}, at_max},
    };
    for (const Case& c : cases) EXPECT_EQ(glyph_outline_at(font, a, c.location), c.same_as) << c.name;
}

TEST(GlyphOutline, EmptyOutlines) {
    const ShapingFont ttf = load_font_file(fixture("fonts/TestTTF.ttf"));
    EXPECT_TRUE(glyph_outline_at(ttf, 3, {}).empty()) << "space";
    EXPECT_TRUE(glyph_outline_at(ttf, 6, {}).empty()) << "past the last glyph";
    EXPECT_TRUE(glyph_outline_at(ttf, 0xFFFFFFFF, {}).empty());
    // A default-constructed ShapingFont has no glyphs, so any id gives an empty path rather than a
    // failure.
    EXPECT_TRUE(glyph_outline_at(ShapingFont{}, 1, {}).empty()) << "a font that was never loaded";
    EXPECT_FALSE(glyph_outline_at(ttf, 4, {}).empty());
    // TestTTF has no variation axes, so a wght setting must leave glyph 4 unchanged.
    EXPECT_EQ(glyph_outline_at(ttf, 4, {{"wght", 700}}), glyph_outline_at(ttf, 4, {})) << "static font";
}

TEST(GlyphOutline, ConcurrentReadersAtManyLocationsAgree) {
    auto shared = std::make_shared<const ShapingFont>(load_font_file(fixture("fonts/MutatorSans-VF.ttf")));
    // More locations than the font keeps ready, so that threads also make new ones.
    std::vector<std::vector<AxisSetting>> locations;
    // Twelve locations step wdth up by 80 and wght down by 75; for example, i = 3 gives wdth 240
    // and wght 775.
    for (int i = 0; i < 12; ++i) locations.push_back({{"wdth", 80.f * i}, {"wght", 1000.f - 75.f * i}});
    std::vector<std::vector<Path>> expected;
    // The reference paths are drawn sequentially before any worker starts, so they cannot be
    // affected by concurrent use.
    for (const auto& location : locations) expected.push_back(all_outlines(*shared, location));

    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (std::size_t i = 0; i < locations.size(); ++i) {
                    // Staggers the order: 5 and 12 share no factor, so i * 5 visits all twelve
                    // locations. Adding t and round shifts the start, so each thread is usually on
                    // a different location at the same moment.
                    const std::size_t l = (i * 5 + t + round) % locations.size();
                    // Each thread writes only its own slot, so the counters need no lock; the
                    // comparison adds 0 or 1.
                    mismatches[t] += all_outlines(*shared, locations[l]) != expected[l];
                }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace glyph_outline_test
