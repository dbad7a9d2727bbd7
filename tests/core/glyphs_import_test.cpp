/*
 * Imports each corpus project, reduces the resulting Font to counts, sums and joined strings, and
 * compares them with figures that an external oracle recorded in kCorpusCases. num, join and
 * snippet_headers write values in the same shape as the table's strings, so each comparison is a
 * plain string or number equality. The feature snippets are checked on a second, raw read of the
 * same path with read_glyphs_file, because they are taken from the GlyphsDocument and not from the
 * imported Font.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "glyphs/import.h"
#include "model/names.h"

using namespace core;
namespace fs = std::filesystem;

namespace {

// Every CorpusCase path is joined onto this root, so cases name their files relative to the corpus
// directory.
const fs::path kCorpus = VELLUMAR_CORPUS;

// Whole numbers without a fraction, others as %g: the oracle's way of writing them.
std::string num(double v) {
    // 64 bytes holds any "%.0f" of a magnitude below 1e15 and any "%g" result.
    char buf[64];
    // Whole values below 1e15 print with no fraction, so -200.0 gives "-200" and the kerning sum
    // -7686.0 gives "-7686". Anything else goes through %g with six significant digits, so 12.25
    // gives "12.25" and 1234.5678 gives "1234.57".
    if (v == std::floor(v) && std::fabs(v) < 1e15) std::snprintf(buf, sizeof buf, "%.0f", v);
    else std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The separator goes only between parts, so {"a","b"} with "," gives "a,b", one part gives that
// part alone, and no parts give "".
std::string join(const std::vector<std::string>& parts, const char* sep) {
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i) s.append(i ? sep : "").append(parts[i]);
    return s;
}

// The header of each feature snippet: "@class", "#prefix" or the feature tag,
// "!" after a disabled one.
std::string snippet_headers(const glyphs::GlyphsDocument& doc) {
    // One header per snippet, in document order, so the joined string also checks the order of the
    // features.
    std::vector<std::string> out;
    for (const auto& s : doc.features) {
        // A string_view lets the prefixes be tested and cut without copying the code.
        std::string_view c = s.code;
        std::string h;
        // A class definition such as "@numbers = [...]" keeps everything up to the first space.
        // With no space, find gives npos and substr keeps the whole code.
        if (c.starts_with("@")) h = std::string(c.substr(0, c.find(' ')));
        else if (c.starts_with("feature ")) h = std::string(c.substr(8, c.find(' ', 8) - 8));
        else if (c.starts_with("# Prefix: ")) h.append("#").append(c.substr(10, c.find('\n') - 10));
        else h = "#";
        // The "!" is appended to the header itself, so a disabled feature reads as, for example,
        // "aalt!".
        out.push_back(h.append(s.disabled ? "!" : ""));
    }
    return join(out, " ");
}

}  // namespace

// Figures taken with glyphsLib by tests/tools/glyphs_oracle.py, not by our reader.
struct CorpusCase {
    // Relative to kCorpus, and the same path is used for both the import and the raw document
    // read.
    const char* path;
    unsigned upm;
    const char* family;
    const char* axes;     // tags of the axes kept
    const char* masters;  // in model order: id name location metrics kerning-pairs kerning-sum
    std::size_t glyphs;
    // Names of the first and last glyph in the imported glyph order, so they also check that
    // order.
    const char* first_glyph;
    const char* last_glyph;
    std::size_t unicodes;
    // The sum of every code point of every glyph. It is 64-bit because a large font sums to
    // millions, such as 4839553 for 1085 code points.
    std::uint64_t unicode_sum;
    // Glyphs whose exported flag is false.
    std::size_t unexported;
    // Layers of every kind over all glyphs, including the brace layers counted again below.
    std::size_t layers;
    // Layers whose key starts with "{", which are the intermediate layers.
    std::size_t brace_layers;
    std::size_t contours;
    std::size_t nodes;
    std::size_t components;
    std::size_t anchors;
    // Compared within a relative 1e-9, because floating sums depend on the order of addition.
    double width_sum;
    double coord_sum;  // x + y over every node of every contour
    // Entries in Font::groups, with group_members as the sum of their list sizes.
    std::size_t groups;
    std::size_t group_members;
    const char* brace_keys;  // glyph:key of every intermediate layer
    // The snippet_headers string of the raw document, space-joined, and empty when the project has
    // no feature code.
    const char* snippets;
    // Instance names in model order, joined by "; ".
    const char* instances;
};

const CorpusCase kCorpusCases[] = {
    {"glyphs-unit-test/GlyphsUnitTestSans.glyphs", 1000, "Glyphs Unit Test Sans", "wght",
        "m02 Regular {wght=90} 800 -200 480 700 0 261 -7686; m01 Light {wght=17} 800 -200 470"
        " 700 0 241 -7600; m03 Bold {wght=220} 800 -200 490 700 0 238 -6765",
        12, "A", "_part.stem",
        10, 1255, 2, 37, 1, 31, 353, 33, 45, 20515.0, 184522.0, 8, 8,
        "a:{wght=155}",
        "@c2sc_source @c2sc_target @numbers @smcp_source @smcp_target #Languagesystems aalt"
        " c2sc smcp",
        "Thin; Extra Light; Light; Regular; Medium; Bold; Black; Web"},
    {"glyphs-unit-test/GlyphsUnitTestSans3.glyphs", 1000, "Glyphs Unit Test Sans", "wght",
        "m02 Regular {wght=90} 800 -200 480 700 0 261 -7686; m01 Light {wght=17} 800 -200 470"
        " 700 0 241 -7600; m03 Bold {wght=220} 800 -200 490 700 0 238 -6765",
        11, "A", "_part.stem",
        8, 1077, 2, 34, 1, 28, 341, 33, 45, 19774.0, 178840.0, 8, 8,
        "a:{wght=155}",
        "@c2sc_source @c2sc_target @numbers @smcp_source @smcp_target #Languagesystems aalt"
        " c2sc smcp",
        "Thin; Extra Light; Light; Regular; Medium; Bold; Black; Web"},
    {"glyphs-unit-test/GlyphsUnitTestSans3.glyphspackage", 1000, "Glyphs Unit Test Sans", "wght",
        "m02 Regular {wght=90} 800 -200 480 700 0 261 -7686; m01 Light {wght=17} 800 -200 470"
        " 700 0 241 -7600; m03 Bold {wght=220} 800 -200 490 700 0 238 -6765",
        11, "A", "_part.stem",
        8, 1077, 2, 34, 1, 28, 341, 33, 45, 19774.0, 178840.0, 8, 8,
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
        "a:{wdth=75} b:{wdth=75} b:{wdth=90.5,wght=500} b:{wdth=90.5,wght=600}",
        "",
        "Thin; Regular; Bold; Semi Consensed; Thin Condensed; Condensed; Bold Condensed"},
    {"glyphs-unit-test/BraceTestFontV3.glyphs", 1000, "New Font", "wdth,wght",
        "m01 Light {wdth=100,wght=100} 800 -200 500 700 0 0 0; m02 Bold {wdth=100,wght=1000}"
        " 800 -200 500 700 0 0 0; m03 Condensed_Light {wdth=50,wght=100} 800 -200 500 700 0 0"
        " 0; m04 Condensed_Bold {wdth=50,wght=1000} 800 -200 500 700 0 0 0",
        5, "a", "space",
        5, 426, 0, 24, 4, 25, 192, 0, 0, 11670.0, 89029.0, 0, 0,
        "a:{wdth=75} b:{wdth=75} b:{wdth=90.5,wght=500} b:{wdth=90.5,wght=600}",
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
    {"glyphs-avar-four-ways/glyphs2/WghtVar_Avar.glyphs", 1000, "WghtVar", "wght",
        "m02 Regular {wght=400} 737 -42 501 702 0 0 0; m01 Light {wght=300} 800 -200 500 700"
        " 0 0 0; m03 Bold {wght=700} 800 -200 500 700 0 0 0",
        4, "space", "manual-component",
        4, 171, 0, 12, 0, 9, 36, 6, 0, 6000.0, 19425.0, 0, 0,
        "",
        "",
        "Light; Regular; Medium; Bold"},
    {"glyphs-avar-four-ways/glyphs2/WghtVar_Avar.glyphspackage", 1000, "WghtVar", "wght",
        "m02 Regular {wght=400} 737 -42 501 702 0 0 0; m01 Light {wght=300} 800 -200 500 700"
        " 0 0 0; m03 Bold {wght=700} 800 -200 500 700 0 0 0",
        4, "space", "manual-component",
        4, 171, 0, 12, 0, 9, 36, 6, 0, 6000.0, 19425.0, 0, 0,
        "",
        "",
        "Light; Regular; Medium; Bold"},
    {"glyphs-avar-four-ways/glyphs3/WghtVar_Avar.glyphs", 1000, "WghtVar", "wght",
        "m02 Regular {wght=400} 737 -42 501 702 0 0 0; m01 Light {wght=300} 800 -200 500 700"
        " 0 0 0; m03 Bold {wght=700} 800 -200 500 700 0 0 0",
        4, "space", "manual-component",
        4, 171, 0, 12, 0, 9, 36, 6, 0, 6000.0, 19425.0, 0, 0,
        "",
        "",
        "Light; Regular; Medium; Bold"},
    {"glyphs-avar-four-ways/glyphs3/WghtVar_Avar.glyphspackage", 1000, "WghtVar", "wght",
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
        667, 1529296, 13, 1658, 0, 1134, 12762, 2006, 1180, 923135.0, 7084871.748, 36, 398,
        "",
        "@ArabicLetters @Uppercase #Languagesystems #Features #STAT aalt ccmp locl sups frac"
        " ordn case zero",
        "Regular; Medium; SemiBold; Bold"},
    {"great-vibes/GreatVibes-Pro.glyphs", 1000, "Great Vibes", "",
        "m01 Regular {} 830 -533 328 750 0 1221 10174",
        2052, "A", "strokevshortcomb_part.",
        1085, 4839553, 27, 2052, 0, 1615, 62662, 2508, 1292, 1075070.0, 39468797.0, 216, 550,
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

// A failed ASSERT inside the loop returns from the whole test, so the cases after a failing import
// or a wrong glyph count are not checked in that run.
TEST(GlyphsImport, CorpusMatchesGlyphsLib) {
    for (const CorpusCase& c : kCorpusCases) {
        // Every failure below is reported with the case's path.
        SCOPED_TRACE(c.path);
        const fs::path path = kCorpus / c.path;
        auto font = import_glyphs_project(path);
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
            // Spaces would split the name in the space-joined master string, so "Condensed Light"
            // is written as "Condensed_Light".
            std::replace(name.begin(), name.end(), ' ', '_');
            std::size_t pairs = 0;
            double total = 0;
            // Kerning maps a first side to a map of second sides and values. Each inner entry
            // counts as one pair and adds its value to the total.
            for (const auto& [first, seconds] : m.kerning)
                for (const auto& [second, value] : seconds) ++pairs, total += value;
            // The location is written by join_map_entries in the table's "{axis=value,...}" form,
            // and the metrics go through num so that whole values print without a fraction.
            masters.push_back(join({m.id, name, join_map_entries(m.location), num(m.ascender), num(m.descender),
                                    num(m.x_height), num(m.cap_height), num(m.italic_angle), std::to_string(pairs),
                                    num(total)},
                                   " "));
        }
        EXPECT_EQ(join(masters, "; "), c.masters);

        // This is asserted rather than expected because front() and back() below need a non-empty
        // glyph list whenever the case expects glyphs.
        ASSERT_EQ(f.glyphs.size(), c.glyphs);
        EXPECT_EQ(f.glyphs.front().name, c.first_glyph);
        EXPECT_EQ(f.glyphs.back().name, c.last_glyph);
        // Every total runs over all glyphs and all of their layers, masters and intermediates
        // alike.
        std::size_t unicodes = 0, unexported = 0, layers = 0, brace = 0, contours = 0, nodes = 0, components = 0,
                    anchors = 0;
        std::uint64_t unicode_sum = 0;
        double width_sum = 0, coord_sum = 0;
        std::vector<std::string> brace_keys;
        for (const Glyph& g : f.glyphs) {
            unicodes += g.unicodes.size();
            for (auto u : g.unicodes) unicode_sum += u;
            // The count goes up once per glyph, however many layers the glyph has.
            unexported += g.exported ? 0 : 1;
            for (const auto& [key, layer] : g.layers) {
                ++layers;
                // Each brace key is recorded as "glyph:key", for example "b:{wdth=90.5,wght=500}".
                // The order follows the glyph order and then the iteration order of the layers
                // map.
                if (key.starts_with("{")) ++brace, brace_keys.push_back(g.name + ":" + key);
                width_sum += layer.width;
                contours += layer.contours.size();
                for (const Contour& k : layer.contours) {
                    nodes += k.nodes.size();
                    // Only contour nodes add to coord_sum. Components and anchors are counted but
                    // contribute no coordinates.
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
        // For the largest width sum, 1075070, the allowed error is about 0.001.
        EXPECT_NEAR(width_sum, c.width_sum, 1e-9 * std::fabs(c.width_sum));
        // For a coordinate sum of 7084871.748 the tolerance is about 0.007, which absorbs
        // differences in summation order but not a missing node.
        EXPECT_NEAR(coord_sum, c.coord_sum, 1e-9 * std::fabs(c.coord_sum));
        EXPECT_EQ(join(brace_keys, " "), c.brace_keys);

        std::size_t members = 0;
        // Group members are summed over every group's list, so a glyph listed in two groups counts
        // twice.
        for (const auto& [name, list] : f.groups) members += list.size();
        EXPECT_EQ(f.groups.size(), c.groups);
        EXPECT_EQ(members, c.group_members);

        std::vector<std::string> instances;
        for (const Instance& i : f.instances) instances.push_back(i.name);
        EXPECT_EQ(join(instances, "; "), c.instances);

        // The feature snippets are read from the raw document, so the path is read a second time
        // here.
        auto doc = glyphs::read_glyphs_file(path);
        ASSERT_TRUE(doc.ok());
        EXPECT_EQ(snippet_headers(*doc), c.snippets);
    }
}
