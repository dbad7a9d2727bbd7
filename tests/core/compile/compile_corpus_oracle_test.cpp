/*
 * Compiles real font sources, from the fixture folder or from a corpus guarded by
 * REQUIRE_CORPUS_FILE, and checks the binaries that come out. Each test loads a designspace or a
 * .glyphs project into a Font and compiles it to FontBytes, then loads those bytes as a
 * ShapingFont. It then checks the axis tags, the glyph a designspace rule substitutes, or mark
 * offsets against a published build. Each test ends by requiring leftover_build_folders() to be
 * empty, so a build that leaves working folders behind fails.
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

bool draws_nothing(const Layer& layer) { return layer.contours.empty() && layer.components.empty(); }

/// Takes the reader's fillers back out: the empty layers it gave a glyph in
/// the masters whose UFO lacks it (the sparse Semibold master above all).
void drop_filler_layers(Font& font) {
    // Glyphs empty in every layer keep all their layers, since erasing them would leave the glyph
    // with none; a glyph drawn in two masters and empty in a third loses only the third.
    for (Glyph& glyph : font.glyphs) {
        bool drawn_somewhere = false;
        // A layer counts as drawn if it has a contour or a component; a width alone does not
        // count.
        for (const auto& [id, layer] : glyph.layers) drawn_somewhere = drawn_somewhere || !draws_nothing(layer);
        if (!drawn_somewhere) continue;
        // std::erase_if removes each layer that draws nothing, whichever master it belongs to.
        std::erase_if(glyph.layers, [](const auto& entry) { return draws_nothing(entry.second); });
    }
}

// Tags come in the compiled font's axis order, so the comparisons check order as well as
// membership.
std::vector<std::string> axis_tags(const ShapingFont& font) {
    std::vector<std::string> tags;
    for (const FontAxis& a : font.axes) tags.push_back(a.tag);
    return tags;
}

}  // namespace

TEST(CompileCorpus, MutatorSansExportsAndCompiles) {
    // The fixture designspace must load, pass the compatibility check and export before the
    // compile step.
    Result<Font> font = load_designspace(fixtures / "mutatorsans" / "MutatorSans.designspace");
    ASSERT_TRUE(font) << font.error();
    EXPECT_TRUE(find_uninterpolable_glyphs(*font).empty());
    TempFolder dir;
    // The export writes into a temporary folder and returns the path of the designspace it wrote,
    // named after the source.
    Result<fs::path> out = export_designspace(*font, dir.path, true);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->filename(), "MutatorSans.designspace");

    Result<FontBytes> bytes = compile_font(*font);
    ASSERT_TRUE(bytes) << bytes.error();
    Result<ShapingFont> compiled = load_shaping_font(std::move(*bytes));
    ASSERT_TRUE(compiled) << compiled.error();
    EXPECT_EQ(axis_tags(*compiled), (std::vector<std::string>{"wdth", "wght"}));
    // The designspace rule swaps I for I.narrow in the condensed half.
    auto shaped = [&](float width) {
        // Shapes the single letter at a given width with wght left at its default; a run of
        // anything but one glyph yields "?", so the check fails instead of indexing past the run.
        const std::vector<ShapedGlyph> run = shape_text_no_language(*compiled, "I", {}, {{"wdth", width}});
        return run.size() == 1 ? compiled->glyph_names.at(run[0].glyph_id) : std::string("?");
    };
    // Width 0 lies in the condensed half and 1000 outside it.
    EXPECT_EQ(shaped(0), "I.narrow");
    EXPECT_EQ(shaped(1000), "I");
    EXPECT_TRUE(leftover_build_folders().empty());
}

TEST(CompileCorpus, SourceSansExportsAndCompiles) {
    REQUIRE_CORPUS_FILE(corpus() / "source-sans-3-roman" / "SourceSans3VF-Roman.designspace");
    Result<Font> font = load_designspace(corpus() / "source-sans-3-roman" / "SourceSans3VF-Roman.designspace");
    ASSERT_TRUE(font) << font.error();
    // The master and glyph counts go to stderr for information; nothing checks them.
    std::cerr << font->masters.size() << " masters, " << font->glyphs.size() << " glyphs\n";
    // The corpus copy lacks the files its feature code includes.
    font->features.clear();
    // own_features is reset on every master as well, so neither the font-level nor the per-master
    // feature text is passed on.
    for (Master& master : font->masters) master.own_features.reset();
    // Empty layers the reader added are removed before compiling, so glyphs missing from a sparse
    // master are not given blank outlines there.
    drop_filler_layers(*font);
    Result<FontBytes> bytes = run_compiler(*font);
    ASSERT_TRUE(bytes) << bytes.error();
    Result<ShapingFont> compiled = load_shaping_font(std::move(*bytes));
    ASSERT_TRUE(compiled) << compiled.error();
    EXPECT_EQ(axis_tags(*compiled), std::vector<std::string>{"wght"});
    EXPECT_TRUE(leftover_build_folders().empty());
}

// Marks typed after composite letters of Great Vibes sit where the published
// font puts them; before composites took their components' anchors, the
// macron of "ḧ̄" stayed at its origin instead of (-50, 364).
TEST(CompileCorpus, GreatVibesMarksSitAsInThePublishedFont) {
    REQUIRE_CORPUS_FILE(corpus() / "great-vibes" / "GreatVibes-Pro.glyphs");
    REQUIRE_CORPUS_FILE(corpus() / "great-vibes" / "GreatVibes-Regular.ttf");
    Result<Font> font = import_glyphs_project(corpus() / "great-vibes" / "GreatVibes-Pro.glyphs");
    ASSERT_TRUE(font) << font.error();
    Result<FontBytes> bytes = compile_font(*font);
    ASSERT_TRUE(bytes) << bytes.error();
    Result<ShapingFont> ours = load_shaping_font(std::move(*bytes));
    ASSERT_TRUE(ours) << ours.error();
    // The published binary is read whole through istreambuf_iterator on a binary stream, so every
    // byte reaches load_shaping_font.
    std::ifstream in(corpus() / "great-vibes" / "GreatVibes-Regular.ttf", std::ios::binary);
    Result<ShapingFont> published =
        load_shaping_font(FontBytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    ASSERT_TRUE(published) << published.error();

    // This first string is checked on its own for exact offsets; the loop below compares it again,
    // with the others, against the published font.
    const std::vector<ShapedGlyph> macron = shape_text_no_language(*ours, "\xE1\xB8\xA7\xCC\x84", {}, {});
    ASSERT_EQ(macron.size(), 2u);
    EXPECT_EQ(macron[1].x_offset, -50);
    EXPECT_EQ(macron[1].y_offset, 364);
    // A mark over letters that are themselves composites, in both fonts.
    for (const char* text : {"\xE1\xB8\xA7\xCC\x84", "\xC3\xA9\xCC\x84", "\xC3\xA4\xCC\x81", "\xC3\x9C\xCC\x81",
                             "\xC5\x9D\xCC\x88", "\xC3\xB1\xCC\x84"}) {
        // SCOPED_TRACE prints the input with each failure, and ASSERT_EQ on the sizes stops the
        // test before runs of unequal length are compared glyph by glyph.
        SCOPED_TRACE(text);
        const std::vector<ShapedGlyph> a = shape_text_no_language(*ours, text, {}, {});
        const std::vector<ShapedGlyph> b = shape_text_no_language(*published, text, {}, {});
        ASSERT_EQ(a.size(), b.size());
        // Only x and y offsets are compared, since glyph ids follow each font's own glyph order.
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].x_offset, b[i].x_offset) << i;
            EXPECT_EQ(a[i].y_offset, b[i].y_offset) << i;
        }
    }
    EXPECT_TRUE(leftover_build_folders().empty());
}
