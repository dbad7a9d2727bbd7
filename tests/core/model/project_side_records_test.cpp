/*
 * Exercises the reader on the project's side records: fixes, scans with embedded PNG data, module
 * grids, liquid styles, spacing, cross-source pairs and posters. One test loads a fixture file and
 * compares every record with values built by hand. The next checks the defaults of partly written
 * records, and a table fixes the exact error text and position for malformed input. The last two
 * check that repeated map keys keep the last value and that nested cross-source pairs stop at a
 * recursion limit.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "model/project_reader.h"
#include "test_files.h"

namespace project_side_records_test {

using namespace core;

namespace {

// Parses input that must be valid; a failure marks the test failed with the input and message, and
// a default Font is returned.
Font read_ok(const std::string& text) {
    auto r = parse_project(text);
    EXPECT_TRUE(r.ok()) << text << "\n" << (r.ok() ? "" : r.error());
    return r.ok() ? std::move(r).value() : Font{};
}

// Reads the whole file in binary mode so the fixture PNG can be compared byte for byte; a file
// that cannot be opened gives an empty string.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(ProjectSideRecords, EveryRecordKindLoads) {
    const auto dir = testfiles::fixture("project/");
    auto r = load_project_file(dir + "every_record.vellumar");
    ASSERT_TRUE(r.ok()) << r.error();
    const Font& f = *r;
    const std::string png = file_bytes(dir + "tiny.png");
    // Checking the size first makes a missing or altered fixture fail here rather than in the
    // image comparisons below.
    ASSERT_EQ(png.size(), 68u);

    EXPECT_EQ(f.fixes, (std::vector<Fix>{{"f", "i", FixKind::Ligature}, {"a", "b", FixKind::Alternate}}));

    ASSERT_EQ(f.scans.size(), 2u);
    EXPECT_EQ(f.scans[0].name, "a");
    EXPECT_EQ(f.scans[0].layer.width, 10);
    // The png field holds the decoded bytes, so it compares equal to the raw contents of the
    // fixture file.
    EXPECT_EQ(f.scans[0].image, (ScanImage{2, 1, png, 0, 0, 1}));
    EXPECT_EQ(f.scans[1], (ScanGlyph{"b", Layer{}, std::nullopt}));
    EXPECT_EQ(f.glyphs.at(0).layers.at("m01").image, (ScanImage{2, 1, png, 10, -20, 0.5}));

    const Glyph& a = f.glyphs.at(0);
    EXPECT_EQ(a.modules, (std::vector<ModuleCell>{{0, 1}, {4, 255}}));
    EXPECT_EQ(a.liquid, (std::vector<LiquidStroke>{{{{1, 2, 3}, {4, 5, 6}}}, {}}));

    // Inside the pair a missing masters list becomes the default master but an empty one stays
    // empty, unlike at top level, and the inner documents get no name index.
    ASSERT_TRUE(f.cross);
    EXPECT_EQ(f.cross->a.info.family, "Left");
    EXPECT_EQ(f.cross->a.masters, std::vector<Master>{default_master()});  // missing: the default master
    EXPECT_TRUE(f.cross->b.masters.empty());                               // empty stays empty inside
    EXPECT_TRUE(f.cross->a.glyph_index.empty());
    ASSERT_TRUE(f.cross->b.cross);
    EXPECT_EQ(f.cross->b.cross->a, default_font());
    const Font copy = f;
    // Copying a Font copies the handle to the pair, so both Fonts point at the same object.
    EXPECT_EQ(copy.cross.get(), f.cross.get());  // copies share the pair

    // Fields not set here must match the ModuleGrid defaults for the comparison to hold.
    ModuleGrid grid;
    grid.cols = 7;
    grid.style = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    grid.per_master = {{"m01", {{0, 0, 0, 0}, {1, 1, 1, 1}}}};
    EXPECT_EQ(f.modules, grid);
    // One LiquidStyle is reused: mass 2 for the top-level style, then mass 3 for master m02.
    LiquidStyle heavy;
    heavy.mass = 2;
    EXPECT_EQ(f.liquid, heavy);
    EXPECT_EQ(f.spacing, (SpacingParams{60, 0}));
    heavy.mass = 3;
    EXPECT_EQ(f.liquid_masters, (std::map<std::string, LiquidStyle>{{"m01", LiquidStyle{}}, {"m02", heavy}}));
    EXPECT_TRUE(f.auto_features);

    ASSERT_EQ(f.posters.size(), 2u);
    EXPECT_EQ(f.posters[0], Poster{});
    const Poster& p = f.posters[1];
    EXPECT_EQ(p.name, "Specimen");
    EXPECT_EQ(p.width, 100);
    EXPECT_EQ(p.height, 297);
    EXPECT_EQ(p.margins, (std::array<double, 4>{1, 2, 3, 4}));
    PageGrid twelve;
    twelve.columns = 12;
    EXPECT_EQ(p.grid, twelve);
    EXPECT_EQ(p.background, (Colour{0, 10, 20}));
    ASSERT_EQ(p.items.size(), 3u);
    // Vars are compared as floats, hence 0.1f.
    const TextFrame text{10, 20, 100, 50, "Bonjour", "m01", {{"wght", 0.1f}}, 24, 30, 5,
                         Align::Justify, {"liga", "kern"}, {1, 2, 3}};
    EXPECT_EQ(std::get<TextFrame>(p.items[0]), text);
    // The second item is a Path shape with no fill, a stroke colour and one contour of two nodes.
    const auto& path = std::get<ShapeItem>(p.items[1]);
    EXPECT_EQ(path.kind, ShapeKind::Path);
    EXPECT_EQ(path.fill, std::nullopt);
    EXPECT_EQ(path.stroke, (Colour{9, 9, 9}));
    EXPECT_EQ(path.stroke_width, 2);
    ASSERT_EQ(path.path.size(), 1u);
    EXPECT_EQ(path.path[0].nodes.size(), 2u);
    // The third item, written empty, equals a default ShapeItem.
    EXPECT_EQ(std::get<ShapeItem>(p.items[2]), ShapeItem{});
}

TEST(ProjectSideRecords, DefaultsOfPartlyWrittenRecords) {
    // spacing [100] sets only the first field, leaving the second at 15, and a poster given only a
    // name and width keeps the default height 297 and a default grid.
    Font f = read_ok(R"({"liquid":{}, "modules":{}, "spacing":[100], "fixes":[], "posters":[["n", 100]],
                         "scans":[{"name":"a","layer":[]}]})");
    EXPECT_EQ(f.liquid, LiquidStyle{});
    EXPECT_EQ(f.modules, ModuleGrid{});
    EXPECT_EQ(f.spacing, (SpacingParams{100, 15}));
    EXPECT_EQ(f.posters.at(0).height, 297);
    EXPECT_EQ(f.posters.at(0).grid, PageGrid{});
    EXPECT_EQ(f.scans.at(0).image, std::nullopt);

    // Null for these optional records means absent, like leaving them out, while {} gives the
    // default record.
    Font none = read_ok(R"({"cross":null,"modules":null,"liquid":null,"spacing":null})");
    EXPECT_FALSE(none.cross || none.modules || none.liquid || none.spacing);
    EXPECT_EQ(read_ok("{}").spacing, std::nullopt);
    EXPECT_EQ(read_ok(R"({"spacing":{}})").spacing, SpacingParams{});

    // Items are tagged by a one-key object, Text or Shape. A positional text frame may stop after
    // its four geometry numbers, and a shape kind may be written as {"Line": null}.
    Font frames = read_ok(R"({"posters":[{"items":[{"Text":[10,20,100,50]}, {"Shape":{"fill":null}},
                                                   {"Shape":{"kind":{"Line":null}}}]}],
                              "scans":[{"name":"e","layer":{},"image":{"w":0,"h":0,"png":"","x":0,"y":0,"scale":0}}]})");
    const auto& items = frames.posters.at(0).items;
    TextFrame tf;
    tf.x = 10, tf.y = 20, tf.w = 100, tf.h = 50;
    EXPECT_EQ(std::get<TextFrame>(items.at(0)), tf);
    EXPECT_EQ(std::get<ShapeItem>(items.at(1)).fill, std::nullopt);
    EXPECT_EQ(std::get<ShapeItem>(items.at(2)).kind, ShapeKind::Line);
    // An empty png string gives no bytes, and zero sizes and scale are accepted.
    EXPECT_TRUE(frames.scans.at(0).image->png.empty());
}

TEST(ProjectSideRecords, MalformedRecordsFailWithTheirPosition) {
    struct Case {
        std::string input;
        std::string error;
    };
    // Variant tags must match exactly in case. A tag written as a number, or as an object with a
    // second key, fails with expected value at the offending token. Errors in a png string are
    // reported just past the closing quote, and negative or floating values are refused for the
    // u32 image sizes.
    const Case cases[] = {
        // Fixes
        {R"({"fixes":[{"first":"f","second":"i"}]})", "missing field `kind` at line 1 column 36"},
        {R"({"fixes":[{}]})", "missing field `first` at line 1 column 12"},
        {R"({"fixes":[["f","i"]]})", "invalid length 2, expected struct Fix with 3 elements at line 1 column 19"},
        {R"({"fixes":[["f","i","ligature"]]})",
         "unknown variant `ligature`, expected `Ligature` or `Alternate` at line 1 column 29"},
        {R"({"fixes":[["f","i",3]]})", "expected value at line 1 column 20"},
        {R"({"fixes":[["f","i",{"Ligature":null,"x":1}]]})", "expected value at line 1 column 35"},
        // Scans and bitmaps
        {R"({"scans":[["a",{}]]})", "invalid length 2, expected struct ScanGlyph with 3 elements at line 1 column 18"},
        {R"({"scans":[{"layer":{}}]})", "missing field `name` at line 1 column 22"},
        {R"({"scans":[["a",{},[10.0,1,"",0,0,1]]]})",
         "invalid type: floating point `10.0`, expected u32 at line 1 column 23"},
        {R"({"scans":[["a",{},[-1,1,"",0,0,1]]]})", "invalid value: integer `-1`, expected u32 at line 1 column 21"},
        {R"({"scans":[["a",{},[1,1,"",0,0]]]})",
         "invalid length 5, expected struct ScanImage with 6 elements at line 1 column 30"},
        {R"({"scans":[["a",{},[1,1,"iVBORw0KGgo",0,0,1]]]})", "Invalid padding at line 1 column 37"},
        {R"({"scans":[["a",{},[1,1,"iVBO\nRw0KGgo=",0,0,1]]]})", "Invalid symbol 10, offset 4. at line 1 column 40"},
        {R"({"scans":[["a",{},[1,1,"Zh==",0,0,1]]]})", "Invalid last symbol 104, offset 1. at line 1 column 30"},
        {R"({"scans":[["a",{},[1,1,7,0,0,1]]]})", "invalid type: integer `7`, expected a string at line 1 column 24"},
        {R"({"glyphs":[{"layers":{"m01":{"image":{"w":1,"h":1,"png":"","x":0,"y":0}}}}]})",
         "missing field `scale` at line 1 column 71"},
        // Cross-source pair
        {R"({"cross":{"a":{}}})", "missing field `b` at line 1 column 17"},
        {R"({"cross":{"a":{},"b":{"glyphs":3}}})", "invalid type: integer `3`, expected a sequence at line 1 column 32"},
        // Module grids, liquid styles, spacing, module cells
        {R"({"modules":{"style":{"shape":[1,1,1,1]}}})", "missing field `size` at line 1 column 39"},
        {R"({"modules":{"cols":5.0}})", "invalid type: floating point `5.0`, expected usize at line 1 column 22"},
        {R"({"modules":{"rows":-2}})", "invalid value: integer `-2`, expected usize at line 1 column 21"},
        {R"({"modules":{"style":[[1,2,3],[1,1,1,1]]}})",
         "invalid length 3, expected an array of length 4 at line 1 column 28"},
        {R"({"modules":{"style":[[1,2,3,4,5],[1,1,1,1]]}})", "trailing characters at line 1 column 31"},
        {R"({"modules":{"per_master":{"m01":null}}})",
         "invalid type: null, expected struct ModuleStyle at line 1 column 36"},
        {R"({"liquid_masters":{"m01":null}})", "invalid type: null, expected struct LiquidStyle at line 1 column 29"},
        {R"({"liquid":[1,2,3,4,5,false,7,8,9]})", "trailing characters at line 1 column 32"},
        {R"({"liquid":{"mirror":null}})", "invalid type: null, expected a boolean at line 1 column 24"},
        {R"({"spacing":{"space":1,"space":2}})", "duplicate field `space` at line 1 column 29"},
        {R"({"glyphs":[{"liquid":[{}]}]})", "missing field `nodes` at line 1 column 24"},
        {R"({"glyphs":[{"liquid":[[[[10,20]]]]}]})",
         "invalid length 2, expected struct LiquidNode with 3 elements at line 1 column 31"},
        {R"({"glyphs":[{"modules":[[1]]}]})", "invalid length 1, expected an array of length 2 at line 1 column 26"},
        {R"({"glyphs":[{"modules":[[1,256]]}]})", "invalid value: integer `256`, expected u8 at line 1 column 29"},
        {R"({"glyphs":[{"modules":[[1,2,3]]}]})", "trailing characters at line 1 column 29"},
        // Posters
        {R"({"posters":null})", "invalid type: null, expected a sequence at line 1 column 15"},
        {R"({"posters":[{"background":[255,255]}]})",
         "invalid length 2, expected an array of length 3 at line 1 column 35"},
        {R"({"posters":[{"background":[256,0,0]}]})", "invalid value: integer `256`, expected u8 at line 1 column 30"},
        {R"({"posters":[["a",1,2,[1,2,3,4],{},[1,2,3],[],8]]})", "trailing characters at line 1 column 46"},
        {R"({"posters":[{"grid":{"columns":-1}}]})", "invalid value: integer `-1`, expected usize at line 1 column 33"},
        {R"({"posters":[{"items":[{"Shape":{"kind":"line"}}]}]})",
         "unknown variant `line`, expected one of `Rect`, `Ellipse`, `Line`, `Path` at line 1 column 45"},
        {R"({"posters":[{"items":[{"Text":{},"Shape":{}}]}]})", "expected value at line 1 column 32"},
        {R"({"posters":[{"items":["Text"]}]})",
         "invalid type: unit variant, expected newtype variant at line 1 column 29"},
        {R"({"posters":[{"items":[{"Circle":{}}]}]})",
         "unknown variant `Circle`, expected `Text` or `Shape` at line 1 column 31"},
        {R"({"posters":[{"items":[5]}]})", "expected value at line 1 column 23"},
        {R"({"posters":[{"items":[{"Text":{"align":"Middle"}}]}]})",
         "unknown variant `Middle`, expected one of `Left`, `Center`, `Right`, `Justify` at line 1 column 47"},
        {R"({"posters":[{"items":[{"Text":{"vars":[["wght"]]}}]}]})",
         "invalid length 1, expected a tuple of size 2 at line 1 column 47"},
        {R"({"posters":[{"items":[{"Shape":{"path":[[[]]]}}]}]})",
         "invalid length 1, expected struct Contour with 3 elements at line 1 column 44"},
        {R"({"posters":[{"margins":[1,2,3]}]})", "invalid length 3, expected an array of length 4 at line 1 column 30"},
    };
    // ASSERT_FALSE stops at the first input that parses, so error() is never read from a
    // successful result.
    for (const auto& c : cases) {
        auto r = parse_project(c.input);
        ASSERT_FALSE(r.ok()) << c.input;
        EXPECT_EQ(r.error(), c.error) << c.input;
    }
}

TEST(ProjectSideRecords, ValuesKeptExactly) {
    // The repeated m01 key in liquid_masters keeps the later style, and its unset melt takes the
    // default 40.
    Font f = read_ok(R"({"posters":[{"items":[{"Text":{"vars":[["wght",0.1]]}}]}],
                         "liquid_masters":{"m01":{},"m01":{"mass":3}}})");
    // The variation value is stored as a float, so 0.1 reads back exactly as 0.1f.
    EXPECT_EQ(std::get<TextFrame>(f.posters.at(0).items.at(0)).vars.at(0).second, 0.1f);
    ASSERT_EQ(f.liquid_masters.size(), 1u);
    EXPECT_EQ(f.liquid_masters.at("m01").mass, 3);
    EXPECT_EQ(f.liquid_masters.at("m01").melt, 40);
}

TEST(ProjectSideRecords, CrossSourceNestingIsBounded) {
    // Each level is a document and a pair: two of the 127 levels allowed.
    auto nested = [](int levels) {
        std::string s;
        // Each level puts the inner document in the a member of a pair whose b is an empty
        // document.
        for (int i = 0; i < levels; ++i) s += R"({"cross":{"b":{},"a":)";
        s += "{}";
        for (int i = 0; i < levels; ++i) s += "}}";
        return s;
    };
    // 63 levels parse and 64 fail. Only the start of the message is compared, because the reported
    // column depends on where the limit is reached.
    EXPECT_TRUE(parse_project(nested(63)).ok());
    const auto deep = parse_project(nested(64));
    ASSERT_FALSE(deep.ok());
    EXPECT_TRUE(deep.error().starts_with("recursion limit exceeded at line 1 column ")) << deep.error();
}

}  // namespace project_side_records_test
