#include <gtest/gtest.h>

#include "core/build_test_support.h"
#include "test_files.h"
#include "ufo/designspace_writer.h"
#include "ufo/refused_contours.h"
#include "ufo/ufo_import.h"

namespace refused_contours_test {

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

UfoPoint line(double x, double y) { return {x, y, UfoPointType::Line}; }
UfoPoint curve(double x, double y) { return {x, y, UfoPointType::Curve}; }
UfoPoint off(double x, double y) { return {x, y, UfoPointType::OffCurve}; }
UfoPoint move(double x, double y) { return {x, y, UfoPointType::Move}; }

}  // namespace

// The outline builder behind the compiler takes a line only after an on-curve point and a
// curve after exactly two off-curve points in a variable build; a single-master build
// splits a longer run.
TEST(RefusedContours, WhatTheCompilersOutlineBuilderRefuses) {
    struct Case {
        const char* name;
        std::vector<UfoPoint> points;
        bool variable;
        std::optional<std::string> reason;
    };
    const std::string too_few = " point(s) de contrôle au lieu de 2";
    const Case cases[] = {
        {"lines", {line(0, 0), line(100, 100), line(200, 0)}, false, std::nullopt},
        {"a cubic", {line(0, 0), off(0, 100), off(100, 100), curve(100, 0)}, true, std::nullopt},
        {"a line after an off-curve point", {line(0, 0), off(100, 100), line(200, 0), line(100, -100)}, false,
         "le point de ligne en (200, 0) suit un point hors courbe"},
        {"off-curve points at the end come before the first point",
         {line(0, 0), line(100, 100), line(200, 0), off(100, -100.5)}, false,
         "le point de ligne en (0, 0) suit un point hors courbe"},
        {"the cubic closing the contour", {curve(0, 0), line(100, 100), off(200, 0), off(100, -100)}, true,
         std::nullopt},
        {"an open contour's last off-curve points come before nothing",
         {move(0, 0), line(100, 100), off(200, 0)}, false, std::nullopt},
        {"a curve after one off-curve point", {line(0, 0), off(0, 100), curve(100, 0)}, false,
         "la courbe qui finit en (100, 0) a 1" + too_few},
        {"a curve after a line", {line(0, 0), line(0, 100), curve(100, 0)}, false,
         "la courbe qui finit en (100, 0) a 0" + too_few},
        {"three off-curve points, one master", {line(0, 0), off(0, 50), off(0, 100), off(50, 100), curve(100, 0)},
         false, std::nullopt},
        {"three off-curve points, variable", {line(0, 0), off(0, 50), off(0, 100), off(50, 100), curve(100, 0)},
         true, "la courbe qui finit en (100, 0) a 3" + too_few},
        {"no on-curve point", {off(0, 0), off(100, 100)}, true, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(refused_contour_reason({c.points}, c.variable), c.reason) << c.name;
}

// The UFO reader keeps the points as the file has them; the compile names the glyph and
// why, and writes none of it into the build folder.
TEST(RefusedContours, TheCompileNamesTheGlyphAndWritesNothing) {
    const fs::path fixture = testfiles::fixture("ufo/LineAfterOffCurve.ufo");
    ASSERT_TRUE(fs::exists(fixture / "glyphs" / "a.glif")) << fixture;
    Result<Font> font = load_ufo(fixture);
    ASSERT_TRUE(font) << font.error();
    TempFolder folder;
    Result<CompileSources> written = export_compile_sources(*font, folder.path / "build");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(),
              "1 glyphe(s) au contour refusé par le compilateur : a (Regular : le point de ligne en (200, 0) suit un "
              "point hors courbe)");
    EXPECT_TRUE(fs::is_empty(folder.path / "build"));
    // Saved as a source, it is kept as it is.
    EXPECT_TRUE(export_designspace(*font, folder.path / "saved", false)) << "a source is saved whatever it holds";
}

}  // namespace refused_contours_test
