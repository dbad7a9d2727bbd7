/*
 * Tests for reading UFO font packages: the XML property-list parser, the GLIF glyph parser, the
 * quadratic contour-to-path conversion and the whole-package reader `read_ufo`. Parser tests feed
 * strings built by small helpers straight into the in-place parse functions. Reader tests write a
 * package into a per-test scratch folder, starting from a minimal valid UFO 3 and replacing or
 * removing some of its files. Fault tests match the returned error text either exactly, by prefix
 * or by substring. The legacy tests read fixture packages and check the upgraded font info, lib,
 * groups and kerning.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "ufo/glif.h"
#include "ufo/ufo_reader.h"
#include "ufo/xml_plist.h"
#include "test_files.h"

namespace ufo_reader_test {

using namespace core;
namespace fs = std::filesystem;

namespace {

// Root folder of the checked-in UFO fixtures, such as Legacy1.ufo and Legacy2.ufo.
const fs::path fixtures = fs::path(testfiles::fixture("ufo"));

// Wraps a body in the XML declaration and a <plist> root, so each case states only the value it
// tests.
std::string plist(std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + std::string(body) + "\n</plist>\n";
}

// Builds `depth` nested empty arrays, e.g. depth 2 gives "<array><array></array></array>", to
// reach the parser's nesting limit without a huge literal.
std::string nested_arrays(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<array>";
    for (int i = 0; i < depth; ++i) s += "</array>";
    return s;
}

// Takes the text by value because the in-place parsers work on a mutable buffer; the copy lets
// callers pass literals and temporaries.
Result<XmlPlist> parse_plist(std::string text) { return parse_xml_plist_in_place(text); }
Result<UfoGlyph> parse_glif(std::string text) { return parse_glif_in_place(text); }

// Builds a glyph named "a" with the given outline; the format attribute defaults to "2" and is
// overridden only to test a refused format.
std::string glif(std::string_view outline, std::string_view format = "2") {
    return "<?xml version=\"1.0\"?>\n<glyph name=\"a\" format=\"" + std::string(format) + "\">\n<outline>" +
           std::string(outline) + "</outline>\n</glyph>\n";
}

/// A scratch folder removed with everything in it at the end of the test.
class ScratchDir {
public:
    // Each instance gets a fresh folder under the system temp directory, named from the process
    // id, the running test's name and a counter.
    ScratchDir() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The counter keeps two scratch folders in one test apart, as in
        // SymbolicLinksMayNotLeadOutOfTheFolder, which uses both `dir` and `other`.
        m_path = fs::temp_directory_path() /
                 ("vellumar-ufo-" + std::to_string(::getpid()) + "-" + test->name() + "-" + std::to_string(s_count++));
        // Clears anything already at the path so a case never sees files left there by an earlier
        // run.
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    // Removes the whole tree, including files that cases write beside the package through "../"
    // names.
    ~ScratchDir() { fs::remove_all(m_path); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
    // Shared by all instances and only ever incremented, so no two folders in one process get the
    // same name.
    static inline int s_count = 0;
};

// Creates missing parent folders first, so callers may pass nested names like "glyphs/sub/a.glif".
void write_file(const fs::path& p, std::string_view text) {
    fs::create_directories(p.parent_path());
    // Binary mode writes the bytes unchanged, which the invalid UTF-8 features case relies on; the
    // temporary stream is closed at the end of the statement.
    std::ofstream(p, std::ios::binary) << text;
}

/// The files of a small valid UFO 3; a case replaces (or, with none, removes) some.
std::map<std::string, std::optional<std::string>> minimal_ufo() {
    // Keys are paths relative to the package root; the single glyph has one line point so that it
    // parses as a valid glyph.
    return {
        {"metainfo.plist", plist("<dict><key>formatVersion</key><integer>3</integer></dict>")},
        {"layercontents.plist", plist("<array><array><string>public.default</string><string>glyphs</string></array></array>")},
        {"glyphs/contents.plist", plist("<dict><key>a</key><string>a.glif</string></dict>")},
        {"glyphs/a.glif", glif("<contour><point x=\"0\" y=\"0\" type=\"line\"/></contour>")},
    };
}

// Merges the overrides into the minimal package and writes each file that has text; an override of
// std::nullopt leaves that file out entirely.
void write_ufo(const fs::path& root, const std::map<std::string, std::optional<std::string>>& overrides) {
    auto files = minimal_ufo();
    // Replaces a minimal file of the same name or adds a new one; a name like
    // "../outside/contents.plist" lands beside the package, not in it.
    for (const auto& [name, text] : overrides) files[name] = text;
    fs::create_directories(root);
    // Only the files left with text are written, so "removing" a file just means never creating
    // it.
    for (const auto& [name, text] : files)
        if (text) write_file(root / name, *text);
}

}  // namespace

TEST(XmlPlist, ReadsEveryKindInFileOrder) {
    // One dictionary holding every value kind, with "s" given twice, so both key order and the
    // rule for a repeated key are checked.
    auto v = parse_plist(plist(R"(<dict>
  <key>s</key><string>a &amp; b</string>
  <key>blank</key><string>  </string>
  <key>empty</key><string/>
  <key>i</key><integer> -42 </integer>
  <key>hex</key><integer>0x1F</integer>
  <key>r</key><real>2.5e1</real>
  <key>t</key><true/>
  <key>f</key><false/>
  <key>d</key><date>2020-01-01T00:00:00Z</date>
  <key>raw</key><data>AAEC</data>
  <key>list</key><array><integer>1</integer><array/><dict/></array>
  <key>s</key><string>second</string>
</dict>)"));
    // Streaming the error makes a failed parse print its message instead of only failing.
    ASSERT_TRUE(v) << v.error();
    ASSERT_TRUE(v->is_dict());
    // The repeated key "s" keeps the position of its first appearance in `keys`, even though its
    // value comes from the second.
    EXPECT_EQ(v->keys.front(), "s");
    EXPECT_EQ(v->find("s")->text, "second");  // a repeated key keeps its last value
    // String text is kept exactly, whitespace included, while the integer " -42 " shows that
    // surrounding whitespace is accepted in numbers.
    EXPECT_EQ(v->find("blank")->text, "  ");
    EXPECT_EQ(v->find("empty")->text, "");
    EXPECT_EQ(v->find("i")->integer, -42);
    // Hexadecimal integers are accepted: 0x1F is 1*16 + 15 = 31.
    EXPECT_EQ(v->find("hex")->integer, 31);
    // number() gives the value of a <real> as a double, here 2.5e1 = 25.0.
    EXPECT_EQ(v->find("r")->number(), 25.0);
    EXPECT_TRUE(v->find("t")->boolean);
    EXPECT_FALSE(v->find("f")->boolean);
    EXPECT_EQ(v->find("d")->kind, XmlPlist::Kind::Date);
    // The contents of a <data> element are kept as the text written in the file.
    EXPECT_EQ(v->find("raw")->text, "AAEC");
    const XmlPlist* list = v->find("list");
    ASSERT_EQ(list->items.size(), 3u);
    EXPECT_TRUE(list->items[1].is_array());
    EXPECT_TRUE(list->items[2].is_dict());
    // find returns nullptr for an absent key rather than failing.
    EXPECT_EQ(v->find("nothing"), nullptr);
}

// Each malformed plist must fail, and its error must contain the listed phrase; a substring match
// lets the message carry extra context such as position.
TEST(XmlPlist, FaultsAreDescribed) {
    struct Case {
        std::string text;
        const char* fault;
    };
    // Covers truncated input, a key with no value both at the end and before another key, a
    // non-key in key position, overflow (twenty nines exceed the 64-bit signed range), a
    // non-numeric real, an unknown element, an empty body and nesting deeper than the parser
    // allows.
    const Case cases[] = {
        {"<plist><dict><key>a</key>", "at offset"},
        {plist("<dict><key>a</key></dict>"), "dictionary key without a value"},
        {plist("<dict><key>a</key><key>b</key><string/></dict>"), "dictionary key without a value"},
        {plist("<dict><string>a</string></dict>"), "expected <key>"},
        {plist("<integer>12x</integer>"), "invalid integer"},
        {plist("<integer>99999999999999999999</integer>"), "invalid integer"},
        {plist("<real>one</real>"), "invalid real"},
        {plist("<set/>"), "unknown property-list element"},
        {plist(""), "empty property list"},
        {plist(nested_arrays(300)), "nested too deeply"},
    };
    // ASSERT stops at the first case that parses successfully, so its text is printed and error()
    // is never called on a success.
    for (const Case& c : cases) {
        auto v = parse_plist(c.text);
        ASSERT_FALSE(v) << c.text;
        EXPECT_NE(v.error().find(c.fault), std::string::npos) << v.error();
    }
}

// Each malformed glyph must fail with a message naming what was wrong; matched as a substring like
// the plist faults.
TEST(Glif, FaultsNameTheirCause) {
    struct Case {
        std::string text;
        const char* fault;
    };
    // The "move" case shows that a move point is refused anywhere but first in a contour, and the
    // 110000 case that code points above U+10FFFF are refused.
    const Case cases[] = {
        {glif("<contour><point x=\"0\" y=\"0\" type=\"cubic\"/></contour>"), "unknown point type 'cubic'"},
        {glif("<contour><point x=\"0\" type=\"line\"/></contour>"), "point without valid x and y"},
        {glif("<contour><point x=\"0\" y=\"1e\" type=\"line\"/></contour>"), "point without valid x and y"},
        {glif("<contour><point x=\"0\" y=\"0\" type=\"line\"/><point x=\"0\" y=\"0\" type=\"move\"/></contour>"),
         "may only start a contour"},
        {glif("<component xOffset=\"3\"/>"), "component without a base"},
        {glif("<component base=\"b\" xScale=\"big\"/>"), "invalid xScale"},
        {glif("", "3"), "unsupported GLIF format '3'"},
        {"<glyph name=\"a\" format=\"2\"><unicode hex=\"12G\"/></glyph>", "invalid code point '12G'"},
        {"<glyph name=\"a\" format=\"2\"><unicode hex=\"110000\"/></glyph>", "invalid code point"},
        {"<glyph name=\"a\" format=\"2\"><advance width=\"wide\"/></glyph>", "invalid advance"},
        {"<glyph name=\"a\" format=\"2\"><anchor name=\"top\" x=\"1\"/></glyph>", "anchor without valid x and y"},
        {"<glyph name=\"a\" format=\"2\"><outline>", "at offset"},
        {"<glif/>", "the root element is not <glyph>"},
        {"<glyph name=\"a\" format=\"2\"><lib><array/></lib></glyph>", "not a dictionary"},
    };
    for (const Case& c : cases) {
        auto g = parse_glif(c.text);
        ASSERT_FALSE(g) << c.text;
        EXPECT_NE(g.error().find(c.fault), std::string::npos) << g.error();
    }
}

// One glyph using every element the reader keeps, checked field by field.
TEST(Glif, ReadsGlyphFields) {
    auto g = parse_glif(R"(<glyph name="a" format="2">
  <advance width="512.5" height="1000"/>
  <unicode hex="0061"/><unicode hex="0x41"/><unicode hex="61"/>
  <note>  one
      two  </note>
  <anchor name="top" x="1" y="2"/>
  <outline>
    <contour><point x="1" y="2" type="move"/><point x="3" y="4" type="curve" smooth="yes"/></contour>
    <component base="b" xScale="2" yOffset="-5"/>
  </outline>
  <lib><dict><key>k</key><string>v</string></dict></lib>
</glyph>)");
    ASSERT_TRUE(g) << g.error();
    EXPECT_EQ(g->width, 512.5);
    // "0061" and "61" are the same code point, so it appears once, and the "0x" prefix in "0x41"
    // is accepted; order of first appearance is kept.
    EXPECT_EQ(g->unicodes, (std::vector<std::uint32_t>{0x61, 0x41}));
    // The note loses its leading and trailing whitespace and the indentation of its second line,
    // giving "one\ntwo".
    EXPECT_EQ(g->note, "one\ntwo");
    ASSERT_EQ(g->contours.size(), 1u);
    // A contour that starts with a "move" point is open.
    EXPECT_FALSE(g->contours[0].closed());
    // smooth="yes" sets the point's smooth flag to true.
    EXPECT_EQ(g->contours[0].points[1], (UfoPoint{3, 4, UfoPointType::Curve, true}));
    ASSERT_EQ(g->components.size(), 1u);
    // Unspecified transform entries keep their identity values, so xScale=2 and yOffset=-5 give
    // {2, 0, 0, 1, 0, -5}.
    EXPECT_EQ(g->components[0].xform, (std::array<double, 6>{2, 0, 0, 1, 0, -5}));
    EXPECT_EQ(g->lib.find("k")->text, "v");
}

// Each case gives a contour's points and the path expected from ufo_contour_to_path, or
// std::nullopt when the contour must be refused.
TEST(Glif, QuadraticContoursBecomePaths) {
    // Builds a point that is never smooth; the smooth flag plays no part in these paths.
    const auto pt = [](double x, double y, UfoPointType t) { return UfoPoint{x, y, t, false}; };
    const auto off = UfoPointType::OffCurve;
    const auto q = UfoPointType::QCurve;
    const auto line = UfoPointType::Line;
    using E = PathElement;
    // Helpers that build path elements; unused point slots are left default-constructed, so
    // expected elements compare equal to the converter's.
    const auto move = [](double x, double y) { return E{PathVerb::Move, {Point{x, y}, {}, {}}}; };
    const auto to = [](double x, double y) { return E{PathVerb::Line, {Point{x, y}, {}, {}}}; };
    const auto quad = [](double cx, double cy, double x, double y) {
        return E{PathVerb::Quad, {Point{cx, cy}, Point{x, y}, {}}};
    };
    // Close carries no points.
    const E close{PathVerb::Close, {}};
    struct Case {
        const char* what;
        std::vector<UfoPoint> points;
        std::optional<std::vector<PathElement>> path;
    };
    // In the first case the implied points are midpoints, e.g. (0,100) and (0,0) give the start
    // (0,50). In the second, (10,0) and (20,10) imply (15,5) between their two quads. Contours not
    // starting with "move" end with a line or curve back to the start and then Close.
    const Case cases[] = {
        {"off-curve points only: on-curve points implied halfway",
         {pt(0, 0, off), pt(100, 0, off), pt(100, 100, off), pt(0, 100, off)},
         {{move(0, 50), quad(0, 0, 50, 0), quad(100, 0, 100, 50), quad(100, 100, 50, 100), quad(0, 100, 0, 50), close}}},
        {"two off-curve points before a qcurve imply one point",
         {pt(0, 0, line), pt(10, 0, off), pt(20, 10, off), pt(20, 20, q)},
         {{move(0, 0), quad(10, 0, 15, 5), quad(20, 10, 20, 20), to(0, 0), close}}},
        {"the closing segment is drawn through the off-curve points after the last on-curve point",
         {pt(0, 0, q), pt(10, 0, line), pt(10, 10, off)},
         {{move(0, 0), to(10, 0), quad(10, 10, 0, 0), close}}},
        {"open contour: trailing off-curve points draw nothing",
         {pt(0, 0, UfoPointType::Move), pt(5, 5, off), pt(10, 0, q), pt(20, 20, off)},
         {{move(0, 0), quad(5, 5, 10, 0)}}},
        {"a line after off-curve points", {pt(0, 0, q), pt(5, 5, off), pt(10, 0, line)}, std::nullopt},
        {"three off-curve points before a curve",
         {pt(0, 0, q), pt(1, 1, off), pt(2, 2, off), pt(3, 3, off), pt(4, 0, UfoPointType::Curve)}, std::nullopt},
        {"a single off-curve point", {pt(0, 0, off)}, std::nullopt},
    };
    // UfoContour is built directly from the points, so the cases need no GLIF text.
    for (const Case& c : cases) {
        auto path = ufo_contour_to_path(UfoContour{c.points});
        // Compared first so that a wrongly accepted or refused contour is reported with its
        // description before any element comparison.
        ASSERT_EQ(path.has_value(), c.path.has_value()) << c.what;
        if (path) {
            EXPECT_EQ(path->elements, *c.path) << c.what;
        }
    }
}

// Each case changes the minimal package in one way, and read_ufo must fail with the given text.
TEST(UfoReader, EachFaultHasItsText) {
    // Wraps layer entries in the outer array of layercontents.plist.
    const auto layer_list = [](std::string_view entries) { return plist("<array>" + std::string(entries) + "</array>"); };
    const std::string default_layer = "<array><string>public.default</string><string>glyphs</string></array>";
    struct Case {
        const char* what;
        std::map<std::string, std::optional<std::string>> files;
        std::string text;  ///< the whole text, or its beginning when it ends in "…"
    };
    // The prefix of every fault inside the default layer; what follows the quote (folder, glyph
    // and cause) is not compared here.
    const std::string layer_fault = "failed to load layer 'public.default' from '";
    // Layer and glyph file names are tested for escaping the package by "..", by absolute paths
    // and by subfolders; the UFO 1 and 2 cases set an old format version to reach the upgrade
    // code.
    const Case cases[] = {
        {"no metainfo", {{"metainfo.plist", std::nullopt}}, "cannot find the metainfo.plist file"},
        {"malformed metainfo", {{"metainfo.plist", "<plist><dict>"}}, "failed to parse metainfo.plist file: …"},
        {"future format", {{"metainfo.plist", plist("<dict><key>formatVersion</key><integer>4</integer></dict>")}},
         "failed to parse metainfo.plist file: unsupported UFO format version 4"},
        {"malformed fontinfo", {{"fontinfo.plist", "<plist><dict><key>a</key></plist>"}},
         "failed to parse fontinfo.plist file: …"},
        {"fontinfo of the wrong type",
         {{"fontinfo.plist", plist("<dict><key>unitsPerEm</key><string>1000</string></dict>")}},
         "failed to load font info data: unitsPerEm is not a number"},
        {"negative units per em", {{"fontinfo.plist", plist("<dict><key>unitsPerEm</key><integer>-1</integer></dict>")}},
         "failed to load font info data: unitsPerEm is negative"},
        {"lib not a dictionary", {{"lib.plist", plist("<array/>")}},
         "the lib.plist file must contain a dictionary (<dict>...</dict>)"},
        {"groups not a dictionary", {{"groups.plist", plist("<array/>")}}, "failed to load (kerning) groups: …"},
        {"glyph in two kerning groups of one side",
         {{"groups.plist", plist("<dict><key>public.kern1.x</key><array><string>a</string></array>"
                                 "<key>public.kern1.y</key><array><string>a</string></array></dict>")}},
         "failed to load (kerning) groups: glyph 'a' is in kerning groups 'public.kern1.x' and 'public.kern1.y'"},
        {"kerning value not a number",
         {{"kerning.plist", plist("<dict><key>a</key><dict><key>b</key><string>-5</string></dict></dict>")}},
         "failed to parse kerning.plist file: …"},
        {"no layercontents", {{"layercontents.plist", std::nullopt}}, "cannot find the layercontents.plist file"},
        {"no default layer",
         {{"layercontents.plist", layer_list("<array><string>other</string><string>glyphs.other</string></array>")},
          {"glyphs.other/contents.plist", plist("<dict/>")}},
         "missing the default layer ('glyphs' subdirectory)"},
        {"layer name used twice", {{"layercontents.plist", layer_list(default_layer + default_layer)}},
         "failed to parse layercontents.plist file: …"},
        {"layer folder outside the UFO",
         {{"layercontents.plist",
           layer_list(default_layer + "<array><string>up</string><string>../outside</string></array>")},
          {"../outside/contents.plist", plist("<dict/>")}},
         "failed to load layer 'up' from '…"},
        {"absolute layer folder",
         {{"layercontents.plist", layer_list(default_layer + "<array><string>abs</string><string>/tmp</string></array>")}},
         "failed to load layer 'abs' from '…"},
        {"layer folder missing",
         {{"layercontents.plist",
           layer_list(default_layer + "<array><string>gone</string><string>glyphs.gone</string></array>")}},
         "failed to load layer 'gone' from '…"},
        {"no contents.plist", {{"glyphs/contents.plist", std::nullopt}}, layer_fault + "…"},
        {"glyph file above the layer",
         {{"glyphs/contents.plist", plist("<dict><key>a</key><string>../outside.glif</string></dict>")},
          {"outside.glif", glif("")}},
         layer_fault + "…"},
        {"glyph file by absolute path",
         {{"glyphs/contents.plist", plist("<dict><key>a</key><string>/etc/hostname</string></dict>")}},
         layer_fault + "…"},
        {"glyph file in a subfolder",
         {{"glyphs/contents.plist", plist("<dict><key>a</key><string>sub/a.glif</string></dict>")},
          {"glyphs/sub/a.glif", glif("")}},
         layer_fault + "…"},
        {"glyph file missing", {{"glyphs/a.glif", std::nullopt}}, layer_fault + "…"},
        {"bad point type", {{"glyphs/a.glif", glif("<contour><point x=\"0\" y=\"0\" type=\"cubic\"/></contour>")}},
         layer_fault + "…"},
        {"malformed glyph", {{"glyphs/a.glif", "<glyph format=\"2\"><outline>"}}, layer_fault + "…"},
        {"features not UTF-8", {{"features.fea", "feature \xff;"}}, "failed to read features.fea file: not valid UTF-8"},
        {"features is a folder", {{"features.fea/x", "x"}}, "failed to read features.fea file: …"},
        {"data is a file", {{"data", "x"}}, "failed to load data store"},
        {"images holds a folder", {{"images/sub/x.png", "x"}}, "failed to load images store"},
        {"images is a file", {{"images", "x"}}, "failed to load images store"},
        {"UFO 1 hint data not a dictionary",
         {{"metainfo.plist", plist("<dict><key>formatVersion</key><integer>1</integer></dict>")},
          {"layercontents.plist", std::nullopt},
          {"lib.plist", plist("<dict><key>org.robofab.postScriptHintData</key><array/></dict>")}},
         "failed to upgrade old lib.plist to current fontinfo.plist data: …"},
        {"UFO 1 hint zones not numbers",
         {{"metainfo.plist", plist("<dict><key>formatVersion</key><integer>1</integer></dict>")},
          {"lib.plist", plist("<dict><key>org.robofab.postScriptHintData</key><dict><key>blueValues</key>"
                              "<array><string>x</string></array></dict></dict>")}},
         "failed to upgrade old lib.plist to current fontinfo.plist data: blueValues is not a list of numbers"},
        {"UFO 2 groups that overlap once converted",
         {{"metainfo.plist", plist("<dict><key>formatVersion</key><integer>2</integer></dict>")},
          {"groups.plist", plist("<dict><key>x</key><array><string>a</string></array>"
                                 "<key>y</key><array><string>a</string></array></dict>")},
          {"kerning.plist", plist("<dict><key>x</key><dict><key>a</key><integer>1</integer></dict>"
                                  "<key>y</key><dict><key>a</key><integer>2</integer></dict></dict>")}},
         "failed to upconvert groups to the latest supported format: …"},
    };
    // A fresh scratch folder per case keeps files written by one case from affecting the next.
    for (const Case& c : cases) {
        ScratchDir dir;
        // Nesting the package under "in" keeps names like "../outside" inside the scratch folder,
        // so they are removed with it.
        const fs::path root = dir.path() / "in" / "F.ufo";
        write_ufo(root, c.files);
        auto ufo = read_ufo(root);
        ASSERT_FALSE(ufo) << c.what;
        // A trailing "…" marks a prefix match, used where the rest of the message carries paths or
        // parser detail.
        if (c.text.ends_with("…")) {
            // "…" is several bytes in UTF-8, so its byte length is taken from a string rather than
            // assumed to be one.
            const std::string head = c.text.substr(0, c.text.size() - std::string("…").size());
            EXPECT_TRUE(ufo.error().starts_with(head)) << c.what << ": " << ufo.error();
        } else {
            EXPECT_EQ(ufo.error(), c.text) << c.what;
        }
    }
}

// Checks the full wording of a glyph fault: layer name, layer folder, glyph name, file name and
// the parser's cause.
TEST(UfoReader, GlyphFaultTextNamesLayerGlyphAndCause) {
    ScratchDir dir;
    const fs::path root = dir.path() / "F.ufo";
    write_ufo(root, {{"glyphs/a.glif", glif("<contour><point x=\"0\" y=\"0\" type=\"cubic\"/></contour>")}});
    auto ufo = read_ufo(root);
    ASSERT_FALSE(ufo);
    // The text from " (<" on is cut off before comparing, so only the part up to the cause is
    // checked.
    EXPECT_EQ(ufo.error().substr(0, ufo.error().find(" (<")),
              "failed to load layer 'public.default' from '" + (root / "glyphs").string() +
                  "': glyph 'a' (a.glif): unknown point type 'cubic'");
}

// A layer of many glyphs is read on several threads: the glyphs come out as one
// thread reads them, and of several faults the one first in contents.plist is told,
// whether it is a file that does not read or a name that is refused.
TEST(UfoReader, ManyGlyphsReadAsInListOrder) {
    // 1500 glyphs, so that the layer is read on several threads.
    ScratchDir dir;
    const fs::path root = dir.path() / "F.ufo";
    constexpr int count = 1500;
    auto name = [](int g) { return "g" + std::to_string(g); };
    // Builds the default layer's files; bad_file makes that glyph's file unparsable, and bad_name
    // lists that glyph as "../gN.glif" while the file itself stays at glyphs/gN.glif. Passing -1
    // for either means no such fault.
    auto layer_files = [&](int bad_file, int bad_name) {
        std::map<std::string, std::optional<std::string>> files;
        std::string contents = "<dict>";
        for (int g = 0; g < count; ++g) {
            // Entries are written in glyph-number order, which makes "first in contents.plist" the
            // lowest glyph number.
            const std::string file = g == bad_name ? "../" + name(g) + ".glif" : name(g) + ".glif";
            contents += "<key>" + name(g) + "</key><string>" + file + "</string>";
            const std::string x = std::to_string(g);
            // Each good glyph stores its own number as the x of both points, so reading a glyph
            // proves it came from its own file.
            files["glyphs/" + name(g) + ".glif"] =
                g == bad_file ? glif("<contour><point x=\"1\" y=\"2\" type=\"cubic\"/></contour>")
                              : glif("<contour><point x=\"" + x + "\" y=\"0\" type=\"line\"/><point x=\"" + x +
                                     "\" y=\"9\" type=\"line\"/></contour>");
        }
        files["glyphs/contents.plist"] = plist(contents + "</dict>");
        return files;
    };
    // First a package with no faults, which must read completely.
    write_ufo(root, layer_files(-1, -1));
    auto ufo = read_ufo(root);
    ASSERT_TRUE(ufo) << ufo.error();
    // default_layer is an index into layers.
    const UfoLayer& layer = ufo->layers[ufo->default_layer];
    ASSERT_EQ(layer.glyphs.size(), static_cast<std::size_t>(count));
    // Every seventh glyph is sampled, so the check does not dominate the run time.
    for (int g = 0; g < count; g += 7) {
        const UfoGlyph& glyph = layer.glyphs.at(name(g));
        ASSERT_EQ(glyph.contours.size(), 1u);
        ASSERT_EQ(glyph.contours[0].points.size(), 2u);
        EXPECT_EQ(glyph.contours[0].points[1].x, g);
    }

    // The prefix every default-layer fault starts with, up to and including the quote and colon
    // after the folder path.
    const std::string prefix = "failed to load layer 'public.default' from '" + (root / "glyphs").string() + "': ";
    // Rewrites the package from scratch with the given faults and returns the error text up to "
    // (<", or an empty string if the read succeeds.
    auto error_of = [&](int bad_file, int bad_name) {
        fs::remove_all(root);
        write_ufo(root, layer_files(bad_file, bad_name));
        auto read = read_ufo(root);
        return read ? std::string() : read.error().substr(0, read.error().find(" (<"));
    };
    // A file fault at 1400 is reported over a name fault at 1450, and in the reversed case the
    // name fault wins, so the earlier entry decides whatever its kind; the last case, with the
    // fault at glyph 3, checks the same with the file fault far ahead.
    EXPECT_EQ(error_of(1400, 1450), prefix + "glyph 'g1400' (g1400.glif): unknown point type 'cubic'");
    EXPECT_EQ(error_of(1450, 1400), prefix + "file name '../g1400.glif' is not a plain name inside the layer");
    EXPECT_EQ(error_of(3, 1200), prefix + "glyph 'g3' (g3.glif): unknown point type 'cubic'");
}

// The package path is checked before any file in it: a missing path and a plain file give
// different messages.
TEST(UfoReader, FolderItselfIsChecked) {
    ScratchDir dir;
    EXPECT_EQ(read_ufo(dir.path() / "Nothing.ufo").error(), "cannot access UFO package");
    write_file(dir.path() / "File.ufo", "not a folder");
    EXPECT_EQ(read_ufo(dir.path() / "File.ufo").error(), "only UFO (directory) packages are supported");
}

// Symbolic links are followed only while their target stays inside the package, for glyph files
// and for whole layer folders alike.
TEST(UfoReader, SymbolicLinksMayNotLeadOutOfTheFolder) {
    ScratchDir dir;
    const fs::path root = dir.path() / "F.ufo";
    write_ufo(root, {{"glyphs/contents.plist",
                      plist("<dict><key>a</key><string>a.glif</string><key>b</key><string>b.glif</string></dict>")}});
    // A valid glyph written beside the package, as the target of the outward link.
    write_file(dir.path() / "secret.glif", glif(""));

    // A link that stays inside the UFO is followed.
    fs::create_symlink("a.glif", root / "glyphs" / "b.glif");
    // b.glif is a relative link to a.glif in the same folder, so both glyphs must read the same.
    auto inside = read_ufo(root);
    ASSERT_TRUE(inside) << inside.error();
    EXPECT_EQ(inside->layers[0].glyphs.at("b"), inside->layers[0].glyphs.at("a"));

    // The inside link is replaced by an absolute link to the file outside the package.
    fs::remove(root / "glyphs" / "b.glif");
    fs::create_symlink(dir.path() / "secret.glif", root / "glyphs" / "b.glif");
    auto out = read_ufo(root);
    ASSERT_FALSE(out);
    // The message names the linked file; matched as a substring because the layer prefix comes
    // before it.
    EXPECT_NE(out.error().find("file 'b.glif' links outside the UFO"), std::string::npos) << out.error();

    // A whole layer folder linked from elsewhere.
    ScratchDir other;
    // A second complete package whose glyphs folder becomes the target of a linked layer folder.
    write_ufo(other.path() / "G.ufo", {});
    // The package is rebuilt so that no glyph-file link is left over from the earlier steps.
    fs::remove_all(root);
    write_ufo(root, {{"layercontents.plist",
                      plist("<array><array><string>public.default</string><string>glyphs</string></array>"
                            "<array><string>elsewhere</string><string>glyphs.elsewhere</string></array></array>")}});
    // glyphs.elsewhere is not among the written files; it exists only as a link into the other
    // package.
    fs::create_directory_symlink(other.path() / "G.ufo" / "glyphs", root / "glyphs.elsewhere");
    auto linked = read_ufo(root);
    ASSERT_FALSE(linked);
    EXPECT_NE(linked.error().find("the folder links outside the UFO"), std::string::npos) << linked.error();
}

TEST(UfoReader, OnlyPlainFilesAreRead) {
    // A pipe would block the reader for ever; it is refused before any read.
    ScratchDir dir;
    const fs::path root = dir.path() / "F.ufo";
    write_ufo(root, {{"glyphs/a.glif", std::nullopt}});
    // mkfifo returns 0 on success; the pipe takes the place of the removed a.glif with owner-only
    // permissions.
    ASSERT_EQ(::mkfifo((root / "glyphs" / "a.glif").c_str(), 0600), 0);
    auto ufo = read_ufo(root);
    ASSERT_FALSE(ufo);
    // The fault names the glyph and file, and says the file is not regular rather than failing on
    // a read.
    EXPECT_TRUE(ufo.error().ends_with("glyph 'a' (a.glif): not a regular file")) << ufo.error();
}

// Reads a UFO 1 fixture and checks that old font info and lib hint data come out as current
// fontinfo keys.
TEST(UfoReader, Ufo1FontInfoAndHintsAreUpgraded) {
    auto ufo = read_ufo(fixtures / "Legacy1.ufo");
    ASSERT_TRUE(ufo) << ufo.error();
    EXPECT_EQ(ufo->format_version, 1);
    const XmlPlist& info = ufo->fontinfo;
    EXPECT_EQ(info.find("openTypeNameDesigner")->text, "A. Person");
    EXPECT_EQ(info.find("openTypeNameDescription")->text, "An old face.");
    EXPECT_EQ(info.find("openTypeOS2VendorID")->text, "OLDF");
    EXPECT_EQ(info.find("styleMapStyleName")->text, "bold italic");
    EXPECT_EQ(info.find("openTypeOS2WidthClass")->integer, 3);
    // The old key does not remain in the upgraded font info.
    EXPECT_EQ(info.find("designer"), nullptr);
    std::vector<double> blues;
    for (const XmlPlist& v : info.find("postscriptBlueValues")->items) blues.push_back(v.number());
    // Blue zones come out as a list of numbers in their original order.
    EXPECT_EQ(blues, (std::vector<double>{-10, 0, 500, 510}));
    EXPECT_TRUE(info.find("postscriptForceBold")->boolean);
    EXPECT_EQ(info.find("postscriptStemSnapV")->items.size(), 1u);
    // The hint data is taken out of the lib once upgraded, while other lib keys stay.
    EXPECT_EQ(ufo->lib.find("org.robofab.postScriptHintData"), nullptr);
    EXPECT_EQ(ufo->lib.find("org.example.kept")->text, "yes");
    // The package is presented with exactly one layer, the default one.
    ASSERT_EQ(ufo->layers.size(), 1u);
    EXPECT_EQ(ufo->layers[0].name, "public.default");
}

// Reads a UFO 2 fixture and checks that its kerning groups gain side-prefixed copies that the
// kerning then uses.
TEST(UfoReader, Ufo2KerningGroupsGetSidePrefixes) {
    auto ufo = read_ufo(fixtures / "Legacy2.ufo");
    ASSERT_TRUE(ufo) << ufo.error();
    // The same groups and pairs as ufoLib2 reads from this fixture.
    const std::map<std::string, std::vector<std::string>> groups = {
        {"@MMK_L_O", {"O"}}, {"@MMK_R_O", {"O"}}, {"plain", {"O"}},
        {"public.kern1.O", {"O"}}, {"public.kern2.O", {"O"}}};
    EXPECT_EQ(ufo->groups, groups);
    // Kerning pairs refer to the new public.kern names; pairs between plain glyphs keep the glyph
    // names.
    const Kerning kerning = {{"public.kern1.O", {{"public.kern2.O", -20}, {"O", -5}}}, {"O", {{"O", 7}}}};
    EXPECT_EQ(ufo->kerning, kerning);
    const UfoGlyph& o = ufo->layers[0].glyphs.at("O");
    ASSERT_EQ(o.anchors.size(), 1u);
    EXPECT_EQ(o.anchors[0], (UfoAnchor{"bottom", 350, -10}));
    EXPECT_EQ(o.contours.size(), 2u);  // an unnamed single "move" point is no anchor
}

TEST(UfoReader, Ufo2GroupsWithSidePrefixesUpgradeUnused) {
    // ufoLib upgrades every "@MMK_" group, used by a kerning pair or not.
    ScratchDir dir;
    const fs::path ufo_path = dir.path() / "Unused.ufo";
    // Copies the fixture so that its groups.plist can be replaced without changing the checked-in
    // files.
    fs::copy(fixtures / "Legacy2.ufo", ufo_path, fs::copy_options::recursive);
    write_file(ufo_path / "groups.plist", plist(R"(<dict>
<key>@MMK_L_O</key><array><string>O</string></array>
<key>@MMK_R_O</key><array><string>O</string></array>
<key>@MMK_L_unused</key><array><string>Q</string></array>
<key>plain</key><array><string>O</string></array>
</dict>)"));
    auto ufo = read_ufo(ufo_path);
    ASSERT_TRUE(ufo) << ufo.error();
    // The unused left group gains a public.kern1 copy as well, and all old names are kept beside
    // the new ones.
    const std::map<std::string, std::vector<std::string>> groups = {
        {"@MMK_L_O", {"O"}},       {"@MMK_L_unused", {"Q"}},  {"@MMK_R_O", {"O"}}, {"plain", {"O"}},
        {"public.kern1.O", {"O"}}, {"public.kern1.unused", {"Q"}}, {"public.kern2.O", {"O"}}};
    EXPECT_EQ(ufo->groups, groups);
}

}  // namespace ufo_reader_test
