/*
 * Checks that a UFO read in, written back out for compilation and read again keeps what the
 * compiler uses. round_trip loads the UFO, writes its first master with write_ufo_master, saves it
 * to a temporary folder and reloads it. It then compares metrics, kerning, units per em, family,
 * groups, features and each glyph's codes and first-master layer. The test runs on one fixture UFO
 * and one corpus UFO, passing over any that present_or_noted reports absent.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "test_files.h"
#include "core/build_test_support.h"
#include "compile/compile.h"
#include "glyphs/import.h"
#include "shaping/shape_text.h"
#include "shaping/shaping_font.h"
#include "ufo/designspace_import.h"
#include "ufo/designspace_writer.h"
#include "ufo/ufo_import.h"
#include "ufo/ufo_master_writer.h"
#include "ufo/ufo_writer.h"

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

fs::path corpus() { return testfiles::corpus_root(); }
const fs::path fixtures = testfiles::fixture("");

}  // namespace

namespace {

/// A UFO read, written for compilation and read back.
void round_trip(const fs::path& source) {
    // ASSERT_* inside this void helper returns from the helper only, so after a failure the
    // calling loop goes on to the next UFO.
    Result<Font> read = load_ufo(source);
    ASSERT_TRUE(read) << read.error();
    TempFolder dir;
    const fs::path path = dir.path / "RoundTrip.ufo";
    // save_ufo's result is asserted so that a failed write stops the helper before the reload.
    ASSERT_TRUE(save_ufo(write_ufo_master(*read, read->masters[0], true), path));
    Result<Font> again = load_ufo(path);
    ASSERT_TRUE(again) << again.error();

    const Master& a = read->masters[0];
    const Master& b = again->masters[0];
    // std::tie compares the six metrics as one tuple, so a failure prints all of them together.
    EXPECT_EQ(std::tie(a.ascender, a.descender, a.x_height, a.cap_height, a.italic_angle, a.line_gap),
              std::tie(b.ascender, b.descender, b.x_height, b.cap_height, b.italic_angle, b.line_gap));
    EXPECT_EQ(a.kerning, b.kerning);
    EXPECT_EQ(read->info.upm, again->info.upm);
    EXPECT_EQ(read->info.family, again->info.family);
    EXPECT_EQ(read->groups, again->groups);
    EXPECT_EQ(read->features, again->features);
    ASSERT_EQ(read->glyphs.size(), again->glyphs.size());
    std::size_t contours = 0;
    // Glyphs are paired by index, so the writer must keep glyph order; the names are asserted
    // equal first, so a shifted order stops at the first mismatch.
    for (std::size_t i = 0; i < read->glyphs.size(); ++i) {
        const Glyph& g = read->glyphs[i];
        const Glyph& h = again->glyphs[i];
        ASSERT_EQ(g.name, h.name);
        EXPECT_EQ(g.unicodes, h.unicodes) << g.name;
        // Each side's layer is fetched with that side's own master id.
        const Layer& la = g.layers.at(a.id);
        const Layer& lb = h.layers.at(b.id);
        EXPECT_EQ(la.width, lb.width) << g.name;
        EXPECT_EQ(la.contours, lb.contours) << g.name;
        EXPECT_EQ(la.components, lb.components) << g.name;
        EXPECT_EQ(la.anchors, lb.anchors) << g.name;
        contours += la.contours.size();
    }
    // More than 40 contours in total shows the UFO really held outlines, so the per-glyph checks
    // did not pass merely on empty glyphs.
    EXPECT_GT(contours, 40u);
}

}  // namespace

TEST(CompileCorpus, UfoRoundTripKeepsGlyphsContoursAndMetrics) {
    for (const fs::path& ufo : {fixtures / "mutatorsans/MutatorSansLightCondensed.ufo",
                                corpus() / "source-sans-3-roman/master_2/SourceSans_Black.ufo"}) {
        // A missing file is passed over rather than failing the test.
        if (!testfiles::present_or_noted(ufo.string())) continue;
        SCOPED_TRACE(ufo);
        round_trip(ufo);
    }
}
