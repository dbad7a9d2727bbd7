// The program's build of a designer's source against fontmake's build of the very
// same source: the fixtures of tests/fixtures/designer (see make_fixtures.py there)
// and two Glyphs files, each showing one way the two builds used to part.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/build_test_support.h"
#include "core/font_test_support.h"
#include "compile/compile.h"
#include "compile/discrete_axes.h"
#include "geometry/path_ops.h"
#include "glyphs/import.h"
#include "io/file_bytes.h"
#include "shaping/glyph_outline.h"
#include "shaping/shape_text.h"
#include "shaping/shaping_font.h"
#include "test_files.h"
#include "ufo/designspace_import.h"
#include "ufo/ufo_import.h"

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
    std::string built = source;
    // The masters it writes for a Glyphs source go beside a copy of the file's folder, in
    // the build's own folder: the compiler resolves their feature code's includes from
    // there, which is then the file's folder, as the Glyphs build resolves them.
    const fs::path copy = folder.path / "source";
    if (glyphs) {
        std::error_code ec;
        fs::copy(fs::path(source).parent_path(), copy, fs::copy_options::recursive, ec);
        if (ec) return fail(copy.string() + " : " + ec.message());
        built = (copy / fs::path(source).filename()).string();
    }
    std::vector<std::string> command{"fontmake", glyphs ? "-g" : "-m", built, "-o", "variable", "--output-path",
                                     out.string(), "--no-production-names"};
    if (glyphs) command.insert(command.end(), {"--master-dir", copy.string()});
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

/// The glyph classes of a font's GDEF table, one "name class" line each, as fontTools reads them.
std::string gdef_classes(const ShapingFont& font) {
    TempFolder folder;
    const fs::path file = folder.path / "font.ttf";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(font.bytes->data()), static_cast<std::streamsize>(font.bytes->size()));
    return testing_fonts::run_oracle_script("glyphs_class_oracle.py", {"--font", file.string()});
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
    /// The fixture the designer's build is given, when it is not `source`: the same
    /// source as the current Glyphs build reads it, in words the installed one knows.
    const char* designer_source = nullptr;
};

/// Every run of the case in both fonts: "" when all agree, else how many runs
/// differ and the first difference.
std::string first_difference(const Case& c, const ShapingFont& ours, const ShapingFont& theirs) {
    std::vector<std::vector<FeatureToggle>> toggles{{}};
    for (const std::string& f : c.features) toggles.push_back({{f, true}});
    std::size_t differing = 0, runs = 0;
    std::string first;
    const auto differ = [&](std::string what) {
        if (++differing == 1) first = std::move(what);
    };
    for (std::size_t l = 0; l < c.locations.size(); ++l) {
        const std::vector<AxisSetting>& location = c.locations[l];
        const std::vector<AxisSetting>& designer = c.designer_locations.empty() ? location : c.designer_locations[l];
        std::string where;
        for (const AxisSetting& a : location) where += " " + a.tag + "=" + std::to_string(std::lround(a.value));
        std::istringstream texts(c.texts);
        for (std::string text; std::getline(texts, text, '|');)
            for (const auto& on : toggles) {
                ++runs;
                const std::string a = run_text(ours, text, on, location), b = run_text(theirs, text, on, designer);
                if (a != b)
                    differ("« " + text + " »" + (on.empty() ? "" : " +" + on[0].tag) + where + " : " + a + "au lieu de " + b);
            }
        for (const std::string& name : c.outlines) {
            ++runs;
            const std::string a = bounds_text(ours, name, location), b = bounds_text(theirs, name, designer);
            if (a != b) differ(where + " : " + a + " au lieu de " + b);
        }
    }
    if (differing == 0) return "";
    return std::to_string(differing) + " sur " + std::to_string(runs) + " diffèrent, d'abord " + first;
}

const std::vector<AxisSetting> light{{"wght", 0}}, middle{{"wght", 500}}, bold{{"wght", 1000}};

}  // namespace

namespace {

// Each case is a test of its own, so that a busy machine spreads the builds over its cores
// and every case has the whole time limit for its two builds.
const Case designer_cases[] = {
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
    // Bold builds with its own kerning group (A alone) and its own feature values.
    {"designer/own_code/Designer.designspace", "AB|\xC3\x81" "C|AC", {"ss01", "cpsp"}, {light, middle, bold}, {},
     "Á–C sans crénage et A–B à -150 en gras"},
    // The document's feature writers and filters stand in for each UFO's own: the
    // kerning appended to the designer's kern feature, C moved and A left in place.
    {"designer/document_writers/Designer.designspace", "AC|BC|\xC3\x81" "C|CA", {"kern"}, {light, middle, bold},
     {"A", "C"}, "A–C à -30 et B–C à -40, C à 30 de plus"},
    // A format 5 instance without a name: the variable font keeps what lies between
    // the masters and the rule (A as B from weight 600).
    {"designer/unnamed_instance/Designer.designspace", "AB|BA", {}, {light, middle, {{"wght", 700}}, bold},
     {"A", "B"}, "A en B à 700"},
    // A spacing accent with a _top anchor is a base, not a mark: "¨" keeps its advance.
    // The program's axis is in the masters' design units (17, 90, 220), the
    // designer's build maps them to 100, 400 and 900.
    {"glyphs/GlyphsUnitTestSans3.glyphs", "\xC2\xA8|a\xC2\xA8|\xC3\xA4\xCC\x88|\xC3\xA4", {},
     {{{"wght", 17}}, {{"wght", 90}}, {{"wght", 220}}}, {}, "« ¨ » de 600 d'avance",
     {{{"wght", 100}}, {{"wght", 400}}, {{"wght", 900}}}},
    // Feature tokens: glyph predicates, and number values taken per master.
    {"glyphs/FeatureTokens.glyphs", "a.o,|o. a|,.|ao", {"smcp", "kern", "ss01"},
     {{{"wght", 100}}, {{"wght", 500}}, {{"wght", 900}}}, {}, "« . » de 20 de plus en Light, de 60 en Bold"},
    // "NOT" and "Not" in glyph predicates, read as the current Glyphs build reads them: as "not".
    {"glyphs/UpperNot.glyphs", "a.o,|o. a|ao", {"ss01", "ss02"}, {{{"wght", 100}}, {{"wght", 900}}}, {},
     "o en o.sc par ss01, a.sc en « . » par ss02", {}, "glyphs/FeatureTokens.glyphs"},
    // Arabic ligatures with their script suffix and unencoded marks attach
    // as ligatures and marks, and so do the .case forms of Latin marks.
    // A nonspacing mark drawn wide has no advance in the build (Gurmukhi, where
    // the shaper leaves marks' advances alone); the feature code's include resolves
    // from the file's folder; the disabled dist stays a block of comments, so that
    // the kerning is not written into a dist of the compiler's own.
    {"glyphs/GurmukhiMarks.glyphs", "\xE0\xA8\x95\xE0\xA8\x82\xE0\xA8\x95|\xE0\xA8\x95\xE0\xA8\x95|\xE0\xA8\x82",
     {"ss01"}, {{{"wght", 100}}, {{"wght", 500}}, {{"wght", 900}}}, {}, "« ਂ » de 0 d'avance, ਕ en ss01"},
    // The designer's own kern feature, disabled (its code commented out, the
    // marker of the kerning's place among it) or not: the kerning is added to it.
    {"glyphs/DisabledKern.glyphs", "AV|\xC3\x81V|To|ab|\xD7\x91\xD7\x90|AVATAR", {"kern"},
     {{{"wght", 100}}, {{"wght", 500}}, {{"wght", 900}}}, {}, "A–V à -80 en Light, a–b sans crénage"},
    {"glyphs/OwnKern.glyphs", "AV|\xC3\x81V|To|ab|\xD7\x91\xD7\x90|AVATAR|T\xCD\x85o|A\xCC\x81V", {"kern", "mark"},
     {{{"wght", 100}}, {{"wght", 500}}, {{"wght", 900}}}, {}, "A–V à -80 en Light, a–b à -5, T–o à -60 par-dessus ͅ"},
    // The font's userData names the compiler's writers (the mark writer alone: no
    // kerning beside the designer's own kern feature) and filters (T moved right);
    // each master's own userData moves V its own way.
    {"glyphs/UserDataWriters.glyphs", "AV|To|ab|T\xCD\x85o|A\xCC\x81V", {"kern", "mark"},
     {{{"wght", 100}}, {{"wght", 900}}}, {"T", "V"}, "A–V sans crénage, a–b à -5, T à 30 de plus"},
    {"glyphs/MasterUserData.glyphs", "AV|To|T\xCD\x85o|A\xCC\x81V", {"kern", "mark"},
     {{{"wght", 100}}, {{"wght", 500}}, {{"wght", 900}}}, {"T", "V"}, "V 20 plus à gauche en Light, 40 plus haut en Bold"},
    // Letters after the four digits of a "uni" name: no code point, so a base of
    // its own width, not the combining mark U+1DF1.
    {"glyphs/UniNames.glyphs", "A|A\xCC\x81|A\xE1\xB7\xB1", {"ss01"}, {{{"wght", 100}}, {{"wght", 900}}}, {},
     "uni1DF1Adotless de 600 d'avance, l'accent placé dessus"},
    {"glyphs/ArabicMarks.glyphs",
     "\xD9\x84\xD9\x8E\xD8\xA7|\xD9\x84\xD9\x8E\xD9\x85|\xD8\xA8\xD9\x8E\xD9\x85\xD9\x8E|"
     "\xD9\x84\xD9\x84\xD9\x8E\xD9\x87|\xD9\x8A\xD9\x86\xD9\x8E|\xD9\x84\xEF\xB1\xA0|"
     "A\xCC\xA4O\xCC\x9B|A\xCC\xAE" "A\xCC\x89",
     {"case", "ss01", "ss02", "ss03", "ss04", "ss05", "ss06"}, {{{"wght", 100}}, {{"wght", 900}}}, {},
     "la fatha de lam-alef en 50,770"},
};

/// A case in the test list is its fixture.
void PrintTo(const Case& c, std::ostream* out) { *out << c.source; }

class DesignerBuildCase : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(DesignerBuildCase, ShapesAsFontmakesBuildOfTheSameSource) {
    const Case& c = GetParam();
    SCOPED_TRACE(std::string(c.source) + " (" + c.shows + ")");
    const std::string source = testfiles::fixture(c.source);
    ASSERT_TRUE(fs::exists(source)) << source;
    Result<ShapingFont> theirs = designers_build(c.designer_source ? testfiles::fixture(c.designer_source) : source);
    ASSERT_TRUE(theirs) << theirs.error();
    Result<ShapingFont> ours = programs_build(source);
    ASSERT_TRUE(ours) << ours.error();
    EXPECT_EQ(ours->glyph_names.size(), theirs->glyph_names.size());
    if (c.designer_locations.empty()) {
        EXPECT_EQ(ours->axes, theirs->axes);
    }
    EXPECT_EQ(first_difference(c, *ours, *theirs), "");
    EXPECT_EQ(gdef_classes(*ours), gdef_classes(*theirs));
    EXPECT_TRUE(leftover_build_folders().empty());
}

namespace {

/// The case's name in the test list: its fixture's file, without folders or extension.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name = fs::path(info.param.source).parent_path().filename().string() + "_" +
                       fs::path(info.param.source).stem().string();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Fixtures, DesignerBuildCase, ::testing::ValuesIn(designer_cases), case_name);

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

// A discrete width: the designer's build is one variable font per width (the
// document split as the compiler splits it), where the narrow side's support layer
// never moves the wide side; each of the program's parts shapes as the font of its
// width. The fixture, then MutatorSans with its discrete width from the corpus.
TEST(DesignerBuild, DiscreteAxisBuildsOneFontPerValueAsTheDesignersBuild) {
    struct Source {
        std::string path;
        bool in_corpus;
        const char* texts;
        std::vector<std::string> outlines;
    };
    const Source sources[] = {
        {testfiles::fixture("designer/discrete/Designer.designspace"), false, "AB|BA|A\xCC\x81" "C", {"A", "B"}},
        {testfiles::corpus("mutatorsans/MutatorSans_discreteAxes.designspace"), true, "EF|HELLO|AVATAR|SIS|IJ",
         {"E", "F", "S", "I"}},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.path);
        if (s.in_corpus && !testfiles::present_or_noted(s.path)) continue;
        ASSERT_TRUE(fs::exists(s.path)) << s.path;
        TempFolder split;
        const CompilerExit done = run_python(
            "import sys, os\n"
            "from fontTools.designspaceLib import DesignSpaceDocument\n"
            "from fontTools.designspaceLib.split import splitInterpolable\n"
            "doc = DesignSpaceDocument.fromfile(sys.argv[1])\n"
            "for at, sub in splitInterpolable(doc):\n"
            "    # A set whose discrete conditions all held is left empty, which holds\n"
            "    # everywhere, but is not written: it is said with the whole axis instead.\n"
            "    axis = sub.axes[0]\n"
            "    for rule in sub.rules:\n"
            "        for cs in rule.conditionSets:\n"
            "            if not cs:\n"
            "                cs.append({'name': axis.name, 'minimum': axis.map_forward(axis.minimum),\n"
            "                           'maximum': axis.map_forward(axis.maximum)})\n"
            "    sub.write(os.path.join(sys.argv[2], 'width%d.designspace' % at['width']))\n",
            {s.path, split.path.string()});
        ASSERT_EQ(done.code, 0) << done.log;

        Result<Font> font = load_designspace(s.path);
        ASSERT_TRUE(font) << font.error();
        const Result<std::vector<DiscreteSubspace>> split_parts = discrete_subspaces(*font);
        ASSERT_TRUE(split_parts) << split_parts.error();
        const std::vector<DiscreteSubspace>& parts = *split_parts;
        ASSERT_EQ(parts.size(), 2u);
        const std::vector<std::size_t> narrow{0, 1}, wide{2, 3};
        EXPECT_EQ(parts[0].masters, narrow);
        EXPECT_EQ(parts[1].masters, wide);
        for (const DiscreteSubspace& part : parts) {
            const int width = static_cast<int>(part.at.at("wdth"));
            SCOPED_TRACE("wdth=" + std::to_string(width));
            Result<ShapingFont> theirs =
                designers_build((split.path / ("width" + std::to_string(width) + ".designspace")).string());
            ASSERT_TRUE(theirs) << theirs.error();
            Result<ShapingFont> ours = font_of(compile_font(part.font));
            ASSERT_TRUE(ours) << ours.error();
            EXPECT_EQ(ours->axes, theirs->axes);
            const Case c{"", s.texts, {}, {light, middle, {{"wght", 700}}, bold}, s.outlines, "les appuis d'une largeur seulement"};
            EXPECT_EQ(first_difference(c, *ours, *theirs), "");
        }
    }
    EXPECT_TRUE(leftover_build_folders().empty());
}

// A feature-code fault in an included file, and the include cases the compiler
// refuses, fail as fontmake fails on the designer's own UFO: the same text after its
// phase, naming the designer's file and line, never the build folder's copy.
TEST(DesignerBuild, IncludeFaultsNameTheDesignersFileAsFontmakeDoes) {
    TempFolder folder;
    fs::copy(testfiles::fixture("designer/include"), folder.path, fs::copy_options::recursive);
    const auto write = [&](const std::string& name, const std::string& text) { std::ofstream(folder.path / name) << text; };
    write("bad.fea", "feature liga { sub A B by C } liga;\n");
    write("s.fea", "# self\ninclude(s.fea);\ninclude(s.fea);\n");
    write("a.fea", "include(b.fea);\n");
    write("b.fea", "\n include(a.fea);\n");
    write("late.fea", "\n\nfeature liga { sub A by Q; } liga;\n");
    fs::create_directory(folder.path / "dir");
    fs::create_symlink("loop2", folder.path / "loop1");
    fs::create_symlink("loop1", folder.path / "loop2");
    const fs::path ufo = folder.path / "Designer-Light.ufo";
    const auto after_phase = [](const std::string& text) {
        const std::size_t at = text.find("failed: ");
        return at == std::string::npos ? text : text.substr(at + 8);
    };
    for (const char* include : {"bad.fea", "late.fea", "s.fea", "a.fea", "dir", "loop1", "missing.fea"}) {
        SCOPED_TRACE(include);
        write("Designer-Light.ufo/features.fea", std::string("languagesystem DFLT dflt;\n  include(") + include + ");\n");
        TempFolder out;
        Result<CompilerExit> theirs = run_compiler_process(
            {"fontmake", "-u", ufo.string(), "-o", "ttf", "--output-path", (out.path / "f.ttf").string()}, out.path);
        ASSERT_TRUE(theirs) << theirs.error();
        ASSERT_NE(theirs->code, 0);
        Result<Font> font = load_ufo(ufo);
        ASSERT_TRUE(font) << font.error();
        Result<FontBytes> ours = run_compiler(*font);
        ASSERT_FALSE(ours);
        // Where fontmake names no line (a system fault on the path), the program adds the include's.
        const std::string mine = after_phase(ours.error()), its = after_phase(compiler_error_text(*theirs));
        EXPECT_TRUE(mine == its || mine == (ufo / "features.fea").string() + ":2:10: " + its) << mine << "\n" << its;
        EXPECT_EQ(ours.error().find("vellumar-build"), std::string::npos) << ours.error();
    }
    EXPECT_TRUE(leftover_build_folders().empty());
}
