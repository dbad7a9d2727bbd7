/*
 * Compiles small test fonts to binary form and checks the result by reading it back through
 * HarfBuzz: which variation axes the font declares, which glyphs the shaper picks for a text, and
 * a glyph's horizontal advance. Failing builds are checked for their exact error text, whether it
 * comes from the feature compiler, from masters that cannot interpolate or from a font with
 * nothing to export. Each compile test also checks that no build folder is left behind. The last
 * test covers single_master_font, which reduces a multi-master font to one master and must leave
 * its input unchanged.
 */
#include <gtest/gtest.h>

#include <hb-ot.h>
#include <hb.h>


#include "build_test_support.h"
#include "compile/compile.h"

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

/// Glyph names of the text shaped with the compiled font's own features.
std::vector<std::string> shaped_names(const FontBytes& bytes, const char* text) {
    // The blob reads the bytes in place (read-only mode, no destroy callback), so `bytes` must
    // outlive every HarfBuzz object made from it; they are destroyed in reverse order of creation
    // below.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text, -1, 0, -1);
    // Guessing script, language and direction from the text lets hb_shape pick the right shaping
    // for it, so a liga lookup in the compiled font can turn f and i into one glyph.
    hb_buffer_guess_segment_properties(buffer);
    // No features are passed, so only the features the font turns on by default take part.
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    std::vector<std::string> names;
    // After shaping, each info's codepoint holds a glyph index, not a character, which is why it
    // is turned into a name through the font.
    for (unsigned i = 0; i < count; ++i) {
        char name[64];
        // Names of 64 bytes or more are cut to fit the buffer.
        hb_font_get_glyph_name(font, info[i].codepoint, name, sizeof name);
        names.emplace_back(name);
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return names;
}

// Horizontal advance of the named glyph, or -1 when the font has no glyph by that name;
// hb_font_create scales to the face's units per em, so the value is in font units.
double advance_of(const FontBytes& bytes, const char* glyph) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    hb_codepoint_t gid = 0;
    double advance = -1;
    if (hb_font_get_glyph_from_name(font, glyph, -1, &gid)) advance = hb_font_get_glyph_h_advance(font, gid);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return advance;
}

std::vector<std::string> axis_tags(const FontBytes& bytes) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    // At most eight axes are read: count goes in as the array's capacity and comes back as the
    // number filled, so a font with more axes reports only its first eight.
    hb_ot_var_axis_info_t axes[8];
    unsigned count = 8;
    hb_ot_var_get_axis_infos(face, 0, &count, axes);
    std::vector<std::string> tags;
    for (unsigned i = 0; i < count; ++i) {
        // A tag is four characters; the fifth byte, zeroed here, ends the string because
        // hb_tag_to_string writes no terminator.
        char tag[5] = {};
        hb_tag_to_string(axes[i].tag, tag);
        tags.emplace_back(tag);
    }
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return tags;
}

}  // namespace

TEST(Compile, VariableFontShapesItsOwnLigature) {
    Result<FontBytes> bytes = compile_font(two_master_font());
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(axis_tags(*bytes), std::vector<std::string>{"wght"});
    // The ligature forms only where f is followed by i; the lone f after the space stays itself.
    EXPECT_EQ(shaped_names(*bytes, "fi f"), (std::vector<std::string>{"f_i", "space", "f"}));
    EXPECT_TRUE(leftover_build_folders().empty());
}

TEST(Compile, FeatureSyntaxErrorGivesTheCompilersText) {
    Font f = two_master_font();
    f.features = "feature liga {\n    sub f i by ;\n} liga;\n";
    Result<FontBytes> bytes = compile_font(f);
    ASSERT_FALSE(bytes);
    EXPECT_TRUE(bytes.error().starts_with("In 'sources/Essai_Compil.designspace': Generating fonts from Designspace failed: "))
        << bytes.error();
    EXPECT_TRUE(bytes.error().ends_with("features.fea:2:16: Expected \"by\", \"from\" or explicit lookup references"))
        << bytes.error();
    EXPECT_TRUE(leftover_build_folders().empty());
}

TEST(Compile, IncompatibleMastersAreNotCompiled) {
    Font f = two_master_font();
    // Glyph 1 (i) gets an extra contour in the Bold master and glyph 2 (f_i) loses its Bold layer,
    // the two reasons the expected message names.
    f.glyphs[1].layers["m02"].contours.push_back(rectangle(0, 0, 1, 1));
    f.glyphs[2].layers.erase("m02");
    Result<FontBytes> bytes = compile_font(f);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(),
              "2 glyphe(s) non interpolable(s) : i (Bold : 1 contours contre 2), f_i (Bold : calque absent)");
    EXPECT_TRUE(leftover_build_folders().empty());

    std::vector<IncompatibleGlyph> many;
    // Ten glyphs all failing for reason "r" test the message's cut-off: at most eight are named,
    // and the ellipsis follows only when more than eight exist, as the 9 and 8 cases show.
    for (int i = 1; i <= 10; ++i) many.push_back({"g" + std::to_string(i), "r"});
    const std::string eight = "g1 (r), g2 (r), g3 (r), g4 (r), g5 (r), g6 (r), g7 (r), g8 (r)";
    EXPECT_EQ(uninterpolable_message(many), "10 glyphe(s) non interpolable(s) : " + eight + "…");
    many.resize(9);
    EXPECT_EQ(uninterpolable_message(many), "9 glyphe(s) non interpolable(s) : " + eight + "…");
    many.resize(8);
    EXPECT_EQ(uninterpolable_message(many), "8 glyphe(s) non interpolable(s) : " + eight);
}

TEST(Compile, NothingToExportCreatesNoFolder) {
    Font f = two_master_font();
    for (Glyph& g : f.glyphs) g.exported = false;
    // run_compiler is called here rather than compile_font; with no exported glyph it must fail
    // before any build folder exists.
    Result<FontBytes> bytes = run_compiler(f);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "la fonte ne contient aucun glyphe à exporter");
    EXPECT_TRUE(leftover_build_folders().empty());
    Font empty = default_font();
    empty.masters.clear();
    // A font without masters must also fail to compile.
    EXPECT_FALSE(compile_font(empty));
}

TEST(Compile, WithoutAxisOnlyTheFirstMasterIsCompiled) {
    Font f = two_master_font();
    // With no axis the result is a static font: it declares no axes, and the advance of 250 and
    // the ligature both come from the first master.
    f.axes.clear();
    Result<FontBytes> bytes = compile_font(f);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_TRUE(axis_tags(*bytes).empty());
    EXPECT_EQ(advance_of(*bytes, "space"), 250);
    EXPECT_EQ(shaped_names(*bytes, "fi"), std::vector<std::string>{"f_i"});
    EXPECT_TRUE(leftover_build_folders().empty());
}

TEST(SingleMasterFont, KeepsOneMasterAndAppliesItsRules) {
    Font f = two_master_font();
    // Glyph 0 (f) gains an intermediate layer, and an instance and a substitution rule active from
    // 600 to 700 on wght are added, so the test can check that all of these are dropped or
    // applied.
    f.glyphs[0].layers["{wght=500}"] = f.glyphs[0].layers["m01"];
    f.instances = {Instance{"Medium", {{"wght", 500}}}};
    f.rules = {Rule{"heavy f", "wght", 600, 700, {{"f", "f_i"}}}};
    const Font original = f;

    // The bold master falls inside the rule's range, so glyph f keeps its name but takes the
    // drawing of f_i's m02 layer, while the m01 version keeps f's own drawing.
    const Font bold = single_master_font(f, "m02");
    // single_master_font must not alter its argument.
    EXPECT_EQ(f, original);
    ASSERT_EQ(bold.masters.size(), 1u);
    EXPECT_EQ(bold.masters[0].id, "m02");
    EXPECT_TRUE(bold.masters[0].location.empty());
    EXPECT_TRUE(bold.axes.empty());
    EXPECT_TRUE(bold.instances.empty());
    EXPECT_TRUE(bold.rules.empty());
    EXPECT_EQ(bold.glyphs[0].layers.size(), 1u);
    EXPECT_EQ(bold.glyphs[0].layers.at("m02"), f.glyphs[2].layers.at("m02"));  // f drawn as f_i at 700
    EXPECT_EQ(bold.glyphs[0].name, "f");
    EXPECT_EQ(bold.features, f.features);
    // Glyph order is kept, so space is still found at index 3.
    EXPECT_EQ(find_glyph_index(bold, "space"), 3u);

    const Font regular = single_master_font(f, "m01");
    EXPECT_EQ(regular.glyphs[0].layers.at("m01"), f.glyphs[0].layers.at("m01"));

    // An unknown master id falls back to the first master, m01, and each glyph keeps only that
    // layer.
    const Font unknown = single_master_font(f, "m99");
    ASSERT_EQ(unknown.masters.size(), 1u);
    EXPECT_EQ(unknown.masters[0].id, "m01");
    EXPECT_EQ(unknown.glyphs[1].layers.size(), 1u);
    EXPECT_EQ(unknown.glyphs[1].layers.count("m01"), 1u);
}
