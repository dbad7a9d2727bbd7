// The program's build of a designer's source against fontmake's build of the very
// same source: the fixtures of tests/fixtures/designer (see make_fixtures.py there)
// and two Glyphs files, each showing one way the two builds used to part.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/build_test_support.h"
#include "compile/compile.h"
#include "geometry/path_ops.h"
#include "glyphs/import.h"
#include "io/file_bytes.h"
#include "shaping/glyph_outline.h"
#include "shaping/shape_text.h"
#include "shaping/shaping_font.h"
#include "test_files.h"
#include "ufo/designspace_import.h"

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

Result<ShapingFont> font_of(Result<FontBytes> bytes) {
    if (!bytes) return bytes.failure();
    return load_shaping_font(std::move(*bytes));
}

/// fontmake's variable font of the designer's own source, built in a folder of its own.
Result<ShapingFont> designers_build(const std::string& source) {
    TempFolder folder;
    const fs::path out = folder.path / "font.ttf";
    const bool glyphs = source.ends_with(".glyphs");
    std::vector<std::string> command{"fontmake", glyphs ? "-g" : "-m", source, "-o", "variable", "--output-path",
                                     out.string(), "--no-production-names"};
    // The masters it writes for a Glyphs source go into the build's own folder.
    if (glyphs) command.insert(command.end(), {"--master-dir", (folder.path / "masters").string()});
    Result<CompilerExit> exit = run_compiler_process(command, folder.path);
    if (!exit) return exit.failure();
    if (exit->code != 0 || exit->signaled) return fail("fontmake : " + compiler_error_text(*exit));
    Result<std::string> bytes = read_file_bytes(out);
    if (!bytes) return bytes.failure();
    return load_shaping_font(FontBytes(bytes->begin(), bytes->end()));
}

/// The program's variable build (never the per-master fallback: that is a failure here).
Result<ShapingFont> programs_build(const std::string& source) {
    Result<Font> font = source.ends_with(".glyphs") ? import_glyphs_project(source) : load_designspace(source);
    if (!font) return font.failure();
    return font_of(compile_font(*font));
}

std::string run_text(const ShapingFont& font, std::string_view text, const std::vector<FeatureToggle>& features,
                     const std::vector<AxisSetting>& location) {
    std::ostringstream out;
    for (const ShapedGlyph& g : shape_text_no_language(font, text, features, location))
        out << font.glyph_names.at(g.glyph_id) << "@" << std::lround(g.x_offset) << "," << std::lround(g.y_offset)
            << "+" << std::lround(g.x_advance) << " ";
    return out.str();
}

std::string bounds_text(const ShapingFont& font, const std::string& name, const std::vector<AxisSetting>& location) {
    for (std::size_t id = 0; id < font.glyph_names.size(); ++id) {
        if (font.glyph_names[id] != name) continue;
        const std::optional<Rect> box = path_bounds(glyph_outline_at(font, static_cast<std::uint32_t>(id), location));
        if (!box) return name + " (vide)";
        std::ostringstream out;
        out << name << " [" << std::lround(box->x0) << "," << std::lround(box->y0) << "," << std::lround(box->x1)
            << "," << std::lround(box->y1) << "]";
        return out.str();
    }
    return name + " (absent)";
}

struct Case {
    const char* source;  ///< a fixture
    const char* texts;   ///< shaped one by one, separated by "|"
    std::vector<std::string> features;  ///< each shaped switched on, and all off
    std::vector<std::vector<AxisSetting>> locations;
    std::vector<std::string> outlines;  ///< glyphs whose outlines are compared by bounds
    const char* shows;  ///< what the designer's build gives, that the case turns on
    /// The same locations in the designer's font, where its axis is in other units.
    std::vector<std::vector<AxisSetting>> designer_locations = {};
};

/// Every run of the case in both fonts; the first difference, or "".
std::string first_difference(const Case& c, const ShapingFont& ours, const ShapingFont& theirs) {
    std::vector<std::vector<FeatureToggle>> toggles{{}};
    for (const std::string& f : c.features) toggles.push_back({{f, true}});
    for (std::size_t l = 0; l < c.locations.size(); ++l) {
        const std::vector<AxisSetting>& location = c.locations[l];
        const std::vector<AxisSetting>& designer = c.designer_locations.empty() ? location : c.designer_locations[l];
        std::string where;
        for (const AxisSetting& a : location) where += " " + a.tag + "=" + std::to_string(std::lround(a.value));
        std::istringstream texts(c.texts);
        for (std::string text; std::getline(texts, text, '|');)
            for (const auto& on : toggles) {
                const std::string a = run_text(ours, text, on, location), b = run_text(theirs, text, on, designer);
                if (a != b)
                    return "« " + text + " »" + (on.empty() ? "" : " +" + on[0].tag) + where + " : " + a + "au lieu de " + b;
            }
        for (const std::string& name : c.outlines) {
            const std::string a = bounds_text(ours, name, location), b = bounds_text(theirs, name, designer);
            if (a != b) return where + " : " + a + " au lieu de " + b;
        }
    }
    return "";
}

const std::vector<AxisSetting> light{{"wght", 0}}, middle{{"wght", 500}}, bold{{"wght", 1000}};

}  // namespace

TEST(DesignerBuild, ShapesAsFontmakesBuildOfTheSameSource) {
    const Case cases[] = {
        // Includes by relative paths, a nested one among them, resolve from the source's folder.
        {"designer/include/Designer.designspace", "AB|\xE2\x86\x91\xE2\x86\x90", {"liga", "ss02"},
         {light, middle, bold}, {}, "AB en C, les flèches en C par ss02"},
        // B is missing from Bold, and the layer source draws A without its anchor.
        {"designer/sparse/Designer.designspace", "AB|A\xCC\x81|BA", {}, {light, middle, bold}, {"A", "B"},
         "une fonte variable où B ne varie pas"},
        // The default source is listed second: its features, groups and code points count.
        {"designer/default_second/Designer.designspace", "\xE2\x86\x90\xE2\x86\x91|AC|A", {"ss01"},
         {light, bold}, {}, "les flèches dessinées, pas de ss01"},
        // The document's skip list: acute and arrowup are not in the font, Aacute is decomposed.
        {"designer/document_skip/Designer.designspace", "\xC2\xB4\xE2\x86\x91|\xC3\x81|A", {}, {light, bold},
         {"Aacute"}, "´ et ↑ en .notdef"},
        // The lib's filters move A and B up 50 units and decompose Aacute.
        {"designer/filters/Designer.designspace", "AB|\xC3\x81", {}, {light, bold}, {"A", "B", "Aacute"},
         "A à [20,50,…]"},
        // A spacing accent with a _top anchor is a base, not a mark: "¨" keeps its advance.
        // The program's axis is in the masters' design units (17, 90, 220), the
        // designer's build maps them to 100, 400 and 900.
        {"glyphs/GlyphsUnitTestSans3.glyphs", "\xC2\xA8|a\xC2\xA8|\xC3\xA4\xCC\x88|\xC3\xA4", {},
         {{{"wght", 17}}, {{"wght", 90}}, {{"wght", 220}}}, {}, "« ¨ » de 600 d'avance",
         {{{"wght", 100}}, {{"wght", 400}}, {{"wght", 900}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " (" + c.shows + ")");
        const std::string source = testfiles::fixture(c.source);
        ASSERT_TRUE(fs::exists(source)) << source;
        Result<ShapingFont> theirs = designers_build(source);
        ASSERT_TRUE(theirs) << theirs.error();
        Result<ShapingFont> ours = programs_build(source);
        if (!ours) {
            ADD_FAILURE() << ours.error();
            continue;
        }
        EXPECT_EQ(ours->glyph_names.size(), theirs->glyph_names.size());
        if (c.designer_locations.empty()) EXPECT_EQ(ours->axes, theirs->axes);
        EXPECT_EQ(first_difference(c, *ours, *theirs), "");
    }
    EXPECT_TRUE(leftover_build_folders().empty());
}

// Source Sans 3 with empty files where its features include the family's own:
// the includes resolve from the masters' folders, the sparse Semibold master
// leaves its missing glyphs out, and the variable font shapes as fontmake's.
TEST(DesignerBuild, SourceSansWithItsIncludedFilesShapesAsFontmakesBuild) {
    const fs::path corpus = testfiles::corpus("source-sans-3-roman");
    REQUIRE_CORPUS_FILE(corpus / "SourceSans3VF-Roman.designspace");
    TempFolder folder;
    const fs::path family = folder.path / "a" / "b" / "source-sans";
    fs::create_directories(family);
    fs::copy_file(corpus / "SourceSans3VF-Roman.designspace", family / "SourceSans3VF-Roman.designspace");
    for (const char* ufo : {"master_0/SourceSans_ExtraLight.ufo", "master_1/SourceSans_Semibold.ufo",
                            "master_2/SourceSans_Black.ufo"}) {
        fs::create_directories((family / ufo).parent_path());
        fs::create_directory_symlink(corpus / ufo, family / ufo);
    }
    const auto stand_in = [](const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream{path};
    };
    stand_in(folder.path / "a" / "featuresVar.fea");
    stand_in(folder.path / "a" / "familyOS2.fea");
    for (const char* style : {"ExtraLight", "Semibold", "Black"})
        for (const char* file : {"os2", "markclasses", "mark", "mkmk", "kern"})
            stand_in(folder.path / "a" / "b" / "Instances" / style / (std::string(file) + ".fea"));

    const std::string source = (family / "SourceSans3VF-Roman.designspace").string();
    Result<ShapingFont> theirs = designers_build(source);
    ASSERT_TRUE(theirs) << theirs.error();
    Result<ShapingFont> ours = programs_build(source);
    ASSERT_TRUE(ours) << ours.error();
    EXPECT_EQ(ours->glyph_names.size(), theirs->glyph_names.size());
    const Case c{"", "Hamburgefonstiv|\xC3\x80\xC3\x89\xC3\x8E\xC3\xB5\xC3\xBC|AVATAR 0123456789|fi ffl", {},
                 {{{"wght", 200}}, {{"wght", 600}}, {{"wght", 900}}}, {"A", "a", "g", "ampersand"}, ""};
    EXPECT_EQ(first_difference(c, *ours, *theirs), "");
    EXPECT_TRUE(leftover_build_folders().empty());
}
