#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "core/build_test_support.h"
#include "ufo/ufo_import.h"
#include "test_files.h"

namespace ufo_import_test {

using namespace core;
namespace fs = std::filesystem;

namespace {

const fs::path fixtures = fs::path(testfiles::fixture("ufo"));

/// A contour as text: each node's kind (M, L, C, O), coordinates, "*" when
/// smooth; "|" at the end of a closed contour.
std::string nodes_text(const Contour& c) {
    std::string out;
    for (const Node& n : c.nodes) {
        static const char kinds[] = {'M', 'L', 'C', 'O'};
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%c%g,%g%s", out.empty() ? "" : " ", kinds[static_cast<int>(n.kind)], n.x,
                      n.y, n.smooth ? "*" : "");
        out += buf;
    }
    return c.closed ? out + " |" : out;
}

std::vector<std::string> contours_text(const std::vector<Contour>& contours) {
    std::vector<std::string> out;
    for (const Contour& c : contours) out.push_back(nodes_text(c));
    return out;
}

std::vector<std::string> glyph_names(const Font& f) {
    std::vector<std::string> out;
    for (const Glyph& g : f.glyphs) out.push_back(g.name);
    return out;
}

const Layer& layer_of(const Font& f, std::string_view glyph, const std::string& id = "m01") {
    const Glyph* g = find_glyph(f, glyph);
    EXPECT_NE(g, nullptr) << glyph;
    return g->layers.at(id);
}

Font load_fixture(const char* name) {
    auto font = load_ufo(fixtures / name);
    EXPECT_TRUE(font) << font.error();
    return font ? std::move(*font) : default_font();
}

}  // namespace

TEST(UfoImport, FontInfoAndMasterFromFontinfo) {
    const Font f = load_fixture("Basic3.ufo");
    EXPECT_EQ(f.format, "vellumar/1");
    EXPECT_EQ(f.info.family, "Fixture Sans");
    EXPECT_EQ(f.info.designer, "A. Drawer");
    EXPECT_EQ(f.info.copyright, "none & nobody");
    EXPECT_EQ(f.info.vendor_id, "");  // present and empty replaces "NONE"
    EXPECT_EQ(f.info.version_major, 0);  // -3
    EXPECT_EQ(f.info.version_minor, 70000 & 0xFFFF);
    EXPECT_EQ(f.info.upm, 2048);
    EXPECT_EQ(f.features, "languagesystem DFLT dflt;\nfeature liga { sub a b by c; } liga;\n");
    ASSERT_EQ(f.masters.size(), 1u);
    const Master& m = f.masters[0];
    EXPECT_EQ(m.id, "m01");
    EXPECT_EQ(m.name, "Heavy");
    EXPECT_TRUE(m.location.empty());
    // Without vertical metrics the defaults scale with units per em.
    EXPECT_DOUBLE_EQ(m.ascender, 1638.4);
    EXPECT_DOUBLE_EQ(m.descender, -409.6);
    EXPECT_DOUBLE_EQ(m.x_height, 1024);
    EXPECT_DOUBLE_EQ(m.cap_height, 1433.6);
    EXPECT_EQ(m.italic_angle, -12.5);
    EXPECT_EQ(m.line_gap, 90);
    const Kerning kerning = {{"public.kern1.round", {{"b", -30}, {"a", 12.5}}}, {"B", {{"a", 4}}}};
    EXPECT_EQ(m.kerning, kerning);
    EXPECT_TRUE(f.axes.empty() && f.instances.empty() && f.rules.empty());
}

TEST(UfoImport, EmptyFontinfoGivesTheDefaults) {
    const Font f = load_fixture("Empty3.ufo");
    EXPECT_EQ(f.info, default_info());
    Master expected = default_master();
    EXPECT_EQ(f.masters, std::vector<Master>{expected});
    EXPECT_EQ(glyph_names(f), std::vector<std::string>{"space"});
    EXPECT_EQ(layer_of(f, "space").width, 250);
}

TEST(UfoImport, UnitsPerEmIsClampedButMetricDefaultsUseItAsWritten) {
    struct Case {
        const char* value;
        std::uint16_t upm;
        double ascender;
    };
    const Case cases[] = {{"<real>1000.7</real>", 1000, 0.8 * 1000.7}, {"<integer>70000</integer>", 65535, 56000}};
    for (const Case& c : cases) {
        UfoSource ufo;
        ufo.fontinfo.keys = {"unitsPerEm"};
        std::string text = std::string("<plist>") + c.value + "</plist>";
        ufo.fontinfo.items = {parse_xml_plist_in_place(text).value()};
        Font f = default_font();
        info_from_fontinfo(f, ufo);
        EXPECT_EQ(f.info.upm, c.upm) << c.value;
        EXPECT_DOUBLE_EQ(master_from_fontinfo(ufo, "m01").ascender, c.ascender) << c.value;
    }
}

TEST(UfoImport, GlyphOrderSkipListAndGroups) {
    const Font f = load_fixture("Basic3.ufo");
    // public.glyphOrder b, zz, a, 7, b: zz has no glyph, the second b is the
    // first one again; B and c follow in byte order, capitals first.
    EXPECT_EQ(glyph_names(f), (std::vector<std::string>{"b", "a", "B", "c"}));
    for (const Glyph& g : f.glyphs) EXPECT_EQ(g.exported, g.name != "c") << g.name;
    EXPECT_EQ(find_glyph(f, "a")->unicodes, (std::vector<std::uint32_t>{0x61, 0xAA}));
    EXPECT_EQ(find_glyph(f, "a")->note, "first line\nsecond line");
    EXPECT_EQ(find_glyph(f, "ghost"), nullptr);  // only in public.background
    const std::map<std::string, std::vector<std::string>> groups = {
        {"letters", {"a", "b"}}, {"public.kern1.round", {"c", "a"}}};
    EXPECT_EQ(f.groups, groups);
    // The index built while appending is the one a rebuild gives.
    Font rebuilt = f;
    rebuild_glyph_index(rebuilt);
    EXPECT_EQ(f.glyph_index, rebuilt.glyph_index);
}

TEST(UfoImport, ContoursComponentsAnchorsAndBackground) {
    const Font f = load_fixture("Basic3.ufo");
    const Layer& a = layer_of(f, "a");
    EXPECT_EQ(a.width, 500);
    // offcurve, offcurve, curve, line: rotated to start at the curve point.
    EXPECT_EQ(contours_text(a.contours), std::vector<std::string>{"C200,300* L100,0 O100,200 O150,250 |"});
    ASSERT_EQ(a.components.size(), 1u);
    EXPECT_EQ(a.components[0].base, "B");
    EXPECT_EQ(a.components[0].xform, (Xform{0.5, 0.1, 0.2, 0.6, 10, 20}));
    ASSERT_EQ(a.anchors.size(), 1u);  // the anchor without a name is left out
    EXPECT_EQ(a.anchors[0], (Anchor{"bottom", 250, 0}));
    EXPECT_TRUE(a.guides.empty());
    EXPECT_EQ(contours_text(a.background), std::vector<std::string>{"L0,0 L10,0 L10,10 |"});

    const Layer& b = layer_of(f, "b");
    // "move" first: open, in order; "line" first: closed; the empty contour is dropped.
    EXPECT_EQ(contours_text(b.contours), (std::vector<std::string>{"M0,0 L0,700", "L50,0 L450,0 L450,500 |"}));
    EXPECT_TRUE(b.background.empty());  // public.background has no b

    const Layer& big_b = layer_of(f, "B");
    EXPECT_EQ(big_b.components, (std::vector<Component>{{"c", {1, 0, 0, 1, 5, 0}}}));
}

TEST(UfoImport, QuadraticContoursAreRaisedToCubic) {
    const Font f = load_fixture("Basic3.ufo");
    const Layer& c = layer_of(f, "c");
    EXPECT_EQ(contours_text(c.contours),
              (std::vector<std::string>{
                  // line, line, offcurve, qcurve: the quadratic's control point at two thirds;
                  // smooth flags come from the geometry, not from the file.
                  "L0,0 L100,0* O166.667,0 O200,33.3333 C200,100 |",
                  // Off-curve points only: a quadratic loop through the midpoints.
                  "C0,50* O0,16.6667 O16.6667,0 C50,0* O83.3333,0 O100,16.6667 C100,50* O100,83.3333 "
                  "O83.3333,100 C50,100* O16.6667,100 O0,83.3333 |"}));
}

TEST(UfoImport, MetricKeysPreferOursAndNeedText) {
    const Font f = load_fixture("Basic3.ufo");
    const Layer& a = layer_of(f, "a");
    EXPECT_EQ(a.lsb_key, std::nullopt);  // our key holds an empty text: it hides the Glyphs key
    EXPECT_EQ(a.rsb_key, "o");           // ours absent: the Glyphs key
    EXPECT_EQ(a.width_key, std::nullopt);  // ours holds a number: it hides the Glyphs key
    const Layer& b = layer_of(f, "b");
    EXPECT_EQ(b.rsb_key, "=|a");
    EXPECT_EQ(b.lsb_key, std::nullopt);
}

TEST(UfoImport, OlderFormats) {
    const Font two = load_fixture("Legacy2.ufo");
    const Layer& o = layer_of(two, "O");
    EXPECT_EQ(o.anchors, (std::vector<Anchor>{{"bottom", 350, -10}}));
    EXPECT_EQ(contours_text(o.contours), (std::vector<std::string>{"L0,0 L700,0 L700,700 |", "M10,10"}));
    EXPECT_EQ(two.masters[0].kerning.at("public.kern1.O").at("public.kern2.O"), -20);
    EXPECT_EQ(two.masters[0].ascender, 750);
    EXPECT_EQ(two.masters[0].line_gap, 90);  // UFO 3 wants a whole number: 90.5 rounds to even
    EXPECT_EQ(two.groups.count("public.kern2.O"), 1u);

    const Font one = load_fixture("Legacy1.ufo");
    EXPECT_EQ(one.info.family, "Old Face");
    EXPECT_EQ(one.info.designer, "A. Person");
    EXPECT_EQ(one.info.description, "An old face.");
    EXPECT_EQ(one.info.vendor_id, "OLDF");
    EXPECT_EQ(one.masters[0].name, "Book");
}

TEST(UfoImport, ReadingIntoAFontThatHoldsGlyphs) {
    auto ufo = read_ufo(fixtures / "Basic3.ufo");
    ASSERT_TRUE(ufo) << ufo.error();
    Font f = default_font();
    Glyph kept = new_glyph("a", 0x1234);
    kept.note = "kept";
    f.glyphs = {new_glyph("first", std::nullopt), kept};
    f.groups["letters"] = {"x"};
    read_ufo_master(f, *ufo, "m07");
    EXPECT_EQ(glyph_names(f), (std::vector<std::string>{"first", "a", "b", "B", "c"}));
    const Glyph& a = *find_glyph(f, "a");
    EXPECT_EQ(a.unicodes, std::vector<std::uint32_t>{0x1234});  // an existing glyph's fields stay
    EXPECT_EQ(a.note, "kept");
    EXPECT_EQ(a.layers.count("m07"), 1u);
    EXPECT_EQ(f.groups.at("letters"), std::vector<std::string>{"x"});  // a group already held keeps its members
    Font rebuilt = f;
    rebuild_glyph_index(rebuilt);
    EXPECT_EQ(f.glyph_index, rebuilt.glyph_index);
}

namespace {

/// The font a UFO gives when it is first read whole, as a designspace reads its masters;
/// the reader's failure otherwise.
Result<Font> font_from_whole_source(const fs::path& path) {
    auto ufo = read_ufo(path);
    if (!ufo) return ufo.failure();
    Font font = default_font();
    font.masters = {master_from_fontinfo(*ufo, "m01")};
    info_from_fontinfo(font, *ufo);
    font.features_folder = feature_include_folder(path);
    font.features_file = feature_file_path(path);
    read_ufo_master(font, *ufo, "m01");
    add_missing_layers(font);
    return font;
}

void expect_same_as_whole_source(const fs::path& path, const std::string& what) {
    const Result<Font> loaded = load_ufo(path);
    const Result<Font> whole = font_from_whole_source(path);
    ASSERT_EQ(bool(loaded), bool(whole)) << what << ": " << (loaded ? whole.error() : loaded.error());
    if (!whole) {
        EXPECT_EQ(loaded.error(), whole.error()) << what;
        return;
    }
    EXPECT_FALSE(loaded->glyphs.empty()) << what;
    EXPECT_TRUE(*loaded == *whole) << what;
    EXPECT_EQ(loaded->glyph_index, whole->glyph_index) << what;
}

}  // namespace

TEST(UfoImport, EveryFixtureReadsAsFromTheWholeSource) {
    // Each glyph file becomes the font's records as soon as it is parsed: the font must be
    // the one that the whole parsed source gives, glyph order, backgrounds and all.
    std::size_t seen = 0;
    for (const char* folder : {"ufo", "mutatorsans", "designer"})
        for (const auto& entry : fs::recursive_directory_iterator(testfiles::fixture(folder)))
            if (entry.is_directory() && entry.path().extension() == ".ufo" && entry.path().stem() != "Empty3") {
                expect_same_as_whole_source(entry.path(), entry.path().string());
                ++seen;
            }
    EXPECT_GE(seen, 20u);
}

TEST(UfoImport, EachLayerFailsOrFeedsTheFontAsTheWholeSourceDoes) {
    // Basic3 holds the default layer, the background and a layer the font takes nothing
    // from: a fault in any of them fails the read with the same text.
    const auto write = [](const fs::path& file, const char* text) { std::ofstream(file) << text; };
    const char* broken_glif = "<glyph name=\"x\" format=\"2\"><advance width=\"oops\"/></glyph>";
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        bool fails;
    };
    const Case cases[] = {
        {"as it is", [](const fs::path&) {}, false},
        {"a fault in the default layer", [&](const fs::path& u) { write(u / "glyphs" / "b.glif", broken_glif); }, true},
        {"a fault in a layer not taken",
         [&](const fs::path& u) { write(u / "glyphs.support" / "nothere.glif", broken_glif); }, true},
        {"a fault in the background",
         [&](const fs::path& u) { write(u / "glyphs.public.background" / "ghost.glif", broken_glif); }, true},
        {"a missing file in a layer not taken",
         [](const fs::path& u) { fs::remove(u / "glyphs.support" / "a.glif"); }, true},
        {"the default layer named as the background",
         [&](const fs::path& u) {
             write(u / "layercontents.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
                   "<array><string>public.background</string><string>glyphs</string></array>"
                   "<array><string>support</string><string>glyphs.support</string></array>"
                   "<array><string>old background</string><string>glyphs.public.background</string></array>"
                   "</array></plist>\n");
         },
         false},
    };
    for (const Case& c : cases) {
        core::testing::TempFolder folder;
        const fs::path ufo = folder.path / "Basic3.ufo";
        fs::copy(fixtures / "Basic3.ufo", ufo, fs::copy_options::recursive);
        c.change(ufo);
        EXPECT_EQ(!load_ufo(ufo), c.fails) << c.what;
        expect_same_as_whole_source(ufo, c.what);
    }
}

TEST(UfoImport, FailuresAreTheReadersTexts) {
    EXPECT_EQ(load_ufo(fixtures / "NoSuch.ufo").error(), "cannot access UFO package");
    EXPECT_EQ(load_ufo(fixtures / "Map.designspace").error(), "only UFO (directory) packages are supported");
}

}  // namespace ufo_import_test
