/*
 * Checks the pieces of the UFO writer. These are file names derived from glyph names, file stems
 * and weight classes, and what write_ufo_master keeps or leaves out: glyph order, skip list,
 * invalid contours and code points, the background layer, and groups and kerning that do not
 * resolve. It also covers vertical metrics rounded and clamped to OS/2 ranges, bounds through
 * components and brushes, and component cycles cut once per glyph. The helpers read an OutUfo with
 * fallbacks, so a missing key fails a comparison instead of throwing.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/build_test_support.h"
#include "ufo/ufo_master_writer.h"
#include "ufo/ufo_writer.h"

namespace ufo_writer_test {

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

Node node(double x, double y, NodeKind kind) {
    Node n;
    n.x = x, n.y = y, n.kind = kind;
    return n;
}

// A key absent from fontinfo yields a static string plist "<missing>", which tests compare against
// directly.
const OutPlist& info_value(const OutUfo& ufo, const std::string& key) {
    static const OutPlist missing(std::string("<missing>"));
    auto it = ufo.fontinfo.find(key);
    return it == ufo.fontinfo.end() ? missing : it->second;
}

// Returns -999999 for a missing key or a value that is not an integer, a number no expected value
// uses.
std::int64_t info_int(const OutUfo& ufo, const std::string& key) {
    const OutPlist& v = info_value(ufo, key);
    return std::holds_alternative<std::int64_t>(v.value) ? std::get<std::int64_t>(v.value) : -999999;
}

// An absent key gives an empty list; a value that is not an array of strings makes std::get throw.
std::vector<std::string> lib_strings(const OutUfo& ufo, const std::string& key) {
    std::vector<std::string> out;
    auto it = ufo.lib.find(key);
    if (it == ufo.lib.end()) return out;
    for (const OutPlist& v : std::get<OutPlist::Array>(it->second.value)) out.push_back(std::get<std::string>(v.value));
    return out;
}

}  // namespace

TEST(UfoFileNames, FollowTheUfoConvention) {
    struct Case {
        const char* name;
        const char* file;
    };
    // Expected names as fontTools' userNameToFileName gives them.
    const Case cases[] = {
        {"a", "a.glif"},           {"A", "A_.glif"},         {"AE", "A_E_.glif"},       {".notdef", "_notdef.glif"},
        {"con", "_con.glif"},      {"CON.alt", "C_O_N_.alt.glif"}, {"a/b", "a_b.glif"}, {"aux.a", "_aux.a.glif"},
        {"\xC3\x84", "\xC3\x84_.glif"}, {"\xC3\xA9", "\xC3\xA9.glif"}, {"a|b*c", "a_b_c.glif"},
    };
    for (const Case& c : cases) {
        // A fresh set per case, so no case's name clashes with an earlier one and gets a counter.
        std::set<std::string> used;
        EXPECT_EQ(ufo_user_name_to_file_name(c.name, used, "", ".glif"), c.file) << c.name;
    }
    // One shared set from here on: "a:b", "a/b" and "a*b" all become "a_b", so the second and
    // third get 15-digit counters 1 and 2.
    std::set<std::string> used;
    EXPECT_EQ(ufo_user_name_to_file_name("a:b", used, "", ".glif"), "a_b.glif");
    EXPECT_EQ(ufo_user_name_to_file_name("a/b", used, "", ".glif"), "a_b000000000000001.glif");
    EXPECT_EQ(ufo_user_name_to_file_name("a*b", used, "", ".glif"), "a_b000000000000002.glif");
    // The clash check ignores letter case: "X" becomes "X_.glif", which matches "x_.glif" already
    // in the set, so it takes counter 1.
    std::set<std::string> upper{"x_.glif"};  // a name already used in another case
    EXPECT_EQ(ufo_user_name_to_file_name("X", upper, "", ".glif"), "X_000000000000001.glif");

    const std::string long_name(300, 'x');
    std::set<std::string> none;
    // 300 characters are cut to 250 before the suffix is added.
    EXPECT_EQ(ufo_user_name_to_file_name(long_name, none, "", ".glif"), std::string(250, 'x') + ".glif");
    std::set<std::string> folders{"glyphs"};
    // The "glyphs." prefix with no suffix is the form used for layer folders; the bare "glyphs" in
    // the set does not clash with it.
    EXPECT_EQ(ufo_user_name_to_file_name("public.background", folders, "glyphs.", ""), "glyphs.public.background");
    // Never cut inside a character: 200 two-byte letters.
    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
    const std::string cut = ufo_user_name_to_file_name(accents, none, "", ".glif");
    // 200 two-byte letters make 400 bytes; the cut at 250 falls between two letters, and the test
    // checks that is where it lands.
    EXPECT_EQ(cut, accents.substr(0, 250) + ".glif");
}

TEST(UfoMasterWriter, StemsAndWeights) {
    // Spaces are dropped, family and style are joined with '-', accents are stripped, an empty
    // family gives "Fonte", and the result is capped at 63 characters.
    EXPECT_EQ(ufo_file_stem("Sans titre", "Regular"), "Sanstitre-Regular");
    EXPECT_EQ(ufo_file_stem("", ""), "Fonte");
    EXPECT_EQ(ufo_file_stem("Crème", ""), "Creme");
    EXPECT_EQ(ufo_file_stem(std::string(70, 'a'), "Bold").size(), 63u);
    // Unlike ufo_file_stem, spaces and slashes become '_' rather than being dropped, while '-' is
    // kept.
    EXPECT_EQ(sanitize_file_stem("Sans titre"), "Sans_titre");
    EXPECT_EQ(sanitize_file_stem("Bold/Italic"), "Bold_Italic");
    EXPECT_EQ(sanitize_file_stem("Crème-brûlée"), "Creme-brulee");
    EXPECT_EQ(sanitize_file_stem(""), "Fonte");

    struct Case {
        const char* name;
        std::optional<double> wght;
        std::uint32_t weight;
    };
    // The style name is matched without regard to case ("EXTRA BOLD" gives 800). A wght location
    // overrides the name: it is rounded and clamped to 1..1000. So 1200 gives 1000, 0 and -20 give
    // 1, and 349.5 gives 350.
    const Case cases[] = {
        {"Black Italic", {}, 900}, {"SemiBold Italic", {}, 600}, {"Extra Light", {}, 200}, {"EXTRA BOLD", {}, 800},
        {"Regular", {}, 400},      {"Bold", 1200.0, 1000},        {"Bold", 0.0, 1},         {"Thin", 349.5, 350},
        {"x", -20.0, 1},
    };
    for (const Case& c : cases) {
        Master m;
        m.name = c.name;
        if (c.wght) m.location["wght"] = *c.wght;
        EXPECT_EQ(weight_from_style_name(m), c.weight) << c.name;
    }
}

TEST(UfoMasterWriter, GlyphsOrderSkipListAndContoursForCompilation) {
    Font f = two_master_font();
    Glyph& i = f.glyphs[1];
    i.exported = false;
    // Code points past U+10FFFF, surrogates and repeats are dropped; the expected list keeps only
    // 'i' and U+0131, in their order.
    i.unicodes = {'i', 0x110000, 0xD800, 'i', 0x131};
    Layer& il = i.layers["m01"];
    // This open contour and the closed one with a single on-curve node are left out when compiling
    // (one contour remains) but kept when editing (three).
    Contour open;
    open.nodes = {node(0, 0, NodeKind::Move), node(10, 10, NodeKind::Line)};
    Contour lone;
    lone.closed = true;
    lone.nodes = {node(0, 0, NodeKind::Curve), node(5, 5, NodeKind::Off), node(6, 6, NodeKind::Off)};
    il.contours.push_back(open);
    il.contours.push_back(lone);
    il.background = {rectangle(0, 0, 1, 1)};
    // An empty right key is still written, under both lib keys.
    il.rsb_key = "";
    f.glyphs.erase(f.glyphs.begin() + 2);  // no f_i
    // A glyph with a layer only in the second master is absent from the first master's order but
    // present in the bold one.
    Glyph bold_only = new_glyph("bold.only", std::nullopt);
    bold_only.layers["m02"] = Layer{};
    f.glyphs.push_back(bold_only);
    // A name holding a tab shows up in no glyph order.
    Glyph bad = new_glyph("bad\tname", std::nullopt);
    bad.layers["m01"] = Layer{};
    f.glyphs.push_back(bad);
    // The repeated name is listed twice in the order, but the layer holds one "f": the later one,
    // with width 123.
    Glyph again = new_glyph("f", std::nullopt);  // same name again: replaces the first in the layer
    again.layers["m01"].width = 123;
    f.glyphs.push_back(again);
    rebuild_glyph_index(f);

    // With compilation on, only the default layer is written, with no background layer.
    const OutUfo compiled = write_ufo_master(f, f.masters[0], true);
    EXPECT_EQ(lib_strings(compiled, "public.glyphOrder"), (std::vector<std::string>{"f", "i", "space", "f"}));
    // The glyph marked not exported is listed in public.skipExportGlyphs, yet its outline is still
    // written.
    EXPECT_EQ(lib_strings(compiled, "public.skipExportGlyphs"), std::vector<std::string>{"i"});
    ASSERT_EQ(compiled.layers.size(), 1u);
    const auto& glyphs = compiled.layers[0].glyphs;
    EXPECT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs.at("f").width, 123);
    const OutGlyph& out_i = glyphs.at("i");
    EXPECT_EQ(out_i.unicodes, (std::vector<std::uint32_t>{'i', 0x131}));
    EXPECT_EQ(out_i.contours.size(), 1u);  // the open and the lone-point contours are left out
    EXPECT_EQ(out_i.lib.at("com.moorbright.vellumar.rsbKey"), OutPlist(""));
    EXPECT_EQ(out_i.lib.at("com.schriftgestaltung.Glyphs.glyph.rightMetricsKey"), OutPlist(""));
    // Nothing but the two right-key entries lands in the lib.
    EXPECT_EQ(out_i.lib.size(), 2u);

    // With compilation off, the background outline goes to a separate public.background layer.
    const OutUfo editing = write_ufo_master(f, f.masters[0], false);
    EXPECT_EQ(editing.layers[0].glyphs.at("i").contours.size(), 3u);
    ASSERT_EQ(editing.layers.size(), 2u);
    EXPECT_EQ(editing.layers[1].name, "public.background");
    EXPECT_EQ(editing.layers[1].glyphs.at("i").contours.size(), 1u);

    const OutUfo bold = write_ufo_master(f, f.masters[1], true);
    // The second "f" has no m02 layer, so it is missing here; the order lists only glyphs with a
    // layer in that master.
    EXPECT_EQ(lib_strings(bold, "public.glyphOrder"), (std::vector<std::string>{"f", "i", "space", "bold.only"}));
}

TEST(UfoMasterWriter, GroupsAndKerningKeepWhatResolves) {
    Font f = two_master_font();
    // "missing" is dropped from the first group, which leaves the kern2 group empty, so that group
    // is not written.
    f.groups = {{"public.kern1.F", {"f", "missing"}}, {"public.kern2.none", {"missing"}}, {"plain", {"i"}}};
    // Pairs against the emptied group, against an undefined group and from a side that names no
    // glyph are all dropped; the fractional 12.5 is kept as is.
    f.masters[0].kerning = {
        {"public.kern1.F", {{"i", -30}, {"public.kern2.none", -5}, {"public.kern2.nogroup", -5}}},
        {"nota glyph", {{"i", -10}}},
        {"f", {{"f", 12.5}}},
    };
    const OutUfo ufo = write_ufo_master(f, f.masters[0], true);
    const std::map<std::string, std::vector<std::string>> groups{{"plain", {"i"}}, {"public.kern1.F", {"f"}}};
    EXPECT_EQ(ufo.groups, groups);
    const std::map<std::string, std::map<std::string, double>> kerning{{"f", {{"f", 12.5}}},
                                                                        {"public.kern1.F", {{"i", -30}}}};
    EXPECT_EQ(ufo.kerning, kerning);
    // The feature text passes through unchanged.
    EXPECT_EQ(ufo.features, f.features);
}

TEST(UfoMasterWriter, VerticalMetrics) {
    Font f = default_font();
    f.masters[0].ascender = 800.5;
    f.masters[0].descender = -200.5;
    f.masters[0].line_gap = 10.5;
    {
        const OutUfo empty = write_ufo_master(f, f.masters[0], true);
        // OS/2 win values are positive magnitudes: 800.5 rounds to 801 and -200.5 to a descent of
        // 201. The typo descender keeps its sign as -201, and a line gap of 10.5 rounds to 11.
        EXPECT_EQ(info_int(empty, "openTypeOS2WinAscent"), 801);
        EXPECT_EQ(info_int(empty, "openTypeOS2WinDescent"), 201);
        EXPECT_EQ(info_int(empty, "openTypeHheaAscender"), 801);  // halves away from zero
        EXPECT_EQ(info_int(empty, "openTypeOS2TypoDescender"), -201);
        EXPECT_EQ(info_int(empty, "openTypeHheaLineGap"), 11);
        EXPECT_EQ(info_value(empty, "ascender"), OutPlist(800.5));
        EXPECT_EQ(info_value(empty, "copyright"), OutPlist("<missing>"));
        EXPECT_EQ(info_value(empty, "postscriptFontName"), OutPlist("Sanstitre-Regular"));
    }
    // A mark on the highest "top" anchor reaches above every outline.
    Glyph base = new_glyph("A", 'A');
    // The mark's "_top" at y 500 attaches to the base's "top" at y 700, shifting its 450..650
    // outline up by 200 to reach 850.
    base.layers["m01"].contours = {rectangle(0, 0, 100, 600)};
    base.layers["m01"].anchors = {{"top", 50, 700}, {"bottom", 50, -100}};
    Glyph mark = new_glyph("acutecomb", 0x301);
    mark.layers["m01"].contours = {rectangle(0, 450, 50, 650)};
    mark.layers["m01"].anchors = {{"_top", 25, 500}};
    Glyph hidden = new_glyph("tall", std::nullopt);
    // Unexported glyphs do not count: this 5000-unit-tall rectangle leaves the ascent at 850.
    hidden.exported = false;
    hidden.layers["m01"].contours = {rectangle(0, -5000, 10, 5000)};
    f.glyphs = {base, mark, hidden};
    rebuild_glyph_index(f);
    EXPECT_EQ(info_int(write_ufo_master(f, f.masters[0], true), "openTypeOS2WinAscent"), 850);

    // Beyond the 16-bit OS/2 fields the values are clamped.
    f.glyphs[2].exported = true;
    // Once exported, ±90000 exceeds the 16-bit range, and both win values clamp to 65535.
    f.glyphs[2].layers["m01"].contours = {rectangle(0, -90000, 10, 90000)};
    const OutUfo huge = write_ufo_master(f, f.masters[0], true);
    EXPECT_EQ(info_int(huge, "openTypeOS2WinAscent"), 65535);
    EXPECT_EQ(info_int(huge, "openTypeOS2WinDescent"), 65535);
}

TEST(UfoMasterWriter, GlyphBounds) {
    Font f = default_font();
    Glyph loop = new_glyph("loop", std::nullopt);
    loop.layers["m01"].contours = {rectangle(0, 0, 10, 10)};
    // The glyph uses itself shifted by 5; the self-reference is not drawn, so its bounds stay
    // 0..10.
    loop.layers["m01"].components = {{"loop", {1, 0, 0, 1, 5, 0}}};
    Glyph curve = new_glyph("o", 'o');
    Contour c;
    c.closed = true;
    c.nodes = {node(0, 0, NodeKind::Curve), node(0, 100, NodeKind::Off), node(100, 100, NodeKind::Off),
               node(100, 0, NodeKind::Curve)};
    curve.layers["m01"].contours = {c};
    Glyph user = new_glyph("user", std::nullopt);
    user.layers["m01"].components = {{"o", {2, 0, 0, -1, 10, 0}}, {"missing", {1, 0, 0, 1, 0, 0}}};
    Glyph brushed = new_glyph("stroke", std::nullopt);
    Contour skeleton;
    skeleton.nodes = {node(0, 0, NodeKind::Move), node(100, 0, NodeKind::Line)};
    skeleton.ink = Brush{};
    skeleton.ink->max = 40;
    brushed.layers["m01"].contours = {skeleton};
    brushed.layers["m01"].ink = Brush{};
    brushed.layers["m01"].ink->max = 20;
    f.glyphs = {loop, curve, user, brushed};
    rebuild_glyph_index(f);

    // A glyph that uses itself is drawn once, as the review shows it.
    EXPECT_EQ(glyph_bounds(f, f.glyphs[0].layers["m01"], "m01"), (Rect{0, 0, 10, 10}));
    // For the cubic (0,0),(0,100),(100,100),(100,0) at t=0.5, y = 3·0.25·0.5·100 + 3·0.5·0.25·100
    // = 75. That is the true top, not the control points' 100.
    EXPECT_EQ(glyph_bounds(f, f.glyphs[1].layers["m01"], "m01"), (Rect{0, 0, 100, 75}));  // the curve's extremum
    // "o" scaled by 2 in x, flipped in y and shifted 10 gives x 10..210 and y -75..0; the missing
    // base adds nothing.
    EXPECT_EQ(glyph_bounds(f, f.glyphs[2].layers["m01"], "m01"), (Rect{10, -75, 210, 0}));
    // The brushed skeleton from (0,0) to (100,0) grows by 20 on every side.
    EXPECT_EQ(glyph_bounds(f, f.glyphs[3].layers["m01"], "m01"), (Rect{-20, -20, 120, 20}));
    // A layer with nothing to draw has no bounds.
    EXPECT_EQ(glyph_bounds(f, Layer{}, "m01"), std::nullopt);
}

namespace {

/// Component bases of a written glyph, in order.
std::vector<std::string> written_bases(const OutUfo& ufo, const std::string& glyph) {
    std::vector<std::string> bases;
    for (const UfoComponent& c : ufo.layers.front().glyphs.at(glyph).components) bases.push_back(c.base);
    return bases;
}

}  // namespace

TEST(UfoMasterWriter, ComponentCyclesAreLeftOutAndBoundsComputedOnce) {
    Font f = default_font();
    // Twenty components of itself: followed blindly, 20^8 visits to a depth cap.
    Glyph self = new_glyph("self", std::nullopt);
    self.layers["m01"].contours = {rectangle(0, 0, 10, 10)};
    // Twenty copies of itself must be cut to one entry, not explored 20 deep.
    for (int i = 0; i < 20; ++i) self.layers["m01"].components.push_back({"self", {1, 0, 0, 1, 5.0 * i, 0}});
    // Two glyphs that use each other, sixteen times each, beside a component that is no cycle.
    Glyph a = new_glyph("a", std::nullopt), b = new_glyph("b", std::nullopt);
    a.layers["m01"].contours = {rectangle(0, 0, 10, 10)};
    b.layers["m01"].contours = {rectangle(0, 100, 10, 110)};
    // a and b each use the other 16 times; b also uses "self" shifted down 50, which is no cycle.
    for (int i = 0; i < 16; ++i) {
        a.layers["m01"].components.push_back({"b", {1, 0, 0, 1, 0, 0}});
        b.layers["m01"].components.push_back({"a", {1, 0, 0, 1, 0, 0}});
    }
    b.layers["m01"].components.push_back({"self", {1, 0, 0, 1, 0, -50}});
    // Twelve levels of four components each, shifted 10 units a level: no cycle, all of it drawn.
    std::vector<Glyph> levels;
    // Level k uses level k+1 four times, shifted 10. That is 4^11 paths if expanded, but the
    // bounds reach 11·10 + 10 = 120.
    for (int level = 0; level < 12; ++level) {
        Glyph g = new_glyph("level" + std::to_string(level), std::nullopt);
        g.layers["m01"].contours = {rectangle(0, 0, 10, 10)};
        if (level < 11)
            for (int i = 0; i < 4; ++i)
                g.layers["m01"].components.push_back({"level" + std::to_string(level + 1), {1, 0, 0, 1, 10, 0}});
        levels.push_back(std::move(g));
    }
    f.glyphs = {self, a, b};
    f.glyphs.insert(f.glyphs.end(), levels.begin(), levels.end());
    rebuild_glyph_index(f);

    // Per glyph index, this holds the component bases cut to break cycles and the bounds computed
    // once.
    const MasterComponents links = master_components(f, "m01");
    EXPECT_EQ(links.cut[0], std::vector<std::string>{"self"});
    // Glyphs are walked in font order: a is reached first, so b's link back to a is the one cut.
    EXPECT_TRUE(links.cut[1].empty());  // a comes first: the link back from b is the one left out
    EXPECT_EQ(links.cut[2], std::vector<std::string>{"a"});
    EXPECT_EQ(links.bounds[0], (Rect{0, 0, 10, 10}));
    // Here a's own square 0..10 joins b's square at 100..110 and "self" shifted -50 at -50..-40,
    // giving y -50..110. b gets the same bounds.
    EXPECT_EQ(links.bounds[1], (Rect{0, -50, 10, 110}));
    EXPECT_EQ(links.bounds[2], (Rect{0, -50, 10, 110}));
    EXPECT_EQ(links.bounds[3], (Rect{0, 0, 120, 10}));
    EXPECT_EQ(glyph_bounds(f, f.glyphs[3].layers["m01"], "m01"), (Rect{0, 0, 120, 10}));

    const OutUfo ufo = write_ufo_master(f, f.masters[0], true);
    EXPECT_TRUE(written_bases(ufo, "self").empty());
    EXPECT_EQ(written_bases(ufo, "a"), std::vector<std::string>(16, "b"));
    // b keeps only its "self" component; its 16 links to a are cut.
    EXPECT_EQ(written_bases(ufo, "b"), std::vector<std::string>{"self"});
    EXPECT_EQ(written_bases(ufo, "level10").size(), 4u);

    // Said once for each glyph, however many masters close the cycle.
    Master second = f.masters[0];
    second.id = "m02";
    f.masters.push_back(second);
    // The second master closes the same cycles, yet each glyph is reported once.
    for (Glyph& g : f.glyphs) g.layers["m02"] = g.layers["m01"];
    EXPECT_EQ(component_cycle_report(f),
              (std::vector<std::string>{"glyphe self : composant(s) self omis, ils referment une boucle de composants",
                                        "glyphe b : composant(s) a omis, ils referment une boucle de composants"}));
}

}  // namespace ufo_writer_test
