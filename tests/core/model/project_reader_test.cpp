/*
 * Checks parse_project and load_project_file, which turn project JSON text into a Font, by feeding
 * them literal documents and comparing either the exact error message or the decoded fields. Small
 * helpers wrap parse_project so each test either reads the error text or gets a Font, with a
 * failed parse reported through EXPECT_TRUE. The cases show that records can be written as keyed
 * objects or as positional arrays, that fields left out take defaults, and that errors carry a
 * line and column. The file test writes real files under a per-process temporary directory and
 * removes it at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "model/project_reader.h"

using namespace core;

namespace {

// Returns the error text, or an empty string on success, so inputs that must parse can sit in the
// same table as failures with an empty expected error.
std::string error_of(std::string_view text) {
    auto r = parse_project(text);
    return r.ok() ? std::string() : r.error();
}

// On a failed parse the test is marked failed with the input and message, and a default Font is
// returned so the caller keeps running instead of calling value() on an error.
Font read_ok(std::string_view text) {
    auto r = parse_project(text);
    EXPECT_TRUE(r.ok()) << text << "\n" << (r.ok() ? "" : r.error());
    return r.ok() ? std::move(r).value() : Font{};
}

// One glyph whose only layer "m01" holds the given layer text.
std::string in_layer(std::string_view layer) {
    // The layer text is spliced in after a fixed 28-character prefix, so error columns for these
    // cases count from there: a layer error at column 32 of the layer text is reported as column
    // 60.
    return R"({"glyphs":[{"layers":{"m01":)" + std::string(layer) + "}}]}";
}

// at() throws if the reader did not produce glyph 0 or its m01 layer, which fails the calling
// test.
const Layer& only_layer(const Font& f) { return f.glyphs.at(0).layers.at("m01"); }

}  // namespace

// Each case fixes the exact message and where the reader stops: for "{} x" the stray x sits at
// column 4, after the space.
TEST(ProjectReader, Errors) {
    struct Case {
        std::string input;
        std::string error;
    };
    // Positional records have fixed lengths, shown by where trailing characters are reported: in
    // the 19-element top-level array the 19th value sits at column 68, so a positional Font holds
    // at most 18 fields. Masters likewise stop at 11 and glyphs at 8. Integers are range-checked
    // against their type, floating values are refused for integer fields even when whole (1e3 is
    // reported as 1000.0), and null is refused where a value is required.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"{}\n\n   \n", ""},
        {"[]  ", ""},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"\"vellumar/1\"", "invalid type: string \"vellumar/1\", expected struct Font at line 1 column 12"},
        {R"({"format":"a","format":"a"})", "duplicate field `format` at line 1 column 22"},
        {R"({"fixes":[],"fixes":[]})", "duplicate field `fixes` at line 1 column 19"},
        {R"({"glyphs":null})", "invalid type: null, expected a sequence at line 1 column 14"},
        {R"({"auto_features":1})", "invalid type: integer `1`, expected a boolean at line 1 column 18"},
        {R"(["f",{},[],[],[],[],{},"",[],[],[],false,null,null,null,null,{},[],1])",
         "trailing characters at line 1 column 68"},
        // Info
        {R"({"info":{"upm":65536}})", "invalid value: integer `65536`, expected u16 at line 1 column 20"},
        {R"({"info":{"upm":-1}})", "invalid value: integer `-1`, expected u16 at line 1 column 17"},
        {R"({"info":{"upm":1000.5}})", "invalid type: floating point `1000.5`, expected u16 at line 1 column 21"},
        {R"({"info":{"upm":1e3}})", "invalid type: floating point `1000.0`, expected u16 at line 1 column 18"},
        {R"({"info":{"family":null}})", "invalid type: null, expected a string at line 1 column 22"},
        {R"({"info":[1,2,3,4,5,6,7,8,9,10,11,12,13,14]})",
         "invalid type: integer `1`, expected a string at line 1 column 10"},
        // Axes
        {R"({"axes":[{"tag":"wght","name":"Weight","min":100,"max":900}]})",
         "missing field `default` at line 1 column 59"},
        {R"({"axes":[{"name":"W","min":1,"default":2}]})", "missing field `tag` at line 1 column 41"},
        {R"({"axes":[["wght","Weight",100,400]]})",
         "invalid length 4, expected struct Axis with 6 elements at line 1 column 34"},
        {R"({"axes":[["wght","Weight",100,400,900,[],1]]})", "trailing characters at line 1 column 42"},
        {R"({"axes":[["w","W",1,2,3,null]]})", "invalid type: null, expected a sequence at line 1 column 28"},
        {R"({"axes":[["w","W",1,2,3,[[1]]]]})",
         "invalid length 1, expected a tuple of size 2 at line 1 column 28"},
        // Masters
        {R"({"masters":[["m","M",{},1,2,3,4,5,6,{},[],7]]})", "trailing characters at line 1 column 43"},
        {R"({"masters":[{"kerning":{"a":{"b":"x"}}}]})",
         "invalid type: string \"x\", expected f64 at line 1 column 36"},
        // Glyphs and layers
        {in_layer(R"({"contours":[{"nodes":[[100,200]],"closed":true}]})"),
         "invalid length 2, expected struct Node with 7 elements at line 1 column 60"},
        {in_layer(R"({"contours":[{"nodes":[[1,2,"Line",false,false,null,null,3]],"closed":true}]})"),
         "trailing characters at line 1 column 86"},
        {in_layer(R"({"contours":[{"nodes":[{"x":1,"y":2}],"closed":true}]})"),
         "missing field `kind` at line 1 column 64"},
        {in_layer(R"({"contours":[{"nodes":[{"kind":"Line"}],"closed":true}]})"),
         "missing field `x` at line 1 column 66"},
        {in_layer(R"({"contours":[{"nodes":[[0,0,"Corner"]],"closed":true}]})"),
         "unknown variant `Corner`, expected one of `Move`, `Line`, `Curve`, `Off` at line 1 column 64"},
        {in_layer(R"({"contours":[[[]]]})"),
         "invalid length 1, expected struct Contour with 3 elements at line 1 column 45"},
        {in_layer(R"({"components":[{"base":"a","xform":[1,0,0,1,0]}]})"),
         "invalid length 5, expected an array of length 6 at line 1 column 74"},
        {R"({"glyphs":[{"unicodes":[65.0]}]})",
         "invalid type: floating point `65.0`, expected u32 at line 1 column 28"},
        {R"({"glyphs":[{"mark":256}]})", "invalid value: integer `256`, expected u8 at line 1 column 22"},
        {R"({"glyphs":[{"name":"a","name":"b"}]})", "duplicate field `name` at line 1 column 29"},
        {R"({"glyphs":[["a",[],{},true,null,"",[],[],0]]})", "trailing characters at line 1 column 42"},
        {in_layer(R"({"ink":{"max":null}})"), "invalid type: null, expected f64 at line 1 column 46"},
    };
    // SCOPED_TRACE labels a failure with its input, because several inputs expect the same kind of
    // message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(error_of(c.input), c.error);
    }
}

// An empty object, an empty array and whitespace around an object all read as default_font(), and
// with no glyphs the name index stays empty.
TEST(ProjectReader, EmptyDocumentsAreTheDefaultDocument) {
    for (const char* text : {"{}", "[]", " {\n} "}) {
        Font f = read_ok(text);
        EXPECT_EQ(f, default_font());
        EXPECT_TRUE(f.glyph_index.empty());
    }
    // A one-element positional document sets only the format, its first field; info and masters
    // still take their defaults.
    Font f = read_ok(R"(["vellumar/9"])");
    EXPECT_EQ(f.format, "vellumar/9");
    EXPECT_EQ(f.info, default_info());
    EXPECT_EQ(f.masters, std::vector<Master>{default_master()});
}

// An empty masters list becomes one default master, while each written master fills its unset
// fields from default_master(): the first keeps name Regular, ascender 800 and cap height 700.
TEST(ProjectReader, MastersAreNeverEmpty) {
    EXPECT_EQ(read_ok(R"({"masters":[]})").masters, std::vector<Master>{default_master()});
    Font f = read_ok(R"({"masters":[{"id":"b"},["a","Bold"],{}]})");
    ASSERT_EQ(f.masters.size(), 3u);
    EXPECT_EQ(f.masters[0].id, "b");
    EXPECT_EQ(f.masters[0].name, "Regular");
    EXPECT_EQ(f.masters[0].ascender, 800);
    EXPECT_EQ(f.masters[0].cap_height, 700);
    EXPECT_EQ(f.masters[1].id, "a");
    EXPECT_EQ(f.masters[1].name, "Bold");
    EXPECT_EQ(f.masters[1].descender, -200);
    EXPECT_EQ(f.masters[2], default_master());
    // Ten elements: no guides; the kerning is the ninth.
    f = read_ok(R"({"masters":[["m","M",{"wght":700,"wght":400},1,2,3,4,5,6,{"a":{"v":-20,"b":5}}]]})");
    const Master& m = f.masters.at(0);
    // A repeated location key is not an error: the later 400 replaces 700.
    EXPECT_EQ(m.location, (Location{{"wght", 400}}));
    EXPECT_EQ(m.line_gap, 6);
    // Kerning comes back ordered by key, so b precedes v even though v was written first.
    EXPECT_EQ(m.kerning, (Kerning{{"a", {{"b", 5}, {"v", -20}}}}));
    EXPECT_TRUE(m.guides.empty());
}

TEST(ProjectReader, InfoAxesInstancesRules) {
    EXPECT_EQ(read_ok(R"({"info":{}})").info, default_info());
    // Info also reads positionally: an empty array gives all defaults and ["Fam"] sets only the
    // family, leaving the vendor id at NONE.
    EXPECT_EQ(read_ok(R"({"info":[]})").info, default_info());
    Info fam = read_ok(R"({"info":["Fam"]})").info;
    EXPECT_EQ(fam.family, "Fam");
    EXPECT_EQ(fam.vendor_id, "NONE");
    // Writing only version_minor leaves version_major at its default 1.
    Info minor = read_ok(R"({"info":{"version_minor":3,"upm":2048}})").info;
    EXPECT_EQ(minor.version_major, 1);
    EXPECT_EQ(minor.version_minor, 3);
    EXPECT_EQ(minor.upm, 2048);

    // Both forms can share one axes list, and keyed fields may come in any order. The five-element
    // positional axis leaves out the map, while a four-element one fails in the error table, so
    // only the sixth field may be left off.
    Font f = read_ok(R"({"axes":[["wght","Weight",100,400,900],
        {"map":[[100,20],[900,180]],"max":1,"default":0.5,"min":0,"name":"Width","tag":"wdth"}]})");
    ASSERT_EQ(f.axes.size(), 2u);
    EXPECT_EQ(f.axes[0], (Axis{"wght", "Weight", 100, 400, 900, {}}));
    EXPECT_EQ(f.axes[1], (Axis{"wdth", "Width", 0, 0.5, 1, {{100, 20}, {900, 180}}}));

    // An empty instance object equals Instance{}, and a rule written with only axis and subs reads
    // its other fields as empty or zero.
    f = read_ok(R"({"instances":[{},["Bold",{"wght":700}]],
                    "rules":[{"axis":"wght","subs":[["a","a.alt"]]}]})");
    ASSERT_EQ(f.instances.size(), 2u);
    EXPECT_EQ(f.instances[0], Instance{});
    EXPECT_EQ(f.instances[1], (Instance{"Bold", {{"wght", 700}}}));
    EXPECT_EQ(f.rules.at(0), (Rule{"", "wght", 0, 0, {{"a", "a.alt"}}}));
}

TEST(ProjectReader, GlyphsAndLayers) {
    // Glyph d repeats the layer key m01, and the later width 2 wins. The largest u32, 4294967295,
    // is accepted as a code point value, and the positional glyph ["c",[99]] gives name then
    // unicodes.
    Font f = read_ok(R"({"glyphs":[{}, {"name":"b","export":true,"mark":3,"unicodes":[98,4294967295]},
        ["c",[99]],
        {"name":"d","layers":{"m10":[],"m02":[5],"m01":{"width":1},"m01":{"width":2}}}]})");
    ASSERT_EQ(f.glyphs.size(), 4u);
    // A glyph written as {} is not exported by default.
    EXPECT_EQ(f.glyphs[0], Glyph{});
    EXPECT_FALSE(f.glyphs[0].exported);
    EXPECT_TRUE(f.glyphs[1].exported);
    EXPECT_EQ(f.glyphs[1].mark, 3);
    EXPECT_EQ(f.glyphs[1].unicodes, (std::vector<std::uint32_t>{98, 4294967295u}));
    EXPECT_EQ(f.glyphs[2].name, "c");
    EXPECT_EQ(f.glyphs[2].unicodes, std::vector<std::uint32_t>{99});
    const auto& layers = f.glyphs[3].layers;
    std::vector<std::string> keys;
    for (const auto& [k, v] : layers) keys.push_back(k);
    // Layers iterate in key order, m01, m02, m10, regardless of source order.
    EXPECT_EQ(keys, (std::vector<std::string>{"m01", "m02", "m10"}));
    EXPECT_EQ(layers.at("m01").width, 2);
    EXPECT_EQ(layers.at("m02").width, 5);
    EXPECT_EQ(layers.at("m10"), Layer{});
    // glyph_index is filled while reading and maps name d to its position 3.
    EXPECT_EQ(f.glyph_index.at("d"), 3u);
}

TEST(ProjectReader, NodesContoursAndTheOtherLayerRecords) {
    // Nodes are written as short arrays, as an array whose kind is the object {"Off": null}, and
    // as a keyed object whose w and comment keys are not node fields and are skipped. Positional
    // nodes may stop after the kind, and the fields left out take defaults.
    Font f = read_ok(in_layer(R"({
        "contours": [
            {"nodes": [[100, 200, "Line"], [1, 2, "Off", false, false, 0.5],
                       [3, 4, {"Off": null}, true, true, null, 30],
                       {"kind": "Curve", "y": -1, "x": 0, "w": null, "comment": [1, {"x": 2}]}],
             "closed": false, "ink": {"nib": "Broad"}},
            [[], true]
        ],
        "components": [["a", [1, 0, 0, 1, 10, 20]]],
        "anchors": [["top", 5, 6]],
        "guides": [[0, 500, 90], {"x": 1, "y": 2, "angle": 3, "locked": true}],
        "notes": [{"text": "t", "y": 2, "x": 1}],
        "lsb_key": "=a", "rsb_key": null, "image": null
    })"));
    const Layer& l = only_layer(f);
    ASSERT_EQ(l.contours.size(), 2u);
    const auto& n = l.contours[0].nodes;
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0], (Node{100, 200, NodeKind::Line, false, false, {}, {}}));
    EXPECT_EQ(n[1], (Node{1, 2, NodeKind::Off, false, false, 0.5, {}}));
    EXPECT_EQ(n[2], (Node{3, 4, NodeKind::Off, true, true, {}, 30}));
    EXPECT_EQ(n[3], (Node{0, -1, NodeKind::Curve, false, false, {}, {}}));
    EXPECT_FALSE(l.contours[0].closed);
    ASSERT_TRUE(l.contours[0].ink.has_value());
    EXPECT_EQ(l.contours[0].ink->nib, Nib::Broad);
    EXPECT_FALSE(l.ink.has_value());  // a contour's brush alone does not ink the layer
    // The positional contour [[], true] has no nodes, is closed and carries no brush.
    EXPECT_EQ(l.contours[1], (Contour{{}, true, {}}));
    EXPECT_EQ(l.components.at(0), (Component{"a", {1, 0, 0, 1, 10, 20}}));
    EXPECT_EQ(l.anchors.at(0), (Anchor{"top", 5, 6}));
    // A three-element guide leaves locked false.
    EXPECT_EQ(l.guides.at(0), (Guide{0, 500, 90, false}));
    EXPECT_EQ(l.guides.at(1), (Guide{1, 2, 3, true}));
    EXPECT_EQ(l.notes.at(0), (Note{1, 2, "t"}));
    EXPECT_EQ(l.lsb_key, "=a");
    // rsb_key written as null reads as nullopt, the same as leaving it out.
    EXPECT_EQ(l.rsb_key, std::nullopt);
}

TEST(ProjectReader, LayerAndContourBrushes) {
    // An empty ink object gives default_brush() rather than nullopt, a null brush means none, and
    // a positional contour's third element is its brush, here named c.
    Font f = read_ok(in_layer(R"({"ink":{},"contours":[[[],false,null],[[],false,["c"]]]})"));
    const Layer& l = only_layer(f);
    EXPECT_EQ(l.ink, default_brush());
    EXPECT_EQ(l.contours.at(0).ink, std::nullopt);
    ASSERT_TRUE(l.contours.at(1).ink.has_value());
    EXPECT_EQ(l.contours.at(1).ink->name, "c");
    EXPECT_EQ(only_layer(read_ok(in_layer(R"({"ink":null})"))).ink, std::nullopt);
}

TEST(ProjectReader, SkipsUnknownKeys) {
    // The unknown key holds 1000 nested arrays, far past the nesting allowed for cross-source
    // pairs, and it is still skipped without error. Duplicate keys in groups keep the last list.
    const std::string deep = std::string(1000, '[') + std::string(1000, ']');
    Font f = read_ok(R"({"glyphs":[{"name":"a","comment":{"x":[1]}}],
        "unknown":)" + deep + R"(,"groups":{"g":["a"],"g":["b","c"]}})");
    EXPECT_EQ(f.glyphs.at(0).name, "a");
    EXPECT_EQ(f.groups, (std::map<std::string, std::vector<std::string>>{{"g", {"b", "c"}}}));
}

TEST(ProjectReader, GlyphIndexAfterReading) {
    // While the index is built, a repeated name maps to the last glyph with it (index 1). Once the
    // index is cleared, find_glyph_index falls back to the first match (index 0). An unknown name
    // gives nullopt either way.
    Font f = read_ok(R"({"glyphs":[{"name":"a"},{"name":"a"},{"name":"b"}]})");
    EXPECT_EQ(find_glyph_index(f, "a"), 1u);
    EXPECT_EQ(find_glyph_index(f, "zz"), std::nullopt);
    f.glyph_index.clear();
    EXPECT_EQ(find_glyph_index(f, "a"), 0u);
    EXPECT_EQ(find_glyph_index(f, "zz"), std::nullopt);
}

TEST(ProjectReader, LoadFile) {
    // The process id keeps test runs that overlap in time from sharing the directory.
    const auto dir = std::filesystem::temp_directory_path() / ("vellumar-project-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "a.vellumar";
    // The temporary ofstream is flushed and closed at the end of the statement, before the file is
    // read back.
    std::ofstream(path) << R"({"info":{"family":"Fichier"}})";
    auto ok = load_project_file(path);
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok->info.family, "Fichier");

    auto missing = load_project_file(dir / "absent.vellumar");
    ASSERT_FALSE(missing.ok());
    // Open failures report only the system error text, with no position.
    EXPECT_EQ(missing.error(), "No such file or directory");
    auto folder = load_project_file(dir);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "Is a directory");

    std::ofstream(path) << "{\n  \"glyphs\": 3\n}";
    auto bad = load_project_file(path);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "invalid type: integer `3`, expected a sequence at line 2 column 13");
    std::filesystem::remove_all(dir);
}
