/*
 * Checks that glyphs inked with a brush export compatibly across masters. Each master's UFO glyphs
 * must be closed and share the same sequence of point types, so that the compiler can interpolate
 * them. The compiled variable font must match the inked Regular in area and grow toward Bold.
 * Masters that would each be inked differently on their own must ink alike when exported together.
 * Fixtures are project files from the brush fixtures folder.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "brush/ink.h"
#include "brush/offset_ink.h"
#include "build_test_support.h"
#include "compile/compatibility.h"
#include "compile/compile.h"
#include "geometry/path_ops.h"
#include "model/outline.h"
#include "model/project_reader.h"
#include "shaping/glyph_outline.h"
#include "shaping/shaping_font.h"
#include "ufo/ufo_master_writer.h"

using namespace core;

namespace {

// A load failure is recorded through EXPECT, and an empty Font is returned so that the caller goes
// on. The caller's ASSERT on the master count then stops the test.
Font fixture_font(const char* name) {
    Result<Font> f = load_project_file(std::string(VELLUMAR_FIXTURES) + "/brush/" + name);
    EXPECT_TRUE(f) << (f ? "" : f.error());
    return f ? *f : Font{};
}

// Looks only in the first layer, so the UFO must have at least one. Returns nullptr for a name it
// lacks, which the callers ASSERT against.
const OutGlyph* ufo_glyph(const OutUfo& ufo, const std::string& name) {
    const auto& glyphs = ufo.layers.front().glyphs;
    const auto it = glyphs.find(name);
    return it == glyphs.end() ? nullptr : &it->second;
}

/// The point types of every contour, as the compiler compares masters.
std::vector<std::vector<UfoPointType>> structure(const OutGlyph& g) {
    std::vector<std::vector<UfoPointType>> out;
    for (const UfoContour& c : g.contours) {
        // Each contour gets its own list, so both the number of contours and the order of points
        // within each must match.
        out.emplace_back();
        for (const UfoPoint& p : c.points) out.back().push_back(p.type);
    }
    return out;
}

}  // namespace

TEST(BrushExport, TwoMastersAreInkedAlikeForTheCompiler) {
    const Font font = fixture_font("two-masters.vellumar");
    ASSERT_EQ(font.masters.size(), 2u);
    const OutUfo regular = write_ufo_master(font, font.masters[0], true);
    const OutUfo bold = write_ufo_master(font, font.masters[1], true);
    // Each of these glyphs must exist in both masters, have contours in Regular, be closed, and
    // have the same point structure as in Bold.
    for (const char* name : {"n", "o", "i", "c", "x", "s"}) {
        const OutGlyph* r = ufo_glyph(regular, name);
        const OutGlyph* b = ufo_glyph(bold, name);
        ASSERT_TRUE(r && b) << name;
        ASSERT_FALSE(r->contours.empty()) << name;
        for (const UfoContour& c : r->contours) EXPECT_TRUE(c.closed()) << name;
        EXPECT_EQ(structure(*r), structure(*b)) << name;
    }
    // The arch of "n" turns sharply into its leg in Bold only; both masters split there.
    const Glyph& n = font.glyphs[static_cast<std::size_t>(*find_glyph_index(font, "n"))];
    // Only Bold's contour 1 has a corner, at node 3. Regular's contour still inks into three
    // contours, so it is split at Bold's corner too.
    EXPECT_TRUE(corner_nodes(n.layers.at("m01").contours[1]).empty());
    EXPECT_EQ(corner_nodes(n.layers.at("m02").contours[1]), std::vector<std::size_t>{3});
    EXPECT_EQ(inked_contours(n, n.layers.at("m01")).contours.size(), 3u);

    // A single master is inked on its own, merged.
    const Font one = single_master_font(font, "m02");
    const Glyph& n1 = one.glyphs[static_cast<std::size_t>(*find_glyph_index(one, "n"))];
    EXPECT_EQ(layer_for_export(one, n1, n1.layers.at("m02")), ink_layer_for_export(n1.layers.at("m02")));
    EXPECT_EQ(ufo_glyph(write_ufo_master(one, one.masters[0], true), "n")->contours.size(), 1u);
}

TEST(BrushExport, TwoMasterFixtureCompilesIntoOneVariableFont) {
    const Font font = fixture_font("two-masters.vellumar");
    Result<FontBytes> bytes = compile_font(font);
    ASSERT_TRUE(bytes) << bytes.error();
    Result<ShapingFont> compiled = load_shaping_font(*bytes);
    ASSERT_TRUE(compiled) << compiled.error();
    ASSERT_EQ(compiled->axes.size(), 1u);
    EXPECT_EQ(compiled->axes[0].tag, "wght");
    // The glyph's index is its position among the compiled glyph names.
    const auto id = std::find(compiled->glyph_names.begin(), compiled->glyph_names.end(), "n") - compiled->glyph_names.begin();
    const Path light = glyph_outline_at(*compiled, static_cast<std::uint32_t>(id), {{"wght", 400}});
    const Path heavy = glyph_outline_at(*compiled, static_cast<std::uint32_t>(id), {{"wght", 700}});
    const Path middle = glyph_outline_at(*compiled, static_cast<std::uint32_t>(id), {{"wght", 550}});
    // Absolute areas are used so that the winding direction does not matter.
    const double a = std::abs(path_signed_area(light)), b = std::abs(path_signed_area(heavy));
    const double m = std::abs(path_signed_area(middle));
    // The compiled masters are the inked ones, and they interpolate.
    const Glyph& n = font.glyphs[static_cast<std::size_t>(*find_glyph_index(font, "n"))];
    double want = 0;  // the contours overlap, as the compiled ones do
    for (const Contour& c : inked_contours(n, n.layers.at("m01")).contours) want += contour_signed_area(c);
    // The compiled Regular must match the summed inked area to within 2 %.
    EXPECT_NEAR(a, want, 0.02 * a);
    // Bold's doubled weight must give more than 1.8 times the area. The weight of 550 must fall
    // strictly between the two.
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
    // "l" must stay one contour and "o" two, the ring, in both masters with the same structure.
    for (const Case& c : {Case{"l", 1}, Case{"o", 2}}) {
        const OutGlyph* r = ufo_glyph(regular, c.glyph);
        const OutGlyph* b = ufo_glyph(bold, c.glyph);
        ASSERT_TRUE(r && b) << c.glyph;
        EXPECT_EQ(r->contours.size(), c.contours) << c.glyph;
        EXPECT_EQ(structure(*r), structure(*b)) << c.glyph;
    }
    // The font must also report no glyph that cannot interpolate, and must compile into a font
    // with a single wght axis.
    EXPECT_TRUE(find_uninterpolable_glyphs(font).empty());
    EXPECT_EQ(core::testing::compiled_axes(font), "wght");
}
