/*
 * Compiles fonts built in code or loaded from fixtures, and judges the binaries by shaping text
 * with them. The helpers load FontBytes into a ShapingFont and turn shaped runs into glyph names
 * or advances, at a width and weight location where one is needed. The tests cover the weight axis
 * and ligature of two_master_font, compiler error text for bad feature code, static builds without
 * axes and designspace rules with their conditions. They also cover mark positions on composites,
 * component cycles and glyphs left out of export. Each test ends by requiring that no build folder
 * is left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/build_test_support.h"
#include "compile/compile.h"
#include "glyphs/import.h"
#include "shaping/glyph_outline.h"
#include "shaping/shape_text.h"
#include "shaping/shaping_font.h"
#include "test_files.h"
#include "ufo/designspace_import.h"

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

// A load failure is recorded by EXPECT_TRUE and an empty ShapingFont is returned, so the test goes
// on and fails on the names or advances that follow.
ShapingFont loaded(const FontBytes& bytes) {
    Result<ShapingFont> font = load_shaping_font(bytes);
    EXPECT_TRUE(font) << font.error();
    return font ? *font : ShapingFont{};
}

// more_features is appended to the designspace's own feature text; a failure from loading or
// compiling is passed back unchanged.
Result<ShapingFont> compiled_designspace(const char* fixture, const std::string& more_features = {}) {
    Result<Font> font = load_designspace(testfiles::fixture(fixture));
    if (!font) return font.failure();
    font->features += more_features;
    Result<FontBytes> bytes = compile_font(*font);
    if (!bytes) return bytes.failure();
    return load_shaping_font(std::move(*bytes));
}

/// The glyph names of a text shaped at a (width, weight) location, joined by spaces.
std::string shaped_at(const ShapingFont& font, const char* text, float width, float weight,
                      const std::vector<FeatureToggle>& features = {}) {
    std::string names;
    for (const ShapedGlyph& g : shape_text_no_language(font, text, features, {{"wdth", width}, {"wght", weight}}))
        names += (names.empty() ? "" : " ") + font.glyph_names.at(g.glyph_id);
    return names;
}

std::vector<std::string> axis_tags(const FontBytes& bytes) {
    std::vector<std::string> tags;
    for (const FontAxis& a : loaded(bytes).axes) tags.push_back(a.tag);
    return tags;
}

// -1 stands for a run of anything but one glyph, so a ligature or a missing glyph fails the
// advance comparison.
double advance_of(const FontBytes& bytes, const char* text, const std::vector<AxisSetting>& location = {}) {
    const ShapingFont font = loaded(bytes);
    const std::vector<ShapedGlyph> run = shape_text_no_language(font, text, {}, location);
    return run.size() == 1 ? run[0].x_advance : -1;
}

/// Glyph names of the text shaped with the compiled font's own features.
std::vector<std::string> shaped_names(const FontBytes& bytes, const char* text) {
    const ShapingFont font = loaded(bytes);
    std::vector<std::string> names;
    for (const ShapedGlyph& g : shape_text_no_language(font, text, {}, {})) names.push_back(font.glyph_names.at(g.glyph_id));
    return names;
}

}  // namespace

TEST(Compile, VariableFontShapesItsOwnLigature) {
    Result<FontBytes> bytes = compile_font(two_master_font());
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(axis_tags(*bytes), std::vector<std::string>{"wght"});
    // The font's own liga turns "fi" into f_i, while the lone f after the space stays as it is.
    EXPECT_EQ(shaped_names(*bytes, "fi f"), (std::vector<std::string>{"f_i", "space", "f"}));
    EXPECT_EQ(advance_of(*bytes, " "), 250);
    EXPECT_EQ(advance_of(*bytes, " ", {{"wght", 700}}), 300);
    EXPECT_TRUE(leftover_build_folders().empty());
}

TEST(Compile, FeatureSyntaxErrorGivesTheCompilersText) {
    Font f = two_master_font();
    f.features = "feature liga {\n    sub f i by ;\n} liga;\n";
    Result<FontBytes> bytes = compile_font(f);
    ASSERT_FALSE(bytes);
    // The whole-font error starts with the designspace the build wrote and ends with the feature
    // compiler's own position and message.
    EXPECT_TRUE(bytes.error().starts_with("In 'sources/Essai_Compil.designspace': Generating fonts from Designspace failed: "))
        << bytes.error();
    EXPECT_TRUE(bytes.error().ends_with("features.fea:2:16: Expected \"by\", \"from\" or explicit lookup references"))
        << bytes.error();
    // Each master's build fails on the same fault, told by another phase in another folder.
    for (const Master& m : f.masters) {
        const Result<FontBytes> alone = compile_master(f, m.id);
        ASSERT_FALSE(alone);
        EXPECT_TRUE(same_compiler_fault(bytes.error(), alone.error())) << bytes.error() << "\n" << alone.error();
    }
    f.features = "feature liga {\n    sub f i by f_i;\n    sub f by ;\n} liga;\n";
    const Result<FontBytes> other = compile_master(f, "m01");
    ASSERT_FALSE(other);
    EXPECT_FALSE(same_compiler_fault(bytes.error(), other.error())) << other.error();
    EXPECT_TRUE(leftover_build_folders().empty());
}

TEST(Compile, WithoutAxisOnlyTheFirstMasterIsCompiled) {
    Font f = two_master_font();
    // With no axes, the build takes only the first master, so the space keeps that master's
    // advance of 250.
    f.axes.clear();
    Result<FontBytes> bytes = compile_font(f);
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_TRUE(axis_tags(*bytes).empty());
    EXPECT_EQ(advance_of(*bytes, " "), 250);
    EXPECT_EQ(shaped_names(*bytes, "fi"), std::vector<std::string>{"f_i"});
    EXPECT_TRUE(leftover_build_folders().empty());
}

TEST(Compile, MutatorSansRulesShapeAsItsPublishedBuild) {
    Result<Font> font = load_designspace(testfiles::fixture("mutatorsans/MutatorSans.designspace"));
    ASSERT_TRUE(font) << font.error();
    Result<FontBytes> bytes = compile_font(*font);
    ASSERT_TRUE(bytes) << bytes.error();
    Result<ShapingFont> ours = load_shaping_font(std::move(*bytes));
    ASSERT_TRUE(ours) << ours.error();
    // The upstream build of the same designspace, as the corpus holds it.
    std::ifstream in(testfiles::fixture("fonts/MutatorSans-VF.ttf"), std::ios::binary);
    const FontBytes published_bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Result<ShapingFont> published = load_shaping_font(published_bytes);
    ASSERT_TRUE(published) << published.error();

    // The same lambda shapes S in both fonts and gives "?" unless exactly one glyph comes out.
    const auto shaped = [](const ShapingFont& f, float width, float weight) {
        const std::vector<ShapedGlyph> run = shape_text_no_language(f, "S", {}, {{"wdth", width}, {"wght", weight}});
        return run.size() == 1 ? f.glyph_names.at(run[0].glyph_id) : std::string("?");
    };
    struct Case {
        float width, weight;
        const char* glyph;
    };
    // At both width ends, S.closed appears at wght 200 and S at 900, so this rule follows weight
    // here, not width.
    const Case cases[] = {{0, 200, "S.closed"}, {0, 900, "S"}, {1000, 200, "S.closed"}, {1000, 900, "S"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wdth " << c.width << ", wght " << c.weight);
        EXPECT_EQ(shaped(*published, c.width, c.weight), c.glyph);
        EXPECT_EQ(shaped(*ours, c.width, c.weight), c.glyph);
    }
    EXPECT_TRUE(leftover_build_folders().empty());
}

// A mark typed after a composite letter sits on the anchor the composite took
// from its components: fontmake's build of AnchorPropagation.glyphs puts the
// macron of "ḧ̄" on the dieresis, 150 units left of the pen and 400 up.
TEST(Compile, MarkOverAGlyphsCompositeSitsAsInTheDesignersBuild) {
    Result<Font> font = import_glyphs_project(testfiles::fixture("glyphs/AnchorPropagation.glyphs"));
    ASSERT_TRUE(font) << font.error();
    Result<FontBytes> bytes = compile_font(*font);
    ASSERT_TRUE(bytes) << bytes.error();
    const ShapingFont compiled = loaded(*bytes);
    const std::vector<ShapedGlyph> run = shape_text_no_language(compiled, "\xE1\xB8\xA7\xCC\x84", {}, {});
    // Two glyphs are expected: the composite letter and the combining mark shaped after it.
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[0].x_advance, 300);
    EXPECT_EQ(run[1].x_offset, -150);
    EXPECT_EQ(run[1].y_offset, 400);
    EXPECT_TRUE(leftover_build_folders().empty());
}

TEST(Compile, ComponentCycleIsLeftOutAndSaidOnce) {
    Font f = two_master_font();
    for (const char* id : {"m01", "m02"}) {
        // layers[id] reaches each master's layer of f (glyph 0), i (glyph 1) and f_i (glyph 2);
        // both masters get the same components, so the layers stay compatible.
        f.glyphs[0].layers[id].components = {{"f", {1, 0, 0, 1, 0, 0}}};      // f uses itself
        f.glyphs[1].layers[id].components = {{"f_i", {1, 0, 0, 1, 300, 0}}};  // i and f_i use each other
        f.glyphs[2].layers[id].components = {{"i", {1, 0, 0, 1, 0, 0}}};
    }
    ::testing::internal::CaptureStderr();
    Result<FontBytes> bytes = compile_font(f);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(bytes) << bytes.error();
    // One line for each glyph that had components left out, f dropping itself and f_i dropping i;
    // no line names i.
    EXPECT_EQ(said,
              "glyphe f : composant(s) f omis, ils referment une boucle de composants\n"
              "glyphe f_i : composant(s) i omis, ils referment une boucle de composants\n");
    // The build still succeeds and the liga substitution is unaffected.
    EXPECT_EQ(shaped_names(*bytes, "fi"), std::vector<std::string>{"f_i"});
    EXPECT_TRUE(leftover_build_folders().empty());
}

TEST(Compile, OpenConditionsEmptySetsAndUnknownAxesShapeAsTheDesignersBuild) {
    // Weight runs from user 100 to 900 over design 0 to 1000. S closes up to
    // design 300, I narrows from 800, J always, A always (or from 900), B on
    // wide widths whatever the optical size, an axis the document lacks, and
    // C whenever its optical condition is passed over.
    Result<ShapingFont> font = compiled_designspace("mutatorsans/MutatorSans_open_rules.designspace");
    ASSERT_TRUE(font) << font.error();
    struct Case {
        float width, weight;
        const char* glyphs;
    };
    // As fontmake builds the same designspace.
    const Case cases[] = {
        {0, 100, "S.closed I J.narrow Aacute B arrowup"},
        {250, 300, "S.closed I J.narrow Aacute B arrowup"},
        {600, 100, "S.closed I J.narrow Aacute arrowdown arrowup"},
        {0, 360, "S I J.narrow Aacute B arrowup"},
        {600, 760, "S I.narrow J.narrow Aacute arrowdown arrowup"},
        {1000, 900, "S I.narrow J.narrow Aacute arrowdown arrowup"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shaped_at(*font, "SIJABC", c.width, c.weight), c.glyphs) << "wdth " << c.width << ", wght " << c.weight;
    EXPECT_TRUE(leftover_build_folders().empty());
}

TEST(Compile, RulesRunWhereTheDesignspaceSays) {
    // Narrow widths give I.narrow. Run after the other features, in rclt or
    // in the feature the lib names, the rules leave the ligature IJ whole.
    const std::string liga = "\nfeature liga {\n    sub I J by IJ;\n} liga;\n";
    struct Case {
        const char* fixture;
        std::vector<std::string> features;
        std::vector<FeatureToggle> on;
    };
    const Case cases[] = {
        {"mutatorsans/MutatorSans_rules_last.designspace", {"kern", "liga", "rclt"}, {}},
        {"mutatorsans/MutatorSans_rules_tag.designspace", {"kern", "liga", "ss01"}, {{"ss01", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        Result<ShapingFont> font = compiled_designspace(c.fixture, liga);
        ASSERT_TRUE(font) << font.error();
        // The compiled font lists its features in this order, with the rules in rclt for the first
        // fixture and in ss01 for the second.
        EXPECT_EQ(font->features, c.features);
        EXPECT_EQ(shaped_at(*font, "IJ", 0, 100, c.on), "IJ");
        EXPECT_EQ(shaped_at(*font, "I", 0, 100, c.on), "I.narrow");
        EXPECT_EQ(shaped_at(*font, "I", 1000, 100, c.on), "I");
        EXPECT_EQ(shaped_at(*font, "I", 0, 100), c.on.empty() ? "I.narrow" : "I");
    }
    EXPECT_TRUE(leftover_build_folders().empty());
}

TEST(Compile, GlyphsNotExportedAreLeftOutOfTheVariableBuild) {
    // A part drawn once and used by i: i keeps its drawing, the part is not a glyph of the font.
    Font f = two_master_font();
    // _part.stem has no code point and is marked not exported; i uses it as a component shifted
    // 300 across.
    Glyph part = new_glyph("_part.stem", std::nullopt);
    part.exported = false;
    for (const char* id : {"m01", "m02"}) {
        part.layers[id].contours = {rectangle(0, 0, 50, 500)};
        f.glyphs[1].layers[id].components = {{"_part.stem", {1, 0, 0, 1, 300, 0}}};
    }
    f.glyphs.push_back(part);
    // The index is rebuilt after the part is appended and before compiling.
    rebuild_glyph_index(f);
    Result<FontBytes> bytes = compile_font(f);
    ASSERT_TRUE(bytes) << bytes.error();
    const ShapingFont font = loaded(*bytes);
    std::vector<std::string> names = font.glyph_names;
    std::sort(names.begin(), names.end());
    // The names are sorted, so only the set is checked: the part is absent and .notdef is present.
    EXPECT_EQ(names, (std::vector<std::string>{".notdef", "f", "f_i", "i", "space"}));
    const auto i = std::find(font.glyph_names.begin(), font.glyph_names.end(), "i");
    ASSERT_NE(i, font.glyph_names.end());
    const Path outline = glyph_outline_at(font, static_cast<std::uint32_t>(i - font.glyph_names.begin()), {});
    // Each Move verb starts a contour, so two means i kept its own stem and also carries the
    // part's rectangle.
    EXPECT_EQ(std::count_if(outline.elements.begin(), outline.elements.end(),
                            [](const PathElement& e) { return e.verb == PathVerb::Move; }),
              2);  // its stem and the part's
    EXPECT_TRUE(leftover_build_folders().empty());
}
