/*
 * Loads brush fixture projects, turns them into UFO masters or compiled font bytes, and checks the
 * results against the inked source. Compiled bytes are reloaded as a ShapingFont so glyph outlines
 * can be read back at chosen wght values. The checks compare signed areas, per-contour point
 * types, the largest coordinate, and coverage against what the drawn strokes sweep. Stderr is
 * captured wherever a refused stroke must be reported, and the expected French message is searched
 * for in it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "brush/ink.h"
#include "brush/offset_ink.h"
#include "compile/compatibility.h"
#include "compile/compile.h"
#include "core/build_test_support.h"
#include "brush_export_support.h"
#include "core/ink_test_support.h"
#include "geometry/curve_measure.h"
#include "geometry/path_ops.h"
#include "model/outline.h"
#include "model/project_reader.h"
#include "shaping/glyph_outline.h"
#include "shaping/shaping_font.h"
#include "ufo/ufo_master_writer.h"
#include "test_files.h"

namespace brush_export_oracle_test {

using namespace core;
using namespace ink_testing;
using namespace brush_export_support;

TEST(BrushExport, TwoMasterFixtureCompilesIntoOneVariableFont) {
    const Font font = fixture_font("two-masters.vellumar");
    Result<FontBytes> bytes = compile_font(font);
    ASSERT_TRUE(bytes) << bytes.error();
    Result<ShapingFont> compiled = load_shaping_font(*bytes);
    ASSERT_TRUE(compiled) << compiled.error();
    ASSERT_EQ(compiled->axes.size(), 1u);
    EXPECT_EQ(compiled->axes[0].tag, "wght");
    // The position of the name in glyph_names is used as the glyph id passed to glyph_outline_at.
    const auto id = std::find(compiled->glyph_names.begin(), compiled->glyph_names.end(), "n") - compiled->glyph_names.begin();
    const Path light = glyph_outline_at(*compiled, static_cast<std::uint32_t>(id), {{"wght", 400}});
    const Path heavy = glyph_outline_at(*compiled, static_cast<std::uint32_t>(id), {{"wght", 700}});
    const Path middle = glyph_outline_at(*compiled, static_cast<std::uint32_t>(id), {{"wght", 550}});
    // The absolute value drops the sign that contour direction gives the area, so only the size is
    // compared.
    const double a = std::abs(path_signed_area(light)), b = std::abs(path_signed_area(heavy));
    const double m = std::abs(path_signed_area(middle));
    // The compiled masters are the inked ones, and they interpolate.
    const Glyph& n = font.glyphs[static_cast<std::size_t>(*find_glyph_index(font, "n"))];
    double want = 0;  // the contours overlap, as the compiled ones do
    // Each inked contour's signed area is added on its own, with no merging, to match how the
    // compiled outline's area is measured; the tolerance is 2% of the Regular area.
    for (const Contour& c : inked_contours(n, n.layers.at("m01")).contours) want += contour_signed_area(c);
    EXPECT_NEAR(a, want, 0.02 * a);
    // Bold must be more than 1.8 times Regular, and wght 550 must land strictly between them,
    // showing the two masters interpolate.
    EXPECT_GT(b, 1.8 * a);
    EXPECT_GT(m, a);
    EXPECT_LT(m, b);
}

TEST(BrushExport, MastersOnEitherSideOfAThresholdInkAlikeAndCompile) {
    // "l" is cut at its top in Regular only and "o" closes into a ring in Regular only, when
    // each master is judged alone; the default master decides for both.
    const Font font = fixture_font("threshold-masters.vellumar");
    ASSERT_EQ(font.masters.size(), 2u);
    const OutUfo regular = write_ufo_master(font, font.masters[0], true);
    const OutUfo bold = write_ufo_master(font, font.masters[1], true);
    struct Case {
        const char* glyph;
        std::size_t contours;
    };
    for (const Case& c : {Case{"l", 1}, Case{"o", 2}}) {
        const OutGlyph* r = ufo_glyph(regular, c.glyph);
        const OutGlyph* b = ufo_glyph(bold, c.glyph);
        ASSERT_TRUE(r && b) << c.glyph;
        EXPECT_EQ(r->contours.size(), c.contours) << c.glyph;
        // Equal lists of point types per contour mean the two masters match point for point.
        EXPECT_EQ(structure(*r), structure(*b)) << c.glyph;
    }
    // No glyph may be reported as uninterpolable, and the compiled font keeps exactly the wght
    // axis.
    EXPECT_TRUE(find_uninterpolable_glyphs(font).empty());
    EXPECT_EQ(core::testing::compiled_axes(font), "wght");
}

TEST(BrushExport, OversizedFixtureIsExportedWithinTheTrueTypeRange) {
    const Font font = fixture_font("oversized.vellumar");
    ::testing::internal::CaptureStderr();
    const OutUfo ufo = write_ufo_master(font, font.masters[0], true);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // 32767 is the largest signed 16-bit value; widest_coordinate takes the absolute x and y of
    // every point.
    EXPECT_LE(widest_coordinate(ufo), 32767);
    EXPECT_NE(err.find("glyphe b : trait ignoré (plus long que cent cadratins)"), std::string::npos) << err;
    // Each refused stroke leaves the rest of its glyph: the square of "a", the ordinary strokes.
    for (const char* name : {"a", "b", "c", "n"}) {
        const OutGlyph* g = ufo_glyph(ufo, name);
        ASSERT_TRUE(g) << name;
        // After a refused stroke is dropped, each of these glyphs keeps exactly one contour.
        EXPECT_EQ(g->contours.size(), 1u) << name;
    }
    // This fixture compiles with no variation axis.
    EXPECT_EQ(core::testing::compiled_axes(font), "");
}

TEST(BrushExport, WideBrushFixtureCompilesIntoWhatTheBrushCovers) {
    const Font font = fixture_font("wide-masters.vellumar");
    ASSERT_EQ(font.masters.size(), 2u);
    struct Build {
        const char* what;
        Result<FontBytes> bytes;
        std::vector<std::pair<std::string, double>> masters;  // master id, wght
    };
    ::testing::internal::CaptureStderr();
    Build builds[] = {{"variable", compile_font(font), {{"m01", 400}, {"m02", 700}}},
                      {"Regular alone", compile_font(single_master_font(font, "m01")), {{"m01", 400}}}};
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("glyphe m : trait ignoré"), std::string::npos) << err;
    for (Build& b : builds) {
        ASSERT_TRUE(b.bytes) << b.what << ": " << b.bytes.error();
        Result<ShapingFont> compiled = load_shaping_font(*b.bytes);
        ASSERT_TRUE(compiled) << compiled.error();
        // Looks the glyph up by name, reads its outline at the given wght (narrowed to float), and
        // turns the path back into contours for bounds and sweep checks.
        auto outline = [&](const std::string& name, double wght) {
            const auto id = std::find(compiled->glyph_names.begin(), compiled->glyph_names.end(), name) -
                            compiled->glyph_names.begin();
            return contours_from_path(
                glyph_outline_at(*compiled, static_cast<std::uint32_t>(id), {{"wght", static_cast<float>(wght)}}).elements);
        };
        for (const auto& [master, wght] : b.masters) {
            const std::string where = std::string(b.what) + " at " + master;
            for (const char* name : {"o", "p", "u"}) {
                const Glyph& g = font.glyphs[static_cast<std::size_t>(*find_glyph_index(font, name))];
                const SweepComparison c = compare_with_sweep(outline(name, wght), g.layers.at(master));
                // The compiled outline may differ from the brush sweep of that master by less than
                // 1.5% of the swept area.
                EXPECT_LT(c.differ, 0.015 * c.swept) << where << ", " << name;
            }
            // The long stroke is there whole; the longer one is left out, its neighbour kept.
            EXPECT_GT(bounds_of(outline("l", wght)).x1, 30000) << where;
            // "m" still rises above 600 yet stays left of x 200: its kept stroke remains, while
            // its refused one adds no ink.
            const Rect m = bounds_of(outline("m", wght));
            EXPECT_GT(m.y1, 600) << where;
            EXPECT_LT(m.x1, 200) << where;
        }
    }
}

}  // namespace brush_export_oracle_test
