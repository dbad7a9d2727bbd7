/*
 * Tests the importer that turns Glyphs 2 and Glyphs 3 sources, as single .glyphs files or
 * .glyphspackage folders, into the model's Font: masters, axes, layers, outlines, components,
 * anchors, kerning, groups, instances, naming, feature code and compiler lib. One table-driven
 * test holds real corpus files to figures recorded with glyphsLib. The other tests write small
 * sources into a per-test ScratchFolder through write_file, then read them back with import_ok or
 * the lower-level glyphs::read_glyphs_file. Helpers such as num, join, kinds and anchors_text
 * flatten model data into short strings, so a whole structure compares in one EXPECT_EQ. Failure
 * tests match exact error texts, and a seeded mutation loop checks that damaged files end in
 * either a Font or an error text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

#include "test_files.h"
#include "glyphs/import.h"
#include "glyphs/reader.h"
#include "model/names.h"
#include "ufo/compiler_lib.h"
#include "ufo/designspace.h"
#include "ufo/designspace_writer.h"

using namespace core;
namespace fs = std::filesystem;

namespace {

// A function, not a constant, so testfiles::corpus_root() is asked again on every use; tests that
// read the corpus check each path with present_or_noted and skip it when that returns false.
fs::path kCorpus() { return testfiles::corpus_root(); }
const fs::path kFixtures = testfiles::fixture("glyphs");

// Whole numbers without a fraction, others as %g: the oracle's way of writing them.
std::string num(double v) {
    // 64 bytes is enough: "%.0f" only runs below 1e15 in magnitude, which is at most 16 digits
    // plus a sign, and "%g" keeps six significant digits.
    char buf[64];
    // Examples: 720.0 gives "720", -0.5 gives "-0.5", 7084871.748 gives "7.08487e+06". An infinity
    // passes the floor test but fails the 1e15 bound, so it goes to "%g"; NaN fails the equality
    // and goes there too. -0.0 prints as "-0".
    if (v == std::floor(v) && std::fabs(v) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The separator goes before every part but the first, so {"a", "b"} with "," gives "a,b"; an empty
// vector gives "".
std::string join(const std::vector<std::string>& parts, const char* sep) {
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i) s.append(i ? sep : "").append(parts[i]);
    return s;
}

// The header of each feature snippet: "@class", "#prefix" or the feature tag,
// "!" after a disabled one.
std::string snippet_headers(const glyphs::GlyphsDocument& doc) {
    std::vector<std::string> out;
    for (const auto& s : doc.features) {
        std::string h;
        switch (s.kind) {
            // A class name that already starts with '@' does not get a second one, so "@lc" and
            // "lc" both give "@lc".
            case glyphs::SnippetKind::Class: h = (s.name.starts_with('@') ? "" : "@") + s.name; break;
            case glyphs::SnippetKind::Prefix: h = "#" + s.name; break;
            case glyphs::SnippetKind::Feature: h = s.name; break;
        }
        // append changes h in place and returns it, so the pushed header already carries the "!"
        // of a disabled snippet.
        out.push_back(h.append(s.disabled ? "!" : ""));
    }
    return join(out, " ");
}

}  // namespace

// Figures taken with glyphsLib by tests/tools/glyphs_oracle.py, not by our reader.
// The other serialisations of the same fonts are held to these by
// SerialisationsOfOneFontAgree.
struct CorpusCase {
    // Relative to the corpus root returned by kCorpus().
    const char* path;
    unsigned upm;
    const char* family;
    const char* axes;     // tags of the axes kept
    // Each master's fields are joined by single spaces and the masters by "; ". A space inside a
    // master's name becomes '_' so that the fields stay apart.
    const char* masters;  // in model order: id name location metrics kerning-pairs kerning-sum
    // Checked with ASSERT_EQ before first_glyph and last_glyph are read, so front() and back() are
    // never taken on an empty list.
    std::size_t glyphs;
    const char* first_glyph;
    const char* last_glyph;
    std::size_t unicodes;
    // The sum of every code point of every glyph; it is 64-bit so that large fonts cannot overflow
    // it.
    std::uint64_t unicode_sum;
    std::size_t unexported;
    std::size_t layers;
    // Layers whose key starts with "{", i.e. intermediate layers stored under a location rather
    // than a master id.
    std::size_t brace_layers;
    std::size_t contours;
    std::size_t nodes;
    std::size_t components;
    std::size_t anchors;  // after the propagation to composites
    // Compared, like coord_sum, with a tolerance of 1e-9 of the expected value, because the order
    // of the additions can change the last bits.
    double width_sum;
    double coord_sum;  // x + y over every node of every contour
    std::size_t groups;
    std::size_t group_members;
    const char* brace_keys;  // glyph:key of every intermediate layer
    // Built by snippet_headers from the raw document, not from the Font.
    const char* snippets;
    const char* instances;
};

// Each text field must match, character for character, what CorpusMatchesGlyphsLib builds with
// join and num. Any change to that formatting has to be made in every row here too.
const CorpusCase kCorpusCases[] = {
    {"glyphs-unit-test/GlyphsUnitTestSans.glyphs", 1000, "Glyphs Unit Test Sans", "wght",
        "m02 Regular {wght=90} 800 -200 480 700 0 261 -7686; m01 Light {wght=17} 800 -200 470"
        " 700 0 241 -7600; m03 Bold {wght=220} 800 -200 490 700 0 238 -6765",
        12, "A", "_part.stem",
        10, 1255, 2, 37, 1, 31, 353, 33, 72, 20515.0, 184522.0, 8, 8,
        "a:{wght=155}",
        "@c2sc_source @c2sc_target @numbers @smcp_source @smcp_target #Languagesystems aalt"
        " c2sc smcp",
        "Thin; Extra Light; Light; Regular; Medium; Bold; Black; Web"},
    {"glyphs-unit-test/GlyphsUnitTestSans3.glyphs", 1000, "Glyphs Unit Test Sans", "wght",
        "m02 Regular {wght=90} 800 -200 480 700 0 261 -7686; m01 Light {wght=17} 800 -200 470"
        " 700 0 241 -7600; m03 Bold {wght=220} 800 -200 490 700 0 238 -6765",
        11, "A", "_part.stem",
        8, 1077, 2, 34, 1, 28, 341, 33, 72, 19774.0, 178840.0, 8, 8,
        "a:{wght=155}",
        "@c2sc_source @c2sc_target @numbers @smcp_source @smcp_target #Languagesystems aalt"
        " c2sc smcp",
        "Thin; Extra Light; Light; Regular; Medium; Bold; Black; Web"},
    {"glyphs-unit-test/BraceTestFont.glyphs", 1000, "New Font", "wdth,wght",
        "m01 Light {wdth=100,wght=100} 800 -200 500 700 0 0 0; m02 Bold {wdth=100,wght=1000}"
        " 800 -200 500 700 0 0 0; m03 Condensed_Light {wdth=50,wght=100} 800 -200 500 700 0 0"
        " 0; m04 Condensed_Bold {wdth=50,wght=1000} 800 -200 500 700 0 0 0",
        4, "a", "space",
        4, 326, 0, 20, 4, 21, 176, 0, 0, 9870.0, 80719.0, 0, 0,
        "a:{wdth=75,wght=100} b:{wdth=75,wght=1000} b:{wdth=90.5,wght=500}"
        " b:{wdth=90.5,wght=600}",
        "",
        "Thin; Regular; Bold; Semi Consensed; Thin Condensed; Condensed; Bold Condensed"},
    {"glyphs-unit-test/BraceTestFontV3.glyphs", 1000, "New Font", "wdth,wght",
        "m01 Light {wdth=100,wght=100} 800 -200 500 700 0 0 0; m02 Bold {wdth=100,wght=1000}"
        " 800 -200 500 700 0 0 0; m03 Condensed_Light {wdth=50,wght=100} 800 -200 500 700 0 0"
        " 0; m04 Condensed_Bold {wdth=50,wght=1000} 800 -200 500 700 0 0 0",
        5, "a", "space",
        5, 426, 0, 24, 4, 25, 192, 0, 0, 11670.0, 89029.0, 0, 0,
        "a:{wdth=75,wght=100} b:{wdth=75,wght=1000} b:{wdth=90.5,wght=500}"
        " b:{wdth=90.5,wght=600}",
        "",
        "Thin; Regular; Bold; Semi Consensed; Thin Condensed; Condensed; Bold Condensed"},
    {"glyphs-unit-test/IntermediateLayer.glyphs", 1000, "Intermediate Layer", "wght",
        "m01 Regular {wght=400} 800 -200 500 700 0 0 0; m02 Black {wght=900} 800 -200 500 700"
        " 0 0 0",
        8, ".notdef", "iacute",
        7, 1593, 0, 20, 4, 24, 120, 7, 0, 11400.0, 91062.0, 0, 0,
        "H:{wght=400} I:{wght=400} i:{wght=700} idotless:{wght=700}",
        "",
        "Regular; Bold; Black; Short Caps; Short Caps Bold; Short Caps Black; Tall Caps; Tall"
        " Caps Bold; Tall Caps Black"},
    {"glyphs-unit-test/BracketTestFont_v3.glyphs", 1000, "New Font", "wght,wdth",
        "m01 Light {wdth=100,wght=100} 800 -200 500 700 0 0 0; m02 Bold {wdth=100,wght=1000}"
        " 800 -200 500 700 0 0 0; m03 Light_Condensed {wdth=50,wght=100} 800 -200 500 700 0 0"
        " 0; m04 Bold_Condensed {wdth=50,wght=1000} 800 -200 500 700 0 0 0",
        4, "a", "space",
        4, 347, 0, 16, 0, 12, 48, 0, 0, 7800.0, 23610.0, 0, 0,
        "",
        "",
        "Thin; Regular; Bold; Semi Consensed; Thin Condensed; Condensed; Bold Condensed"},
    {"glyphs-avar-four-ways/glyphs2/WghtVar_Avar.glyphspackage", 1000, "WghtVar", "wght",
        "m02 Regular {wght=400} 737 -42 501 702 0 0 0; m01 Light {wght=300} 800 -200 500 700"
        " 0 0 0; m03 Bold {wght=700} 800 -200 500 700 0 0 0",
        4, "space", "manual-component",
        4, 171, 0, 12, 0, 9, 36, 6, 0, 6000.0, 19425.0, 0, 0,
        "",
        "",
        "Light; Regular; Medium; Bold"},
    {"reem-kufi/ReemKufi.glyphspackage", 1000, "Reem Kufi", "wght",
        "m01 Regular {wght=108} 1100 -400 418 725 0 576 -9425; m02 Bold {wght=150} 1100 -400"
        " 437 736 0 557 -10160",
        829, "space", "_tail",
        667, 1529296, 13, 1658, 0, 1134, 12762, 2006, 4382, 923135.0, 7084871.748, 36, 398,
        "",
        "@ArabicLetters @Uppercase #Languagesystems #Features #STAT aalt ccmp locl sups frac"
        " ordn case zero",
        "Regular; Medium; SemiBold; Bold"},
    {"great-vibes/GreatVibes-Pro.glyphs", 1000, "Great Vibes", "",
        "m01 Regular {} 830 -533 328 750 0 1221 10174",
        2052, "A", "strokevshortcomb_part.",
        1085, 4839553, 27, 2052, 0, 1615, 62662, 2508, 4974, 1075070.0, 39468797.0, 216, 550,
        "",
        "@f @j @jss01 @g @gss01 @y @Uppercase @AllLetters @AllCyryllic"
        " @Separators_and_Punctations @CY_BowlLink @CY_BowlLink-Alt @CY_BowlLink-Removed"
        " @CY_UC_Joins @CY_UC_Joins-Short @CY_LC_Joins @CY_LC_Joins-Short"
        " @CY_LC_artefactJoints @CY_LC_InitsGlyphs @CY_UC_ForInitsGlyphs"
        " @CY_LC_ForInitsGlyphs @CY_UC_Collision-Descender @CY_LC_legConnecting"
        " @CY_OnlyLeftSideLeg @CY_OnlyLeftSideLeg-Alt @CY_LeftSideLeg_group"
        " @CY_LeftSideLeg_group-Alt @CY_LeftSideLeg_group-shortLeg"
        " @CY_LeftSideLeg_group-shortLeg-Alt @SeparatorsandPunctations @CYBowlLink"
        " @CYBowlLinkAlt @CYBowlLinkRemoved @CYUCJoins @CYUCJoinsShort @CYLCJoins"
        " @CYLCJoinsShort @CYLCartefactJoints @CYLCInitsGlyphs @CYUCForInitsGlyphs"
        " @CYLCForInitsGlyphs @CYUCCollision-Descender @CYLClegConnecting @CYOnlyLeftSideLeg"
        " @CYOnlyLeftSideLegAlt @CYLeftSideLeggroup @CYLeftSideLeggroupAlt"
        " @CYLeftSideLeggroupshortLeg @CYLeftSideLeggroupshortLegAlt #Languagesystems aalt"
        " locl subs sinf sups numr dnom ss01 ss02 ss03 ordn lnum onum case init fina ss04"
        " ccmp frac dlig salt subs sinf sups numr dnom liga ss01 ss02 ss03 ordn lnum onum"
        " case init fina ss04 dlig salt liga calt",
        "Regular"},
};

TEST(GlyphsImport, CorpusMatchesGlyphsLib) {
    // Only the first case's file goes through REQUIRE_CORPUS_FILE before the loop; each case is
    // checked again inside the loop.
    REQUIRE_CORPUS_FILE(kCorpus() / kCorpusCases[0].path);
    for (const CorpusCase& c : kCorpusCases) {
        // Every failure reported below then names the corpus file it came from.
        SCOPED_TRACE(c.path);
        const fs::path path = kCorpus() / c.path;
        if (!testfiles::present_or_noted(path.string())) continue;
        auto font = import_glyphs_project(path);
        // An ASSERT returns from the whole test, so a failed import here also skips the cases that
        // come after it.
        ASSERT_TRUE(font.ok()) << font.error();
        const Font& f = *font;
        EXPECT_EQ(f.info.upm, c.upm);
        EXPECT_EQ(f.info.family, c.family);

        std::vector<std::string> axes;
        for (const Axis& a : f.axes) axes.push_back(a.tag);
        EXPECT_EQ(join(axes, ","), c.axes);

        std::vector<std::string> masters;
        for (const Master& m : f.masters) {
            std::string name = m.name;
            // Example: "Condensed Light" becomes "Condensed_Light", so that the name stays one
            // field of the space-joined row.
            std::replace(name.begin(), name.end(), ' ', '_');
            std::size_t pairs = 0;
            double total = 0;
            // Kerning is nested as first side, then second side, then value. Every (first, second)
            // entry counts as one pair and its value is added to the sum; the GlyphsUnitTestSans
            // Regular row reads "261 -7686".
            for (const auto& [first, seconds] : m.kerning)
                for (const auto& [second, value] : seconds) {
                    ++pairs;
                    total += value;
                }
            // The fields follow the order given in the comment on CorpusCase::masters; the metrics
            // go through num, so 800.0 prints as "800".
            masters.push_back(join({m.id, name, join_map_entries(m.location), num(m.ascender), num(m.descender),
                                    num(m.x_height), num(m.cap_height), num(m.italic_angle), std::to_string(pairs),
                                    num(total)},
                                   " "));
        }
        EXPECT_EQ(join(masters, "; "), c.masters);

        ASSERT_EQ(f.glyphs.size(), c.glyphs);
        EXPECT_EQ(f.glyphs.front().name, c.first_glyph);
        EXPECT_EQ(f.glyphs.back().name, c.last_glyph);
        std::size_t unicodes = 0, unexported = 0, layers = 0, brace = 0, contours = 0, nodes = 0, components = 0,
                    anchors = 0;
        std::uint64_t unicode_sum = 0;
        double width_sum = 0, coord_sum = 0;
        std::vector<std::string> brace_keys;
        for (const Glyph& g : f.glyphs) {
            unicodes += g.unicodes.size();
            for (auto u : g.unicodes) unicode_sum += u;
            unexported += g.exported ? 0 : 1;
            // Brace keys are collected in glyph order and, inside a glyph, in the order in which
            // its layer map iterates, which is the order the table rows list them in.
            for (const auto& [key, layer] : g.layers) {
                ++layers;
                if (key.starts_with("{")) {
                    ++brace;
                    brace_keys.push_back(g.name + ":" + key);
                }
                width_sum += layer.width;
                contours += layer.contours.size();
                for (const Contour& k : layer.contours) {
                    nodes += k.nodes.size();
                    // x + y summed over every node of every contour of every layer, master and
                    // intermediate alike.
                    for (const Node& n : k.nodes) coord_sum += n.x + n.y;
                }
                components += layer.components.size();
                anchors += layer.anchors.size();
            }
        }
        EXPECT_EQ(unicodes, c.unicodes);
        EXPECT_EQ(unicode_sum, c.unicode_sum);
        EXPECT_EQ(unexported, c.unexported);
        EXPECT_EQ(layers, c.layers);
        EXPECT_EQ(brace, c.brace_layers);
        EXPECT_EQ(contours, c.contours);
        EXPECT_EQ(nodes, c.nodes);
        EXPECT_EQ(components, c.components);
        EXPECT_EQ(anchors, c.anchors);
        // A relative tolerance: with an expected value of 0 the comparison would have to be exact,
        // but no row has 0 here.
        EXPECT_NEAR(width_sum, c.width_sum, 1e-9 * std::fabs(c.width_sum));
        EXPECT_NEAR(coord_sum, c.coord_sum, 1e-9 * std::fabs(c.coord_sum));
        EXPECT_EQ(join(brace_keys, " "), c.brace_keys);

        std::size_t members = 0;
        // Groups map a name to its member list; the test adds up the members across all groups.
        for (const auto& [name, list] : f.groups) members += list.size();
        EXPECT_EQ(f.groups.size(), c.groups);
        EXPECT_EQ(members, c.group_members);

        std::vector<std::string> instances;
        for (const Instance& i : f.instances) instances.push_back(i.name);
        EXPECT_EQ(join(instances, "; "), c.instances);

        // The file is read a second time at document level, because the Font holds the feature
        // code only as one flattened text and no longer knows the snippets.
        auto doc = glyphs::read_glyphs_file(path);
        ASSERT_TRUE(doc.ok());
        EXPECT_EQ(snippet_headers(*doc), c.snippets);
    }
}

namespace {

// A folder of its own for each test and process, removed when the test ends.
class ScratchFolder {
public:
    // The folder name joins the test's name and the process id, so two tests, or two processes
    // running the same test, never share a folder. remove_all clears anything left by an earlier
    // run with the same name.
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_path = fs::path(::testing::TempDir()) /
                 (std::string("vellumar-glyphs-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(m_path);
        // This is the throwing overload: a folder that cannot be created ends the test with an
        // exception, not later with odd reads.
        fs::create_directories(m_path);
    }
    // The error_code overload never throws, so a folder that cannot be removed never makes the
    // destructor throw.
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Copying is deleted because two copies would both remove the same folder when they go out of
    // scope.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // The conversion lets a ScratchFolder stand wherever a path is taken; FeatureSnippetsInOrder
    // uses it through static_cast.
    operator const fs::path&() const { return m_path; }
    fs::path operator/(const fs::path& p) const { return m_path / p; }

private:
    fs::path m_path;
};

// Creates the parent folders first, so callers can write straight into nested package paths.
// Binary mode writes the text byte for byte, with no newline translation.
fs::path write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    // Returns the path so that a call can feed import_ok or import_glyphs_project directly.
    return path;
}

// A failed import is recorded as a non-fatal failure, naming the path and the error, and yields a
// default Font. The calling test goes on, and its own checks, such as an ASSERT on the master
// count, then fail on the empty font.
Font import_ok(const fs::path& path) {
    auto font = import_glyphs_project(path);
    EXPECT_TRUE(font.ok()) << path << ": " << (font.ok() ? "" : font.error());
    return font.ok() ? std::move(*font) : Font{};
}

// One letter per node, picked by the node kind's integer value, with 's' added after a smooth
// node. LayersPathsAndComponents expects "CLOO" for source nodes typed o, o, c, l, so the four
// letters must stay in the order of the kind's values.
std::string kinds(const Contour& c) {
    std::string s;
    for (const Node& n : c.nodes) {
        s += "MLCO"[static_cast<int>(n.kind)];
        if (n.smooth) s += 's';
    }
    return s;
}

// Three Glyphs 3 masters on two axes, the second master being the origin of the
// variable font; "metrics" lists the metrics in an order of its own.
constexpr std::string_view kThreeMasters = R"({
.formatVersion = 3;
axes = ({name = Weight; tag = wght;}, {name = Width; tag = wdth;});
customParameters = ({name = "Variable Font Origin"; value = B;});
familyName = Three;
fontMaster = (
{id = A; name = Light; axesValues = (100, 100);
 metricValues = ({pos = -250;}, {pos = 720;}, {over = 10;}, {pos = 520;});},
{id = B; name = Regular; axesValues = (400, 100); metricValues = ({pos = -260;}, {pos = 730;});},
{id = C; name = Bold; axesValues = (900);}
);
glyphs = (
{glyphname = a; kernRight = o; kernLeft = n; unicode = (97,65);
 layers = (
  {layerId = A; width = 500; shapes = (
    {closed = 1; nodes = ((1,2,o), (3,4,o), (5,6,c), (7,8,l));},
    {closed = 0; nodes = ((0,0,l), (10,0,ls));},
    {closed = 1; nodes = ((0,0,l), (5,9,q), (10,0,qs));},
    {closed = 1; nodes = ((0,0,cs), (1,1,o), (2,2,o));},
    {ref = b; pos = (10,20); scale = (2,3);},
    {ref = c; angle = 90; pos = (10,20); scale = (2,3);}
  ); anchors = ({name = top; pos = (250,700);}, {name = origin;});},
  {layerId = B; width = 510;},
  {layerId = X; associatedMasterId = A; attr = {coordinates = (250, 100);}; width = 505;},
  {layerId = Y; associatedMasterId = A; name = "Light backup"; width = 1;},
  {layerId = Z; associatedMasterId = B; attr = {axisRules = ({min = 600;});}; width = 2;},
  {layerId = W; associatedMasterId = B; attr = {coordinates = (100, 100);}; width = 3;},
  {layerId = UNKNOWN; width = 4;}
 );},
{glyphname = b; export = 0; kernLeft = n; unicode = 98; layers = ({layerId = C; width = 300;});}
);
instances = (
{name = Book; axesValues = (300, 100);},
{name = Hidden; exports = 0; axesValues = (500, 100);},
{name = Inactive; active = 0; axesValues = (500, 100);},
{name = VF; type = variable;}
);
kerningLTR = {
A = {"@MMK_L_o" = {"@MMK_R_n" = -10; "@MMK_L_n" = -5; b = 7;}; a = {b = 3;};};
NOPE = {a = {b = 1;};};
};
metrics = ({type = descender;}, {type = ascender;}, {type = baseline;}, {type = "x-height";});
unitsPerEm = 2000;
versionMajor = 3;
versionMinor = 7;
}
)";

}  // namespace

// Imports kThreeMasters, which has three masters on two axes with B named as the variable-font
// origin.
TEST(GlyphsImport, MastersAxesInstancesAndKerning) {
    const ScratchFolder dir;
    const Font f = import_ok(write_file(dir / "three.glyphs", kThreeMasters));
    ASSERT_EQ(f.masters.size(), 3u);
    // The origin comes first and keeps its id; the width axis, flat, is gone.
    EXPECT_EQ(f.masters[0].id, "m02");
    EXPECT_EQ(f.masters[1].id, "m01");
    EXPECT_EQ(f.masters[2].id, "m03");
    ASSERT_EQ(f.axes.size(), 1u);
    // Axis fields in order: tag, name, min, default, max and an empty map. 100 comes from A, the
    // default 400 from the origin B, and 900 from C.
    EXPECT_EQ(f.axes[0], (Axis{"wght", "Weight", 100, 400, 900, {}}));
    EXPECT_EQ(f.masters[1].location, (Location{{"wght", 100}}));
    EXPECT_EQ(f.masters[2].location, (Location{{"wght", 900}}));
    // Metrics joined by position; what a master lacks comes from the em (2000 units).
    const Master& light = f.masters[1];
    EXPECT_EQ(light.name, "Light");
    // Light's metricValues pair by position with the font's metrics list: descender -250, ascender
    // 720, then baseline with only an "over", then x-height 520.
    EXPECT_EQ(light.descender, -250);
    EXPECT_EQ(light.ascender, 720);
    EXPECT_EQ(light.x_height, 520);
    // Light has no cap height, so it gets 0.7 of the 2000-unit em, 1400.
    EXPECT_EQ(light.cap_height, 1400);
    const Master& bold = f.masters[2];
    // Bold has no metricValues at all: ascender 0.8 em = 1600, descender -0.2 em = -400, x-height
    // 0.5 em = 1000.
    EXPECT_EQ(bold.ascender, 1600);
    EXPECT_EQ(bold.descender, -400);
    EXPECT_EQ(bold.x_height, 1000);
    // Group sides renamed one by one, whichever side they stand on.
    const Kerning expected{{"public.kern1.o", {{"public.kern2.n", -10}, {"public.kern1.n", -5}, {"b", 7}}},
                           {"a", {{"b", 3}}}};
    EXPECT_EQ(light.kerning, expected);
    // The origin B has no entry in kerningLTR, and the entry for NOPE matches no master id, so
    // none of its pairs appear anywhere.
    EXPECT_TRUE(f.masters[0].kerning.empty());

    // Only Book is kept: Hidden has exports = 0, Inactive has active = 0, and VF has type =
    // variable.
    ASSERT_EQ(f.instances.size(), 1u);
    EXPECT_EQ(f.instances[0].name, "Book");
    // Book's width value of 100 is dropped along with the flat width axis, which leaves wght 300
    // alone.
    EXPECT_EQ(f.instances[0].location, (Location{{"wght", 300}}));
    EXPECT_EQ(f.info.version_major, 3);
    EXPECT_EQ(f.info.version_minor, 7);
    EXPECT_EQ(f.info.upm, 2000);
}

TEST(GlyphsImport, LayersPathsAndComponents) {
    const ScratchFolder dir;
    const Font f = import_ok(write_file(dir / "three.glyphs", kThreeMasters));
    ASSERT_EQ(f.glyphs.size(), 2u);
    const Glyph& a = f.glyphs[0];
    // The source lists (97, 65); the glyph keeps its code points in ascending order.
    EXPECT_EQ(a.unicodes, (std::vector<std::uint32_t>{65, 97}));
    EXPECT_TRUE(a.exported);
    EXPECT_FALSE(f.glyphs[1].exported);
    // Master layers under model ids, intermediate layers under their locations
    // cut down to the axes kept (the width axis is flat); the backup, the
    // alternate and the layer of no master are gone.
    std::vector<std::string> keys;
    for (const auto& [k, l] : a.layers) keys.push_back(k);
    // Keys sort master ids before "{". X, at coordinates (250, 100) beside A, gives {wght=250}; W,
    // at (100, 100) beside B, gives {wght=100}.
    EXPECT_EQ(join(keys, " "), "m01 m02 m03 {wght=100} {wght=250}");
    EXPECT_EQ(a.layers.at("{wght=250}").width, 505);
    EXPECT_EQ(a.layers.at("{wght=100}").width, 3);
    EXPECT_EQ(a.layers.at("m03").width, 1200);  // 0.6 em for a master with no drawing
    EXPECT_TRUE(a.layers.at("m03").contours.empty());

    const Layer& l = a.layers.at("m01");
    EXPECT_EQ(l.width, 500);
    ASSERT_EQ(l.contours.size(), 3u);  // the quadratic path is left out
    // The source order o, o, c, l comes out rotated so that the on-curve (5,6) leads, with its two
    // off-curve points moved to the end; nodes[0].x == 5 checks this.
    EXPECT_EQ(kinds(l.contours[0]), "CLOO");
    EXPECT_EQ(l.contours[0].nodes[0].x, 5);
    EXPECT_TRUE(l.contours[0].closed);
    // The open path (0,0,l), (10,0,ls) starts with a move, not a line; the smooth flag of the
    // second node survives.
    EXPECT_EQ(kinds(l.contours[1]), "MLs");
    EXPECT_FALSE(l.contours[1].closed);
    // The source's fourth path (cs, o, o) already starts on a curve point, so it keeps its order;
    // it lands at index 2 because the quadratic path before it was dropped.
    EXPECT_EQ(kinds(l.contours[2]), "CsOO");
    ASSERT_EQ(l.components.size(), 2u);
    EXPECT_EQ(l.components[0].base, "b");
    // scale (2, 3) fills the diagonal and pos (10, 20) the last two of the six values.
    EXPECT_EQ(l.components[0].xform, (Xform{2, 0, 0, 3, 10, 20}));
    // Scaled, then turned a quarter counter-clockwise, then moved: glyphsLib's
    // transform for the same component is (0, 2, -3, 0, 10, 20).
    const Xform& turned = l.components[1].xform;
    // Worked: with cos 90° = 0 and sin 90° = 1, the scaled axes (2, 0) and (0, 3) turn into (0, 2)
    // and (-3, 0), then the move (10, 20) is added.
    const Xform expected{0, 2, -3, 0, 10, 20};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(turned[i], expected[i], 1e-12) << i;
    // The "origin" anchor has no pos in the source, so it sits at (0, 0).
    EXPECT_EQ(l.anchors, (std::vector<Anchor>{{"top", 250, 700}, {"origin", 0, 0}}));

    // kernRight = o puts a in public.kern1.o; kernLeft = n puts both a and b in public.kern2.n,
    // even though b is not exported.
    EXPECT_EQ(f.groups, (std::map<std::string, std::vector<std::string>>{
                            {"public.kern1.o", {"a"}}, {"public.kern2.n", {"a", "b"}}}));
}

TEST(GlyphsImport, Glyphs2Conventions) {
    // No "Axes" parameter: Weight, Width and Custom from weightValue, widthValue
    // and customValue (100, 100 and 0 when absent); names made of the style words.
    constexpr std::string_view source = R"({
familyName = Old;
fontMaster = (
{id = L; weight = Light; weightValue = 50; xHeight = 450; italicAngle = 12;},
{id = R;},
{id = B; weight = Bold; width = Condensed; custom = Soft; customValue = 5;}
);
glyphs = (
{glyphname = A; unicode = "0041,00C1"; leftKerningGroup = A; rightKerningGroup = AA; layers = (
 {layerId = L; width = 600; paths = ({closed = 1; nodes = ("1 2 OFFCURVE", "3 4 OFFCURVE", "5 6 CURVE SMOOTH", "7 8 LINE {name = x;}");});
  components = ({name = B; transform = "{1, 0, 0, 1, 10, 20}";});
  anchors = ({name = top; position = "{300, 700}";});},
 {layerId = X; associatedMasterId = L; name = "Mid {75}"; width = 610;},
 {layerId = Y; associatedMasterId = L; name = "Alt [120]"; width = 620;},
 {layerId = Z; associatedMasterId = L; name = "{75} [120]"; width = 630;}
);},
{glyphname = f; unicode = 0066; layers = ();}
);
unitsPerEm = 1000;
})";
    const ScratchFolder dir;
    const Font f = import_ok(write_file(dir / "old.glyphs", source));
    std::vector<std::string> names, tags;
    for (const Master& m : f.masters) names.push_back(m.id + "=" + m.name);
    for (const Axis& a : f.axes) tags.push_back(a.tag + " " + num(a.min) + "-" + num(a.default_) + "-" + num(a.max));
    // "Regular" names the master every name shares nothing with, so it leads.
    EXPECT_EQ(join(names, " "), "m02=Regular m01=Light Italic m03=Condensed Bold Soft");
    // Weight values 50, 100 (absent) and 100 (absent) give wght 50-100-100, with the default from
    // Regular. Width is 100 in every master and is dropped. Custom values 0, 0 and 5 give the axis
    // tagged XXXX.
    EXPECT_EQ(join(tags, " "), "wght 50-100-100 XXXX 0-0-5");
    EXPECT_EQ(f.masters[1].x_height, 450);
    EXPECT_EQ(f.masters[1].italic_angle, 12);
    // 800 is 0.8 of the 1000-unit em, since the source gives no ascender.
    EXPECT_EQ(f.masters[1].ascender, 800);
    const Glyph& a = f.glyphs[0];
    // Glyphs 2 code points are hexadecimal text: "0041,00C1" gives 0x41 and 0xC1, and the bare
    // 0066 of f gives 0x66, not 66.
    EXPECT_EQ(a.unicodes, (std::vector<std::uint32_t>{0x41, 0xC1}));
    EXPECT_EQ(f.glyphs[1].unicodes, (std::vector<std::uint32_t>{0x66}));
    std::vector<std::string> keys;
    for (const auto& [k, l] : a.layers) keys.push_back(k);
    // Of the three other layers only one brace key remains; it takes wght 75 from "{75}" and XXXX
    // 0 from its Light master.
    EXPECT_EQ(join(keys, " "), "m01 m02 m03 {XXXX=0,wght=75}");  // the rest from the Light master
    const Layer& l = a.layers.at("m01");
    ASSERT_EQ(l.contours.size(), 1u);
    // The first node text "1 2 OFFCURVE" moves behind the curve point, and the "{name = x;}" after
    // LINE does not change the node.
    EXPECT_EQ(kinds(l.contours[0]), "CsLOO");
    EXPECT_EQ(l.components, (std::vector<Component>{{"B", {1, 0, 0, 1, 10, 20}}}));
    EXPECT_EQ(l.anchors, (std::vector<Anchor>{{"top", 300, 700}}));
    // rightKerningGroup AA goes to kern1 and leftKerningGroup A to kern2, each with A as its only
    // member.
    EXPECT_EQ(f.groups.at("public.kern1.AA"), std::vector<std::string>{"A"});
    EXPECT_EQ(f.groups.at("public.kern2.A"), std::vector<std::string>{"A"});
}

// Glyphs 2 node texts, the usual "x y TYPE [SMOOTH]" and everything around it: each
// gives the node (or the failure) the general reading of the text gives.
TEST(GlyphsImport, Glyphs2NodeTexts) {
    using glyphs::NodeType;
    struct Case {
        const char* text;
        double x, y;
        NodeType type;
        // When this text is not empty it must equal the reader's error exactly, glyph name
        // included.
        const char* error;  // empty when the node reads
    };
    // Points to note: "1 2 l" reads but "1 2 line" does not; "12." and ".5" are numbers; "1 2e"
    // and "1 1e999" (beyond a double's range) are rejected; a text with no type word reports an
    // empty name.
    const Case cases[] = {
        {"1 2 LINE", 1, 2, NodeType::Line, ""},
        {"-3 -4 OFFCURVE", -3, -4, NodeType::OffCurve, ""},
        {"5 6 CURVE", 5, 6, NodeType::Curve, ""},
        {"5 6 CURVE SMOOTH", 5, 6, NodeType::CurveSmooth, ""},
        {"7 8 LINE SMOOTH", 7, 8, NodeType::LineSmooth, ""},
        {"7 8 OFFCURVE SMOOTH", 7, 8, NodeType::OffCurve, ""},  // an off-curve point is never smooth
        {"9 10 QCURVE", 9, 10, NodeType::QCurve, ""},
        {"9 10 QCURVE SMOOTH", 9, 10, NodeType::QCurveSmooth, ""},
        {"-0.5 12.25 LINE", -0.5, 12.25, NodeType::Line, ""},
        {"0.1 0.7 LINE", 0.1, 0.7, NodeType::Line, ""},
        {"12. .5 LINE", 12, 0.5, NodeType::Line, ""},
        {"-.5 -0 LINE", -0.5, -0.0, NodeType::Line, ""},
        {"+1 +2 LINE", 1, 2, NodeType::Line, ""},
        {"1e2 2.5E-1 LINE", 100, 0.25, NodeType::Line, ""},
        {"123456789012345678 1 LINE", 123456789012345678.0, 1, NodeType::Line, ""},
        {"0.0000000000000001 1 LINE", 1e-16, 1, NodeType::Line, ""},
        {"1  2   LINE", 1, 2, NodeType::Line, ""},
        {" 1 2 LINE", 1, 2, NodeType::Line, ""},
        {"1 2 LINE {name = x;}", 1, 2, NodeType::Line, ""},
        {"1 2 LINE SMOOTH {name = x;}", 1, 2, NodeType::LineSmooth, ""},
        {"1 2 l", 1, 2, NodeType::Line, ""},
        {"1 2 LINE SMOOTHLY", 0, 0, NodeType::Line, "Invalid value: node \"1 2 LINE SMOOTHLY\" in glyph 'a'"},
        {"1 2 CURVE x", 0, 0, NodeType::Line, "Invalid value: node \"1 2 CURVE x\" in glyph 'a'"},
        {"1 2 CURVES", 0, 0, NodeType::Line, "Unrecognized name CURVES in glyph 'a'"},
        {"1 2 LINESMOOTH", 0, 0, NodeType::Line, "Unrecognized name LINESMOOTH in glyph 'a'"},
        {"1 2 line", 0, 0, NodeType::Line, "Unrecognized name line in glyph 'a'"},
        {"1 2", 0, 0, NodeType::Line, "Unrecognized name  in glyph 'a'"},
        {"1.5.5 2 LINE", 0, 0, NodeType::Line, "Invalid value: node \"1.5.5 2 LINE\" in glyph 'a'"},
        {"1 - LINE", 0, 0, NodeType::Line, "Invalid value: node \"1 - LINE\" in glyph 'a'"},
        {"1 2. LINE", 1, 2, NodeType::Line, ""},
        {"1 2e LINE", 0, 0, NodeType::Line, "Invalid value: node \"1 2e LINE\" in glyph 'a'"},
        {"1 1e999 LINE", 0, 0, NodeType::Line, "Invalid value: node \"1 1e999 LINE\" in glyph 'a'"},
    };
    const ScratchFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Every case overwrites the same node.glyphs: a one-master Glyphs 2 document whose only
        // glyph, 'a', holds one open path with the case's text as its single node.
        const fs::path path = write_file(dir / "node.glyphs", std::string("{fontMaster = ({id = M;}); unitsPerEm = 1000;\n"
                                                                         "glyphs = ({glyphname = a; layers = ({layerId = M; "
                                                                         "paths = ({closed = 0; nodes = (\"") +
                                                                 c.text + "\");});});});}");
        auto doc = glyphs::read_glyphs_file(path);
        // A non-empty expected error means the read must fail with exactly that text.
        if (*c.error) {
            ASSERT_FALSE(doc.ok());
            EXPECT_EQ(doc.error(), c.error);
            continue;
        }
        ASSERT_TRUE(doc.ok()) << doc.error();
        const auto& shapes = doc->glyphs.at("a").layers.at(0).shapes;
        ASSERT_EQ(shapes.size(), 1u);
        // std::get throws if the shape is not a path, and the test then fails with an exception.
        const auto& nodes = std::get<glyphs::GlyphsPath>(shapes[0]).nodes;
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0].x, c.x);
        EXPECT_EQ(nodes[0].y, c.y);
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the signs are compared separately; the "-.5
        // -0" case relies on this.
        EXPECT_EQ(std::signbit(nodes[0].x), std::signbit(c.x));
        EXPECT_EQ(std::signbit(nodes[0].y), std::signbit(c.y));
        EXPECT_EQ(nodes[0].type, c.type);
    }
}

namespace {

// Each intermediate source of a designspace: UFO, layer, location and the
// advance width of glyph `glyph` in that layer.
std::string brace_sources(const fs::path& designspace, const char* glyph) {
    auto doc = read_designspace(designspace);
    // A failed read returns its error text, so the caller's EXPECT_EQ shows why instead of an
    // empty list.
    if (!doc) return doc.error();
    std::vector<std::string> out;
    for (const DocumentSource& s : doc->sources) {
        // Sources without a layer are the masters' default layers and are left out.
        if (!s.layer) continue;
        std::string row = s.filename + " " + *s.layer;
        // A location value that is absent prints as -1.
        for (const DocumentDimension& d : s.location) row += " " + d.name + "=" + num(d.xvalue.value_or(-1));
        // The glif is looked for at <UFO>/glyphs.<layer>/<glyph>.glif next to the designspace; if
        // it is not there the stream reads nothing and the row ends in " -".
        std::ifstream in(designspace.parent_path() / s.filename / ("glyphs." + *s.layer) / (std::string(glyph) + ".glif"));
        const std::string glif((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t at = glif.find("<advance width=\"");
        // 16 is the length of `<advance width="`, so `<advance width="585"/>` gives "585".
        row += at == std::string::npos ? " -" : " " + glif.substr(at + 16, glif.find('"', at + 16) - at - 16);
        out.push_back(row);
    }
    return join(out, "; ");
}

}  // namespace

// An intermediate layer named with fewer values than there are axes lies at its
// own master on the others, as glyphsLib places it: BraceTestFont's "{75}" of b
// belongs to Bold (weight 1000), not to the default weight.
TEST(GlyphsImport, BraceLayerTakesMissingValuesFromItsMaster) {
    const ScratchFolder dir;
    const Font brace = import_ok(kFixtures / "BraceTestFont.glyphs");
    std::vector<std::string> keys;
    for (const Glyph& g : brace.glyphs)
        for (const auto& [key, layer] : g.layers)
            if (key.starts_with("{")) keys.push_back(g.name + ":" + key);
    EXPECT_EQ(join(keys, " "), "a:{wdth=75,wght=100} b:{wdth=75,wght=1000} b:{wdth=90.5,wght=500} "
                               "b:{wdth=90.5,wght=600}");
    // written holds the designspace path on success; brace_sources reads the UFOs beside it.
    auto written = export_designspace(brace, dir / "brace", true);
    ASSERT_TRUE(written) << written.error();
    // The first row ends in "-": at {wdth=75,wght=100} only glyph a has a drawing, so that layer
    // holds no file for b.
    EXPECT_EQ(brace_sources(*written, "b"),
              "New_Font-Light.ufo {wdth=75,wght=100} Width=75 Weight=100 -; "
              "New_Font-Light.ufo {wdth=90.5,wght=500} Width=90.5 Weight=500 585; "
              "New_Font-Bold.ufo {wdth=75,wght=1000} Width=75 Weight=1000 450; "
              "New_Font-Bold.ufo {wdth=90.5,wght=600} Width=90.5 Weight=600 585");

    // The same "{75}" in two masters: two drawings, neither replacing the other.
    constexpr std::string_view source = R"({
.formatVersion = 3;
axes = ({name = Width; tag = wdth;}, {name = Weight; tag = wght;});
familyName = Braces;
fontMaster = (
{id = L; name = Light; axesValues = (100, 100);},
{id = B; name = Bold; axesValues = (100, 1000);},
{id = C; name = Condensed; axesValues = (50, 100);}
);
glyphs = ({glyphname = a; layers = (
  {layerId = L; width = 500;}, {layerId = B; width = 600;}, {layerId = C; width = 400;},
  {layerId = L75; associatedMasterId = L; name = "{75}"; attr = {coordinates = (75);}; width = 450;},
  {layerId = B75; associatedMasterId = B; name = "{75}"; attr = {coordinates = (75);}; width = 550;}
);});
unitsPerEm = 1000;
})";
    // Two masters each with a layer named "{75}"; each takes its weight from its own master, 100
    // and 1000, so their keys differ and both drawings stay.
    const Font two = import_ok(write_file(dir / "braces.glyphs", source));
    ASSERT_FALSE(two.glyphs.empty());
    const auto& layers = two.glyphs[0].layers;
    ASSERT_TRUE(layers.contains("{wdth=75,wght=100}") && layers.contains("{wdth=75,wght=1000}"));
    EXPECT_EQ(layers.at("{wdth=75,wght=100}").width, 450);
    EXPECT_EQ(layers.at("{wdth=75,wght=1000}").width, 550);
    written = export_designspace(two, dir / "two", true);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(brace_sources(*written, "a"),
              "Braces-Light.ufo {wdth=75,wght=100} Width=75 Weight=100 450; "
              "Braces-Bold.ufo {wdth=75,wght=1000} Width=75 Weight=1000 550");
}

namespace {

// One "name x y" per anchor, in the layer's order, joined by ", ".
std::string anchors_text(const Layer& layer) {
    std::vector<std::string> out;
    for (const Anchor& a : layer.anchors) out.push_back(a.name + " " + num(a.x) + " " + num(a.y));
    return join(out, ", ");
}

}  // namespace

// Composites take the anchors of their components as glyphsLib 6.0.6 gives
// them in the UFO it builds from the same file (to_ufos).
TEST(GlyphsImport, CompositesTakeTheirComponentsAnchors) {
    struct Case {
        const char* glyph;
        const char* anchors;
    };
    const Case cases[] = {
        {"h", "bottom 150 0, top 150 750"},
        {"hdieresis", "bottom 150 0, top 150 900"},               // the mark's own top carried up
        {"hdieresis.sc", "bottom 140 10, top 140 550"},           // moved by the scaled component
        {"h_h", "bottom_1 150 0, bottom_2 450 0, top_1 150 750, top_2 450 850"},  // the macron set on top_2
        {"hmacron.own", "topright 280 760, bottom 150 0"},        // its "topright" keeps "top" off
        {"dieresiscomb_macroncomb", "_top 0 500, top 0 750"},     // the lower mark acts as the base
    };
    const fs::path source = kFixtures / "AnchorPropagation.glyphs";
    const Font f = import_ok(source);
    for (const Case& c : cases) {
        // find_glyph gives a pointer, null when no glyph has that name, which the ASSERT_NE below
        // catches.
        const Glyph* g = find_glyph(f, c.glyph);
        ASSERT_NE(g, nullptr) << c.glyph;
        EXPECT_EQ(anchors_text(g->layers.at("m01")), c.anchors) << c.glyph;
    }

    // The file's "Propagate Anchors" parameter turned off leaves composites bare.
    std::ifstream in(source, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file must start with "{\n" so that inserting at offset 2 puts the parameter in as the
    // first top-level entry.
    ASSERT_TRUE(text.starts_with("{\n"));
    text.insert(2, "customParameters = ({name = \"Propagate Anchors\"; value = 0;});\n");
    const ScratchFolder dir;
    const Font bare = import_ok(write_file(dir / "bare.glyphs", text));
    ASSERT_NE(find_glyph(bare, "hdieresis"), nullptr);
    EXPECT_TRUE(find_glyph(bare, "hdieresis")->layers.at("m01").anchors.empty());

    // A mark moves only the anchors it has a "_" partner for: "xbottom" is no partner
    // of "bottom" (glyphsLib 6.0.6: bottom 250 0, top 250 700).
    constexpr std::string_view partners = R"({
.formatVersion = 3;
fontMaster = ({id = M; name = Regular;});
glyphs = (
{glyphname = o; layers = ({layerId = M; width = 500; anchors = ({name = bottom; pos = (250,0);}, {name = top; pos = (250,500);});});},
{glyphname = dotcomb; layers = ({layerId = M; width = 0; anchors = ({name = _top; pos = (0,400);}, {name = top; pos = (0,600);},
  {name = bottom; pos = (0,-30);}, {name = xbottom; pos = (0,-50);});});},
{glyphname = odot; layers = ({layerId = M; width = 500; shapes = ({ref = o;}, {ref = dotcomb; pos = (250,100);});});}
);
unitsPerEm = 1000;
})";
    // Worked: dotcomb sits at (250, 100), and its "_top" (0, 400) lands at (250, 500) on o's top.
    // Its own top (0, 600) moves to (250, 700) and replaces o's. Its "bottom" has no "_bottom"
    // partner, so o's bottom (250, 0) stays.
    const Font marks = import_ok(write_file(dir / "partners.glyphs", partners));
    ASSERT_NE(find_glyph(marks, "odot"), nullptr);
    EXPECT_EQ(anchors_text(find_glyph(marks, "odot")->layers.at("m01")), "bottom 250 0, top 250 700");
}

// Every layer of a composite gets the same anchors, intermediate ones
// included, so that its drawings still interpolate.
TEST(GlyphsImport, IntermediateLayersOfCompositesTakeAnchorsToo) {
    constexpr std::string_view source = R"({
.formatVersion = 3;
axes = ({name = Weight; tag = wght;});
fontMaster = ({id = L; axesValues = (100);}, {id = B; axesValues = (900);});
glyphs = (
{glyphname = n; layers = (
  {layerId = L; width = 500; anchors = ({name = top; pos = (250,500);});},
  {layerId = B; width = 600; anchors = ({name = top; pos = (300,520);});},
  {layerId = M; associatedMasterId = L; attr = {coordinates = (500);}; width = 550;
   anchors = ({name = top; pos = (270,510);});});},
{glyphname = acutecomb; layers = (
  {layerId = L; width = 0; anchors = ({name = _top; pos = (0,500);}, {name = top; pos = (0,700);});},
  {layerId = B; width = 0; anchors = ({name = _top; pos = (0,500);}, {name = top; pos = (0,720);});});},
{glyphname = nacute; layers = (
  {layerId = L; width = 500; shapes = ({ref = n;}, {ref = acutecomb; pos = (250,0);});},
  {layerId = B; width = 600; shapes = ({ref = n;}, {ref = acutecomb; pos = (300,20);});},
  {layerId = M; associatedMasterId = L; attr = {coordinates = (500);}; width = 550;
   shapes = ({ref = n;}, {ref = acutecomb; pos = (270,10);});});}
);
unitsPerEm = 1000;
})";
    const ScratchFolder dir;
    const Font f = import_ok(write_file(dir / "nacute.glyphs", source));
    const Glyph* g = find_glyph(f, "nacute");
    ASSERT_NE(g, nullptr);
    // acutecomb's top (0, 700) moved by (250, 0) gives (250, 700).
    EXPECT_EQ(anchors_text(g->layers.at("m01")), "top 250 700");
    // In Bold, (0, 720) moved by (300, 20) gives (300, 740).
    EXPECT_EQ(anchors_text(g->layers.at("m02")), "top 300 740");
    // n's own intermediate drawing, and the mark's from the Light master.
    EXPECT_EQ(anchors_text(g->layers.at("{wght=500}")), "top 270 710");
}

// A chain of components far deeper than any font's is followed a little way,
// never to the end of the stack.
TEST(GlyphsImport, DeepComponentChainsStopPropagating) {
    // Each glyph g<i> uses g<i+1> as a component, and only the last one carries an anchor, at (10,
    // 20).
    constexpr int kGlyphs = 100000;
    std::string text = "{\nfontMaster = ({id = M;});\nglyphs = (\n";
    for (int i = 0; i < kGlyphs; ++i) {
        text += "{glyphname = g" + std::to_string(i) + "; layers = ({layerId = M; ";
        if (i + 1 < kGlyphs) text += "components = ({name = g" + std::to_string(i + 1) + ";});";
        else text += "anchors = ({name = top; position = \"{10, 20}\";});";
        text += "});},\n";
    }
    text += ");\nunitsPerEm = 1000;\n}\n";
    const ScratchFolder dir;
    const Font f = import_ok(write_file(dir / "deep.glyphs", text));
    ASSERT_EQ(f.glyphs.size(), static_cast<std::size_t>(kGlyphs));
    // g99998 uses g99999 directly, so it must get the anchor. The test also requires the import to
    // finish at all on a 100000-deep chain.
    EXPECT_EQ(anchors_text(f.glyphs[kGlyphs - 2].layers.at("m01")), "top 10 20");
}

TEST(GlyphsImport, NamingAndVersion) {
    struct Case {
        const char* file;
        const char* top;  // top-level entries beside one master and the em
        const char* family;
        const char* vendor;
        const char* designer;
        std::uint16_t major;
        std::uint16_t minor;
    };
    // Without familyName the family is the file name without its extension, for a package as well;
    // ".hidden" is its own stem. "NONE" is the vendor when none is given.
    const Case cases[] = {
        {"Sample Sans.glyphs", "", "Sample Sans", "NONE", "", 1, 0},
        {"Sample.glyphspackage", "", "Sample", "NONE", "", 1, 0},
        {".hidden", "", ".hidden", "NONE", "", 1, 0},
        {"v.glyphs", R"(familyName = ""; versionMajor = -1; versionMinor = 65537;)", "", "NONE", "", 0, 1},
        {"v.glyphs", R"(.formatVersion = 3; familyName = Fam; properties = (
            {key = familyNames; values = ({language = ESP; value = Familia;});},
            {key = designers; values = ({language = ARA; value = "x";}, {language = dflt; value = D;});},
            {key = vendorID; value = "  ABCDE  ";});)",
         "Fam", "ABCD", "x", 1, 0},
        {"v.glyphs", R"(.formatVersion = 3; properties = ({key = vendorID; value = "   ";});)", "v", "NONE", "", 1, 0},
        {"v.glyphs", R"(designer = Old; customParameters = ({name = vendorID; value = "\U00c9T\U00c9SA";});)", "v",
         "\xC3\x89T\xC3\x89S", "Old", 1, 0},
    };
    const ScratchFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        const std::string text = std::string("{") + c.top + "\nfontMaster = ({id = M;});\nunitsPerEm = 1000;\n}";
        fs::path path = dir / c.file;
        // The same path serves several cases and the package case writes a folder, so whatever an
        // earlier case left there is removed first.
        fs::remove_all(path);
        // A package is written as a folder holding fontinfo.plist.
        if (path.extension() == ".glyphspackage") write_file(path / "fontinfo.plist", text);
        else write_file(path, text);
        const Font f = import_ok(path);
        EXPECT_EQ(f.info.family, c.family);
        EXPECT_EQ(f.info.vendor_id, c.vendor);
        EXPECT_EQ(f.info.designer, c.designer);
        EXPECT_EQ(f.info.version_major, c.major);
        EXPECT_EQ(f.info.version_minor, c.minor);
    }
}

TEST(GlyphsImport, LicenceAndVendorParametersInBothVersions) {
    struct Case {
        const char* top;
        const char* vendor;
        const char* license;
    };
    const Case cases[] = {
        {R"(customParameters = ({name = vendorID; value = ABCD;}, {name = license; value = "Libre";});)", "ABCD",
         "Libre"},
        // Tools that write Glyphs 3 files keep them as parameters too.
        {R"(.formatVersion = 3; customParameters = ({name = vendorID; value = ABCD;}, {name = license; value = "Libre";});)",
         "ABCD", "Libre"},
        {R"(.formatVersion = 3; customParameters = ({name = openTypeOS2VendorID; value = WXYZ;},
            {name = openTypeNameLicense; value = "Long";});)",
         "WXYZ", "Long"},
        // The property wins over the parameter.
        {R"(.formatVersion = 3; properties = ({key = vendorID; value = PROP;}, {key = licenses; values = (
            {language = dflt; value = "Owned";});}); customParameters = ({name = vendorID; value = ABCD;},
            {name = license; value = "Libre";});)",
         "PROP", "Owned"},
        {R"(.formatVersion = 3; customParameters = ({name = vendorID; value = ABCD; disabled = 1;});)", "NONE", ""},
    };
    const ScratchFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        const fs::path path =
            write_file(dir / "p.glyphs", std::string("{") + c.top + "\nfontMaster = ({id = M;});\nunitsPerEm = 1000;\n}");
        const Font f = import_ok(path);
        EXPECT_EQ(f.info.vendor_id, c.vendor);
        EXPECT_EQ(f.info.license, c.license);
    }
}

TEST(GlyphsImport, QuarterTurnsOfComponentsAreExact) {
    struct Case {
        const char* angle;
        Xform xform;
    };
    // Scaled (2, 3), turned, then moved (10, 20).
    const Case cases[] = {
        {"90", {0, 2, -3, 0, 10, 20}},   {"180", {-2, 0, 0, -3, 10, 20}}, {"270", {0, -2, 3, 0, 10, 20}},
        {"-90", {0, -2, 3, 0, 10, 20}},  {"450", {0, 2, -3, 0, 10, 20}},  {"-180", {-2, 0, 0, -3, 10, 20}},
        {"0", {2, 0, 0, 3, 10, 20}},
    };
    const ScratchFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const std::string text = std::string(R"({
.formatVersion = 3;
fontMaster = ({id = M;});
glyphs = ({glyphname = a; layers = ({layerId = M; width = 500; shapes = (
  {ref = b; angle = )") + c.angle + R"(; pos = (10,20); scale = (2,3);});});},
  {glyphname = b; layers = ({layerId = M; width = 500;});});
unitsPerEm = 1000;
})";
        const Font f = import_ok(write_file(dir / "turn.glyphs", text));
        const Glyph* a = find_glyph(f, "a");
        ASSERT_NE(a, nullptr);
        const Layer& layer = a->layers.at("m01");
        ASSERT_EQ(layer.components.size(), 1u);
        EXPECT_EQ(layer.components[0].xform, c.xform);
    }
    // Any other angle keeps its cosine and sine.
    const Font f = import_ok(write_file(dir / "turn.glyphs", R"({
.formatVersion = 3;
fontMaster = ({id = M;});
glyphs = ({glyphname = a; layers = ({layerId = M; width = 500; shapes = ({ref = b; angle = 30;});});},
  {glyphname = b; layers = ({layerId = M; width = 500;});});
unitsPerEm = 1000;
})"));
    const Xform& turned = find_glyph(f, "a")->layers.at("m01").components.at(0).xform;
    // At 30° with the default scale of 1: the first value is cos 30° and the second is sin 30° =
    // 0.5, each within four ULPs.
    EXPECT_DOUBLE_EQ(turned[0], std::cos(std::numbers::pi / 6));
    EXPECT_DOUBLE_EQ(turned[1], 0.5);
}

TEST(GlyphsImport, OneMasterHasNoAxes) {
    constexpr std::string_view source = R"({
.formatVersion = 3;
axes = ({name = Weight; tag = wght;});
fontMaster = ({id = M; name = Solo; axesValues = (400);});
glyphs = ({glyphname = a; layers = ({layerId = M; width = 500;},
  {layerId = I; associatedMasterId = M; attr = {coordinates = (500);}; width = 1;});});
instances = ({name = Solo; axesValues = (400);});
unitsPerEm = 1000;
})";
    const ScratchFolder dir;
    const Font f = import_ok(write_file(dir / "solo.glyphs", source));
    ASSERT_EQ(f.masters.size(), 1u);
    EXPECT_EQ(f.masters[0].id, "m01");
    EXPECT_TRUE(f.masters[0].location.empty());
    EXPECT_TRUE(f.axes.empty());
    ASSERT_EQ(f.instances.size(), 1u);
    EXPECT_TRUE(f.instances[0].location.empty());
    // Layer I, at weight 500, is dropped, which leaves only the master layer.
    EXPECT_EQ(f.glyphs[0].layers.size(), 1u);
}

// As the Glyphs build writes them (glyphsLib's text, a blank line apart there): a
// disabled feature keeps its block with each line of its code commented out at
// every kind of line break, a disabled class or prefix is written all the same.
TEST(GlyphsImport, FeatureSnippetsInOrder) {
    constexpr std::string_view source = R"({
.formatVersion = 3;
classes = ({code = "a b"; name = lc;}, {code = "x"; name = off; disabled = 1;});
featurePrefixes = ({code = "languagesystem DFLT dflt;"; name = Langs; disabled = 1;});
features = ({code = "sub a by b;"; tag = liga;}, {code = "sub b by c;\r\nsub c by d;\rsub x by y;\n\n# Automatic Code Start\n"; disabled = 1; tag = calt;},
{code = ""; disabled = 1; tag = dist;}, {code = "pos a b 5;"; disabled = 1; tag = kern;});
fontMaster = ({id = M;});
unitsPerEm = 1000;
})";
    const ScratchFolder dir;
    const Font f = import_ok(write_file(dir / "fea.glyphs", source));
    // Classes come first, then prefixes, then features, each in source order. In disabled calt,
    // "#" is put before every line whether it ends in \r\n, \r or \n; the blank line becomes "#"
    // and "# Automatic" becomes "## Automatic". Disabled dist, with no code, keeps only "#
    // disabled".
    EXPECT_EQ(f.features,
              "@lc = [ a b\n];\n@off = [ x\n];\n# Prefix: Langs\nlanguagesystem DFLT dflt;\nfeature liga {\nsub a by b;\n} liga;\n"
              "feature calt {\n# disabled\n#sub b by c;\n#sub c by d;\n#sub x by y;\n#\n## Automatic Code Start\n} calt;\n"
              "feature dist {\n# disabled\n} dist;\nfeature kern {\n# disabled\n#pos a b 5;\n} kern;");
    // Relative includes of the code resolve from the file's folder.
    EXPECT_EQ(f.features_folder, fs::absolute(static_cast<const fs::path&>(dir)).lexically_normal().string());
}

// A kern feature of the designer's own, enabled or not, has the compiler add the
// font's kerning to it, with the two feature writers the Glyphs build runs then; an
// automatic one, or none, leaves the compiler its own writers.
TEST(GlyphsImport, OwnKernFeatureHasTheKerningAddedToIt) {
    struct Case {
        const char* features;
        // True when every master's compiler_lib names the feature writers.
        bool writers;
    };
    const Case cases[] = {
        {R"(features = ({code = "pos a b 5;"; tag = kern;});)", true},
        {R"(features = ({code = "pos a b 5;"; disabled = 1; tag = kern;});)", true},
        {R"(features = ({automatic = 1; code = "pos a b 5;"; tag = kern;});)", false},
        {R"(features = ({code = "pos a b 5;"; tag = dist;});)", false},
        {"", false},
    };
    const ScratchFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        // Two masters, M and N, so the writers are checked on each.
        const Font f = import_ok(write_file(dir / "kern.glyphs", std::string("{\n.formatVersion = 3;\n") + c.features +
                                                                   "\nfontMaster = ({id = M;}, {id = N;});\nunitsPerEm = 1000;\n}"));
        ASSERT_EQ(f.masters.size(), 2u);
        for (const Master& m : f.masters) {
            const std::size_t at = m.compiler_lib.find("com.github.googlei18n.ufo2ft.featureWriters");
            EXPECT_EQ(at != std::string::npos, c.writers) << m.compiler_lib;
            if (at == std::string::npos) continue;
            const std::string writers = m.compiler_lib.substr(at);
            const std::size_t kern = writers.find("KernFeatureWriter"), mark = writers.find("MarkFeatureWriter");
            ASSERT_NE(kern, std::string::npos);
            ASSERT_NE(mark, std::string::npos);
            // The text between KernFeatureWriter and MarkFeatureWriter must hold append mode, and
            // the text after MarkFeatureWriter skip mode.
            EXPECT_NE(writers.substr(kern, mark - kern).find("<string>append</string>"), std::string::npos) << writers;
            EXPECT_NE(writers.substr(mark).find("<string>skip</string>"), std::string::npos) << writers;
            // The Glyphs build writes the glyph classes into the feature code whatever the writers.
            const std::size_t gdef = writers.find("<string>GdefFeatureWriter</string>");
            EXPECT_TRUE(gdef != std::string::npos && gdef > mark) << writers;
        }
    }
}

// The compiler's keys of the userData: the font's feature writers and filters stand in
// for every master's own, each master's other compiler keys reach that master alone, and
// a list of writers always ends with the GDEF writer (the Glyphs build writes the glyph
// classes into the feature code). Unquoted numbers are numbers, quoted ones texts.
TEST(GlyphsImport, UserDataOfTheCompilerReachesTheMasters) {
    const std::string writers = "com.github.googlei18n.ufo2ft.featureWriters", filters = "com.github.googlei18n.ufo2ft.filters";
    // A font writer list that gets the GDEF writer added after it, giving mark_and_gdef.
    const std::string mark = "({class = MarkFeatureWriter;})";
    // The quoted "5" must come back as text and the bare 30 as a number.
    const std::string move_t = "({name = transformations; include = (T); kwargs = {OffsetX = 30; OffsetY = \"5\";}; pre = 1;})";
    struct Case {
        const char* what;
        std::string font_data, master_data, features;
        const char* writers_m, *writers_n;  ///< the writers each master is given, as plist text; "" for none
        const char* filters_m, *filters_n;
        // Only M's userData carries master data, so N is always expected to get "".
        const char* other_m = "";           ///< another compiler key of M's userData
    };
    const char* mark_and_gdef = "[{class: MarkFeatureWriter}, {class: GdefFeatureWriter}]";
    const char* kern_mark_gdef =
        "[{class: KernFeatureWriter, options: {mode: append}}, {class: MarkFeatureWriter, options: {mode: skip}}, "
        "{class: GdefFeatureWriter}]";
    const char* moved = "[{include: [T], kwargs: {OffsetX: 30, OffsetY: \"5\"}, name: transformations, pre: 1}]";
    const Case cases[] = {
        {"the font's writers and filters", writers + " = " + mark + "; " + filters + " = " + move_t + ";", "", "",
         mark_and_gdef, mark_and_gdef, moved, moved},
        {"the font's writers win over the designer's kern",
         writers + " = " + mark + ";", "", "features = ({code = \"pos a b 5;\"; tag = kern;});", mark_and_gdef,
         mark_and_gdef, "", ""},
        {"the designer's kern", "", "", "features = ({code = \"pos a b 5;\"; tag = kern;});", kern_mark_gdef,
         kern_mark_gdef, "", ""},
        {"a master's own", "", writers + " = " + mark + "; " + filters + " = " + move_t +
             "; com.github.googlei18n.ufo2ft.useProductionNames = 0; public.skipExportGlyphs = (a); other = 1;", "",
         mark_and_gdef, "", moved, "", "{com.github.googlei18n.ufo2ft.useProductionNames: 0}"},
        {"the font's over a master's", filters + " = ();", filters + " = " + move_t + ";", "", "", "", "[]", "[]"},
        {"a writer list with its own GDEF writer", writers + " = ({class = GdefFeatureWriter; options = {mode = skip;};});",
         "", "", "[{class: GdefFeatureWriter, options: {mode: skip}}]", "[{class: GdefFeatureWriter, options: {mode: skip}}]",
         "", ""},
        {"none", "", "other.key = 1;", "", "", "", "", ""},
    };
    // A compiler lib entry as short text: {key: value, …}, [a, b], texts bare and quoted when they read as numbers.
    std::function<std::string(const OutPlist&)> shown = [&](const OutPlist& v) -> std::string {
        if (const auto* text = std::get_if<std::string>(&v.value))
            return text->find_first_not_of("0123456789") == std::string::npos ? "\"" + *text + "\"" : *text;
        if (const auto* n = std::get_if<std::int64_t>(&v.value)) return std::to_string(*n);
        if (const auto* b = std::get_if<bool>(&v.value)) return *b ? "true" : "false";
        // A real prints only as "real", never its value.
        if (std::holds_alternative<double>(v.value)) return "real";
        std::string out;
        if (const auto* items = std::get_if<OutPlist::Array>(&v.value)) {
            for (const OutPlist& item : *items) out += (out.empty() ? "" : ", ") + shown(item);
            return "[" + out + "]";
        }
        // Keys print in the dict's iteration order; the expected texts list them alphabetically.
        for (const auto& [key, value] : std::get<OutPlist::Dict>(v.value))
            out += (out.empty() ? "" : ", ") + key + ": " + shown(value);
        return "{" + out + "}";
    };
    const ScratchFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case's font data goes to the top-level userData and its master data to M only; N
        // never has any.
        const std::string source = "{\n.formatVersion = 3;\n" + c.features + "\nfontMaster = ({id = M; userData = {" +
                                   c.master_data + "};}, {id = N;});\nunitsPerEm = 1000;\nuserData = {" + c.font_data +
                                   "};\n}";
        const Font f = import_ok(write_file(dir / "data.glyphs", source));
        ASSERT_EQ(f.masters.size(), 2u);
        for (std::size_t m = 0; m < 2; ++m) {
            OutPlist::Dict lib;
            // add_compiler_lib parses the master's compiler_lib text into a dict that can be
            // looked up by key.
            add_compiler_lib(f.masters[m].compiler_lib, lib);
            const auto entry = [&](const std::string& key) {
                const auto found = lib.find(key);
                return found == lib.end() ? std::string() : shown(found->second);
            };
            EXPECT_EQ(entry(writers), m == 0 ? c.writers_m : c.writers_n) << f.masters[m].compiler_lib;
            EXPECT_EQ(entry(filters), m == 0 ? c.filters_m : c.filters_n) << f.masters[m].compiler_lib;
            lib.erase(writers);
            lib.erase(filters);
            // Once the writers, the filters and public.openTypeCategories are gone, what remains
            // is M's other compiler keys. In "a master's own", public.skipExportGlyphs and "other"
            // do not show up here, only useProductionNames.
            lib.erase("public.openTypeCategories");
            EXPECT_EQ(lib.empty() ? std::string() : shown(OutPlist(lib)), m == 0 ? c.other_m : "");
        }
    }
}

TEST(GlyphsImport, KernGroupNames) {
    struct Case {
        const char* side;
        const char* name;
    };
    const Case cases[] = {
        {"@MMK_L_A", "public.kern1.A"}, {"@MMK_R_A", "public.kern2.A"}, {"@MMK_L_", "public.kern1."},
        {"@MMK_L", "@MMK_L"},           {"@MMK_X_A", "@MMK_X_A"},       {"A", "A"},
        {"", ""},
    };
    // Only the prefixes "@MMK_L_" and "@MMK_R_" are renamed. "@MMK_L" without the underscore, and
    // "@MMK_X_A", stay as they are, while "@MMK_L_" alone gives "public.kern1." with nothing after
    // it.
    for (const Case& c : cases) EXPECT_EQ(kern_group_name(c.side), c.name) << c.side;
}

TEST(GlyphsImport, PackageGlyphsFollowOrderPlist) {
    const ScratchFolder dir;
    const fs::path pkg = dir / "Order.glyphspackage";
    write_file(pkg / "fontinfo.plist", "{fontMaster = ({id = M;}); unitsPerEm = 1000;}");
    // ghost has no file and is passed over; the second b does not add it again.
    write_file(pkg / "order.plist", "(b, ghost, a, b)");
    for (const char* name : {"a", "b", "c", "A_"}) {
        // The file A_.glyph declares the glyph A: names come from glyphname, not from the file
        // name.
        const std::string glyph = name == std::string("A_") ? "A" : name;
        write_file(pkg / "glyphs" / (std::string(name) + ".glyph"), "{glyphname = " + glyph + "; layers = ();}");
    }
    // Only .glyph files count, so notes.txt adds nothing.
    write_file(pkg / "glyphs" / "notes.txt", "not a glyph");
    const Font f = import_ok(pkg);
    std::vector<std::string> names;
    for (const Glyph& g : f.glyphs) names.push_back(g.name);
    // Listed glyphs first, each once; the unlisted ones after them by file name.
    EXPECT_EQ(join(names, " "), "b a A c");
}

TEST(GlyphsImport, SerialisationsOfOneFontAgree) {
    const std::vector<std::vector<fs::path>> groups = {
        {kFixtures / "glyphs2/WghtVar_Avar.glyphs", kFixtures / "glyphs2/WghtVar_Avar.glyphspackage",
         kFixtures / "glyphs3/WghtVar_Avar.glyphs", kFixtures / "glyphs3/WghtVar_Avar.glyphspackage"},
        {kCorpus() / "glyphs-unit-test/GlyphsUnitTestSans3.glyphs",
         kCorpus() / "glyphs-unit-test/GlyphsUnitTestSans3.glyphspackage"},
    };
    for (const auto& group : groups) {
        // Only the group's first file is checked for presence before the whole group is read.
        if (!testfiles::present_or_noted(group[0].string())) continue;
        const Font first = import_ok(group[0]);
        EXPECT_FALSE(first.glyphs.empty());
        for (const fs::path& other : group) {
            Font font = import_ok(other);
            // Includes resolve from the folder holding the file or the package.
            EXPECT_EQ(font.features_folder, other.parent_path().lexically_normal().string()) << other;
            // features_folder differs between serialisations by design, so it is copied from the
            // first before the whole Font is compared.
            font.features_folder = first.features_folder;
            EXPECT_TRUE(font == first) << other << " differs from " << group[0];
        }
    }
}

TEST(GlyphsImport, FailuresGiveTheReaderTexts) {
    const ScratchFolder dir;
    struct Case {
        const char* file;
        const char* source;  // null: the file is not written
        const char* error;   // "$" stands for the file's path
    };
    // missing.glyphs is never written. Of the em sizes tried, 0 and 65536 both fail. In Glyphs 2,
    // "110000" is hexadecimal and lies above 10FFFF, while Glyphs 3 rejects "0x41". The two
    // numbers cases fail whichever master lacks the value.
    const Case cases[] = {
        {"missing.glyphs", nullptr, "IO failure"},
        {"open.glyphs", "{\nfamilyName = \"Open;\nunitsPerEm = 1000;\n}", "Unable to parse $: unterminated string starting on line 2"},
        {"escape.glyphs", "{\nfamilyName = \"a\\qb\";\n}", "Unable to parse $: bad escape \\q on line 2"},
        {"nomaster.glyphs", "{familyName = A; unitsPerEm = 1000;}", "fichier Glyphs sans master"},
        {"nomaster3.glyphs", "{.formatVersion = 3; fontMaster = (); unitsPerEm = 1000;}", "fichier Glyphs sans master"},
        {"list.glyphs", "(1, 2)", "Unexpected file structure (the file is not a dictionary)"},
        {"noupem.glyphs", "{fontMaster = ({id = M;});}", "No upem"},
        {"zero.glyphs", "{fontMaster = ({id = M;}); unitsPerEm = 0;}", "Invalid upem"},
        {"big.glyphs", "{fontMaster = ({id = M;}); unitsPerEm = 65536;}", "Invalid upem"},
        {"noid.glyphs", "{fontMaster = ({name = M;}); unitsPerEm = 1000;}", "Unexpected file structure (a master has no id)"},
        {"node.glyphs",
         "{.formatVersion = 3; fontMaster = ({id = M;}); unitsPerEm = 1000;\n"
         "glyphs = ({glyphname = a; layers = ({layerId = M; shapes = ({nodes = ((1,2,x));});});});}",
         "Unrecognized name x in glyph 'a'"},
        {"width.glyphs",
         "{fontMaster = ({id = M;}); unitsPerEm = 1000;\n"
         "glyphs = ({glyphname = a; layers = ({layerId = M; width = wide;});});}",
         "Invalid value: width \"wide\" in glyph 'a'"},
        {"pos3.glyphs",
         "{.formatVersion = 3; fontMaster = ({id = M;}); unitsPerEm = 1000;\n"
         "glyphs = ({glyphname = a; layers = ({layerId = M; anchors = ({name = top; pos = (1, x);});});});}",
         "Invalid value: anchor position \"x\" in glyph 'a'"},
        {"pos3dict.glyphs",
         "{.formatVersion = 3; fontMaster = ({id = M;}); unitsPerEm = 1000;\n"
         "glyphs = ({glyphname = a; layers = ({layerId = M; anchors = ({name = top; pos = {x = 1;};});});});}",
         "Invalid value: anchor position (a dictionary) in glyph 'a'"},
        {"pos2.glyphs",
         "{fontMaster = ({id = M;}); unitsPerEm = 1000;\n"
         "glyphs = ({glyphname = a; layers = ({layerId = M; anchors = ({name = top; position = \"{1, 2, 3}\";});});});}",
         "Invalid value: anchor position \"{1, 2, 3}\" in glyph 'a'"},
        {"pos2bad.glyphs",
         "{fontMaster = ({id = M;}); unitsPerEm = 1000;\n"
         "glyphs = ({glyphname = a; layers = ({layerId = M; anchors = ({name = top; position = \"{1, y}\";});});});}",
         "Invalid value: anchor position \"{1, y}\" in glyph 'a'"},
        {"transform.glyphs",
         "{fontMaster = ({id = M;}); unitsPerEm = 1000;\n"
         "glyphs = ({glyphname = a; layers = ({layerId = M; components = ({name = b; transform = \"{1, 0, 0, 1, 10}\";});});});}",
         "Invalid value: component transform \"{1, 0, 0, 1, 10}\" in glyph 'a'"},
        {"transform7.glyphs",
         "{.formatVersion = 3; fontMaster = ({id = M;}); unitsPerEm = 1000;\n"
         "glyphs = ({glyphname = a; layers = ({layerId = M; shapes = ({ref = b; transform = (1, 0, 0, 1, 10, 20, 30);});});});}",
         "Invalid value: component transform (a list) in glyph 'a'"},
        {"cp.glyphs", "{fontMaster = ({id = M;}); unitsPerEm = 1000; glyphs = ({glyphname = a; unicode = 110000;});}",
         "unicode 110000 of glyph 'a' expected to be between 0 and 10FFFF"},
        {"cp3.glyphs",
         "{.formatVersion = 3; fontMaster = ({id = M;}); unitsPerEm = 1000; glyphs = ({glyphname = a; unicode = 0x41;});}",
         "Invalid value: unicode \"0x41\" of glyph 'a'"},
        {"kern.glyphs", "{fontMaster = ({id = M;}); unitsPerEm = 1000; kerning = {M = {a = {b = far;};};};}",
         "Invalid value: kerning value \"far\""},
        {"Empty.glyphspackage/", "", "Not a .glyphspackage directory: $"},
        // Each master's sources take its own number values: a master without the value
        // stops the build, be it the first or another.
        {"numbers2.glyphs",
         "{.formatVersion = 3; numbers = ({name = gap;}); fontMaster = ({id = M; numberValues = (5);}, {id = N;});\n"
         "unitsPerEm = 1000; features = ({code = \"pos a $gap;\"; tag = kern;});}",
         "$ : valeur de nombre non développée : $gap (fonctionnalité kern)"},
        {"numbers1.glyphs",
         "{.formatVersion = 3; numbers = ({name = gap;}); fontMaster = ({id = M;}, {id = N; numberValues = (5);});\n"
         "unitsPerEm = 1000; features = ({code = \"pos a $gap;\"; tag = kern;});}",
         "$ : valeur de nombre non développée : $gap (fonctionnalité kern)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = dir / c.file;
        if (c.source) {
            // A name ending in "/" is created as an empty folder, so the package has no
            // fontinfo.plist.
            if (std::string_view(c.file).ends_with("/")) fs::create_directories(path);
            else write_file(path, c.source);
        }
        auto font = import_glyphs_project(path);
        ASSERT_FALSE(font.ok());
        std::string expected = c.error;
        // Only the first '$' is replaced by the path, so the "$gap" further on in the numbers
        // messages stays as written.
        if (const auto at = expected.find('$'); at != std::string::npos) expected.replace(at, 1, path.string());
        EXPECT_EQ(font.error(), expected);
    }
    // A broken glyph file of a package is named in the message.
    const fs::path pkg = dir / "Broken.glyphspackage";
    write_file(pkg / "fontinfo.plist", "{fontMaster = ({id = M;}); unitsPerEm = 1000;}");
    const fs::path glyph = write_file(pkg / "glyphs" / "a.glyph", "{glyphname = a;\nlayers = (;\n}");
    auto font = import_glyphs_project(pkg);
    ASSERT_FALSE(font.ok());
    // The message names the glyph file itself, not the package, with the line of the error inside
    // that file.
    EXPECT_EQ(font.error(), "Unable to parse " + glyph.string() + ": unexpected ';', expected a value on line 2");
}

// Damaged copies of real files (cut short, a byte replaced by syntax, a span
// dropped or doubled) must come back as a value or a text, never as a crash;
// the sanitizer build is where this test earns its keep.
TEST(GlyphsImport, DamagedFilesNeverCrash) {
    const ScratchFolder dir;
    // A fixed seed makes every run damage the same offsets, so a failure can be reproduced.
    std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
    auto next = [&] {
        // Each call shifts and xors the seed three times and returns the new value.
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        return seed;
    };
    const fs::path sources[] = {kFixtures / "glyphs3/WghtVar_Avar.glyphs", kFixtures / "BraceTestFont.glyphs"};
    std::size_t failures = 0, loads = 0;
    for (const fs::path& source : sources) {
        std::ifstream in(source, std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The modulo below needs a non-empty text.
        ASSERT_FALSE(original.empty());
        for (int i = 0; i < 250; ++i) {
            std::string text = original;
            // at is always below the size, so resize(at) removes at least one byte.
            const std::size_t at = next() % text.size();
            const std::size_t span = 1 + next() % 64;
            // i % 4 cycles through the four kinds of damage: over 250 rounds the first two get 63
            // each and the last two 62 each.
            switch (i % 4) {
                case 0: text.resize(at); break;
                // next() % 11 picks one of the 11 syntax characters of the string.
                case 1: text[at] = "{}();=\",\\<>"[next() % 11]; break;
                // erase stops at the end of the text when the span runs past it.
                case 2: text.erase(at, span); break;
                // The span starting at at is copied and inserted in front of itself, which doubles
                // it; substr stops at the end of the text.
                case 3: text.insert(at, text.substr(at, span)); break;
            }
            auto font = import_glyphs_project(write_file(dir / "damaged.glyphs", text));
            if (font.ok()) {
                ++loads;
            } else {
                ++failures;
                // A failure must come with a text, never an empty one.
                EXPECT_FALSE(font.error().empty());
            }
        }
    }
    // Both outcomes occur: the damage is neither always fatal nor always harmless.
    EXPECT_GT(failures, 100u);
    EXPECT_GT(loads, 10u);
}
