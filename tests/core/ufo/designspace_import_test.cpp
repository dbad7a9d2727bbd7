#include <gtest/gtest.h>

#include <functional>

#include "test_files.h"
#include "ufo/compiler_lib.h"
#include "ufo/designspace_import.h"

namespace designspace_import_test {

using namespace core;
namespace fs = std::filesystem;

namespace {

const fs::path fixtures = fs::path(testfiles::fixture("ufo"));

Result<DesignspaceDocument> parse_designspace(std::string text) { return parse_designspace_in_place(text); }

std::vector<std::string> layer_ids(const Glyph& g) {
    std::vector<std::string> out;
    for (const auto& [id, layer] : g.layers) out.push_back(id);
    return out;
}

}  // namespace

TEST(DesignspaceImport, MastersAxesLayersRulesInstances) {
    auto font = load_designspace(fixtures / "Map.designspace");
    ASSERT_TRUE(font) << font.error();
    const Font& f = *font;

    ASSERT_EQ(f.axes.size(), 3u);
    EXPECT_EQ(f.axes[0], (Axis{"wght", "weight", 100, 100, 900, {{100, 20}, {400, 80}, {900, 180}}}));
    EXPECT_EQ(f.axes[1], (Axis{"wdth", "width", 100, 100, 100, {}}));  // no bounds: both are the default
    EXPECT_EQ(f.axes[2].map, (std::vector<std::pair<double, double>>{{10, 99}}));

    // Master, layer, master: the layer source takes a number too.
    ASSERT_EQ(f.masters.size(), 2u);
    EXPECT_EQ(f.masters[0].id, "m01");
    EXPECT_EQ(f.masters[0].name, "Bold");  // the source's style name, not the UFO's
    EXPECT_EQ(f.masters[0].location, (Location{{"wght", 400}, {"opsz", 12}}));  // one map pair: unmapped
    EXPECT_EQ(f.masters[1].id, "m03");
    EXPECT_EQ(f.masters[1].name, "Light");  // no style name: the UFO's
    EXPECT_EQ(f.masters[1].location, (Location{{"wght", 500}}));  // the user value wins; a repeat is ignored
    EXPECT_DOUBLE_EQ(f.masters[1].ascender, 800);

    // The first master source alone gives the information and the feature code.
    EXPECT_EQ(f.info.family, "Fixture Sans");
    EXPECT_EQ(f.info.upm, 2048);
    EXPECT_EQ(f.features.substr(0, 14), "languagesystem");

    // Glyphs of the first source in its order, then those only the second has.
    std::vector<std::string> names;
    for (const Glyph& g : f.glyphs) names.push_back(g.name);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "B", "c", "z"}));
    const Glyph& z = *find_glyph(f, "z");
    EXPECT_DOUBLE_EQ(z.layers.at("m01").width, 0.6 * 2048);  // made by add_missing_layers
    EXPECT_EQ(z.layers.at("m03").width, 450);
    EXPECT_EQ(z.unicodes, std::vector<std::uint32_t>{0x7A});
    EXPECT_EQ(find_glyph(f, "a")->unicodes, (std::vector<std::uint32_t>{0x61, 0xAA}));  // the first source's

    // Intermediate layers: tags in byte order; single-precision values widened.
    const Glyph& a = *find_glyph(f, "a");
    EXPECT_EQ(layer_ids(a), (std::vector<std::string>{"m01", "m03", "{wdth=437.29998779296875,wght=900}",
                                                      "{wdth=75,wght=650}"}));
    EXPECT_EQ(a.layers.at("{wdth=75,wght=650}").width, 600);
    EXPECT_TRUE(a.layers.at("{wdth=75,wght=650}").background.empty());
    EXPECT_EQ(a.layers.at("{wdth=437.29998779296875,wght=900}").width, 480);
    EXPECT_EQ(find_glyph(f, "nothere"), nullptr);
    EXPECT_EQ(layer_ids(*find_glyph(f, "b")), (std::vector<std::string>{"m01", "m03"}));

    // Every condition of every set, each condition by axis tag; an optical
    // condition without a maximum takes the axis maximum.
    Rule two{"two", "wdth", 80, 120, {{"a", "b"}, {"b", "c"}}};
    two.also = {{"wght", 300, 400}};
    two.or_sets = {{{"opsz", 9, 12}}};
    // A condition on an unknown axis is passed over: its set, left empty, holds everywhere.
    Rule ghost{"ghost", "", 0, 0, {{"a", "c"}}};
    ghost.or_sets = {{}};
    Rule no_conditions{"no-conditions", "", 0, 0, {{"c", "b"}}};
    no_conditions.or_sets = {{}};
    const std::vector<Rule> rules = {
        two,
        ghost,
        {"open-ended", "wdth", 90, 100, {{"c", "a"}}},  // no maximum anywhere: the axis default
        no_conditions,
        {"stray", "wght", 20, 250, {{"B", "a"}}},  // outside a set, the first set; the design minimum
    };
    EXPECT_EQ(f.rules, rules);
    EXPECT_TRUE(f.rules_last);
    EXPECT_EQ(f.rules_feature, "");

    const std::vector<Instance> instances = {{"Medium", {{"wght", 100}}}, {"", {}}, {"only name", {}}};
    EXPECT_EQ(f.instances, instances);
}

TEST(DesignspaceImport, DesignValuesMapBackToUserSpace) {
    DocumentAxis weight;
    weight.tag = "wght";
    weight.name = "weight";
    weight.map = {{100, 20}, {400, 80}, {900, 180}};
    DocumentAxis single = weight;
    single.tag = "sing";
    single.name = "single";
    single.map = {{100, 20}};
    DocumentAxis flat = weight;
    flat.tag = "flat";
    flat.name = "flat";
    flat.map = {{100, 50}, {200, 50}, {300, 60}};
    const std::vector<DocumentAxis> axes = {weight, single, flat};
    const std::optional<float> none;
    struct Case {
        const char* name;
        std::optional<float> user, x, y;
        Location location;
    };
    const Case cases[] = {
        {"weight", none, 80.0f, none, {{"wght", 400}}},
        {"weight", none, 130.0f, none, {{"wght", 650}}},
        {"weight", none, 10.0f, none, {{"wght", 100}}},
        {"weight", none, 200.0f, none, {{"wght", 900}}},
        {"weight", 500.0f, 80.0f, none, {{"wght", 500}}},
        {"weight", none, none, 7.0f, {}},    // a y value alone counts as nothing
        {"Weight", none, 80.0f, none, {}},   // names compare exactly
        {"single", none, 80.0f, none, {{"sing", 80}}},
        // Equal outputs: the first of them (in document order) is the pair before.
        {"flat", none, 55.0f, none, {{"flat", 250}}},
        {"flat", none, 50.0f, none, {{"flat", 100}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(source_location(axes, {DocumentDimension{c.name, c.user, c.x, c.y}}), c.location) << c.name;
}

TEST(DesignspaceImport, RuleBoundsAndSetsAsTheCompilerReadsThem) {
    // Weight user 100 to 900 is design 0 to 1000: missing bounds are design bounds.
    auto font = load_designspace(testfiles::fixture("mutatorsans/MutatorSans_open_rules.designspace"));
    ASSERT_TRUE(font) << font.error();
    Rule always_j{"always_J", "", 0, 0, {{"J", "J.narrow"}}};
    always_j.or_sets = {{}};
    Rule always_a{"always_or_heavy_A", "", 0, 0, {{"A", "Aacute"}}};
    always_a.or_sets = {{}, {{"wght", 900, 1000}}};
    const std::vector<Rule> rules = {
        {"light_S", "wght", 0, 300, {{"S", "S.closed"}}},
        {"heavy_I", "wght", 800, 1000, {{"I", "I.narrow"}}},
        always_j,
        always_a,
        {"wide_B_optical", "wdth", 500, 1000, {{"B", "arrowdown"}}},  // the optical condition passed over
        {"only_optical_C", "", 0, 0, {{"C", "arrowup"}}, {}, {{}}},
    };
    EXPECT_EQ(font->rules, rules);
    EXPECT_FALSE(font->rules_last);

    struct Case {
        const char* fixture;
        bool last;
        const char* feature;
    };
    const Case cases[] = {
        {"mutatorsans/MutatorSans.designspace", false, ""},
        {"mutatorsans/MutatorSans_rules_last.designspace", true, ""},
        {"mutatorsans/MutatorSans_rules_tag.designspace", false, "ss01"},
    };
    for (const Case& c : cases) {
        auto f = load_designspace(testfiles::fixture(c.fixture));
        ASSERT_TRUE(f) << f.error();
        EXPECT_EQ(f->rules_last, c.last) << c.fixture;
        EXPECT_EQ(f->rules_feature, c.feature) << c.fixture;
    }
}

// The document's feature writers and filters are every source's, in place of the
// source's own; its other compiler keys, and the sources' others, stay as they were.
TEST(DesignspaceImport, TheDocumentsWritersAndFiltersStandInForEachSources) {
    const fs::path designer = testfiles::fixture("designer");
    const struct Case {
        const char* source;
        const char* writers;  ///< what every master's lib has for the key, as text
        const char* filters;
        bool categories;      ///< the sources' own public.openTypeCategories kept
    } cases[] = {
        {"document_writers/Designer.designspace", "KernFeatureWriter append MarkFeatureWriter", "C 30 transformations",
         false},
        {"filters/Designer.designspace", "", "A B 50 transformations True Aacute decomposeComponents", true},
    };
    // The strings and numbers of an entry, in order (a dictionary's in key order).
    std::function<std::string(const OutPlist&)> words = [&](const OutPlist& v) -> std::string {
        if (const auto* text = std::get_if<std::string>(&v.value)) return *text;
        if (const auto* n = std::get_if<std::int64_t>(&v.value)) return std::to_string(*n);
        if (const auto* b = std::get_if<bool>(&v.value)) return *b ? "True" : "False";
        std::string out;
        const auto add = [&](const OutPlist& item) {
            const std::string w = words(item);
            if (!w.empty()) out += (out.empty() ? "" : " ") + w;
        };
        if (const auto* items = std::get_if<OutPlist::Array>(&v.value))
            for (const OutPlist& item : *items) add(item);
        else if (const auto* dict = std::get_if<OutPlist::Dict>(&v.value))
            for (const auto& [key, value] : *dict) add(value);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Result<Font> font = load_designspace(designer / c.source);
        ASSERT_TRUE(font) << font.error();
        ASSERT_EQ(font->masters.size(), 2u);
        for (const Master& master : font->masters) {
            OutPlist::Dict lib;
            add_compiler_lib(master.compiler_lib, lib);
            const auto entry = [&](std::string_view key) {
                const auto found = lib.find(std::string(key));
                return found == lib.end() ? std::string() : words(found->second);
            };
            EXPECT_EQ(entry(k_feature_writers_key), c.writers) << master.compiler_lib;
            EXPECT_EQ(entry(k_filters_key), c.filters) << master.compiler_lib;
            EXPECT_EQ(lib.count("public.openTypeCategories"), c.categories ? 1u : 0u) << master.compiler_lib;
        }
    }
}

TEST(DesignspaceImport, Failures) {
    struct Case {
        fs::path path;
        std::string text;  ///< whole, or the beginning when it ends in "…"
    };
    const Case cases[] = {
        {fixtures / "OnlyLayers.designspace", "designspace sans source"},
        {fixtures / "MissingSecond.designspace", "sub/Nope.ufo : cannot access UFO package"},
        // Sources read side by side still tell the fault of the first read: the default
        // source, then the others in document order.
        {fixtures / "MissingTwo.designspace", "sub/A.ufo : cannot access UFO package"},
        {fixtures / "MissingDefault.designspace", "sub/Default.ufo : cannot access UFO package"},
        {fixtures / "Nothing.designspace", "failed to read designspace file: No such file or directory"},
        {fixtures / "Basic3.ufo" / "fontinfo.plist",
         (fixtures / "Basic3.ufo" / "fontinfo.plist").string() +
             " : failed to deserialize designspace: the root element is not <designspace>"},
        {fixtures / "Basic3.ufo" / "features.fea",
         (fixtures / "Basic3.ufo" / "features.fea").string() + " : failed to deserialize designspace: …"},
    };
    for (const Case& c : cases) {
        auto f = load_designspace(c.path);
        ASSERT_FALSE(f) << c.path;
        if (c.text.ends_with("…"))
            EXPECT_TRUE(f.error().starts_with(c.text.substr(0, c.text.size() - 3))) << f.error();
        else
            EXPECT_EQ(f.error(), c.text);
    }
}

TEST(DesignspaceReader, MalformedDocuments) {
    const char* head = "<designspace format=\"5.0\">";
    struct Case {
        std::string body;
        const char* fault;
    };
    const Case cases[] = {
        {"<axes><axis name=\"w\" default=\"1\"/></axes>", "axis without a tag or a name"},
        {"<axes><axis tag=\"wght\" name=\"w\"/></axes>", "axis without a numeric default"},
        {"<axes><axis tag=\"wght\" name=\"w\" default=\"1\" minimum=\"low\"/></axes>", "axis bound is not a number"},
        {"<axes><axis tag=\"wght\" name=\"w\" default=\"1\"><map input=\"1\"/></axis></axes>", "axis map"},
        {"<axes><axis tag=\"wght\" name=\"w\" default=\"1\" values=\"1 x\"/></axes>", "discrete axis value"},
        {"<sources><source><location/></source></sources>", "source without a filename"},
        {"<sources><source filename=\"a.ufo\"><location><dimension xvalue=\"1\"/></location></source></sources>",
         "dimension without a name"},
        {"<sources><source filename=\"a.ufo\"><location><dimension name=\"w\" xvalue=\"1,5\"/></location></source>"
         "</sources>",
         "dimension value is not a number"},
        {"<rules><rule><conditionset><condition minimum=\"1\"/></conditionset></rule></rules>",
         "condition without an axis name"},
        {"<rules><rule><sub name=\"a\"/></rule></rules>", "substitution without name or with"},
        {"<axes>", "failed to deserialize designspace: "},
    };
    for (const Case& c : cases) {
        auto ds = parse_designspace(head + c.body + "</designspace>");
        ASSERT_FALSE(ds) << c.body;
        EXPECT_TRUE(ds.error().starts_with("failed to deserialize designspace: ")) << ds.error();
        EXPECT_NE(ds.error().find(c.fault), std::string::npos) << ds.error();
    }
}

// A fault's place is its line and column, the column counted in characters (a name in
// accented letters before it counts each letter once); a number too large for a float
// is said to be out of range, not to be no number.
TEST(DesignspaceReader, FaultsSayTheirLineAndColumnInCharacters) {
    struct Case {
        std::string text;
        const char* fault;
    };
    const Case cases[] = {
        {"<designspace format=\"5.0\">\n<axes><axis tag=\"wght\" name=\"w\"/></axes>",
         "axis without a numeric default (<axis> at line 2, column 7)"},
        {"<designspace format=\"5.0\">\n<axes><axis tag=\"wdth\" name=\"Étroitesse\" default=\"0\"/><axis tag=\"wght\" name=\"w\"/>"
         "</axes>",
         "(<axis> at line 2, column 55)"},
        {"<designspace format=\"5.0\">\n<!-- à é --><axes></axe>", "at line 2, column 21"},
        {"<designspace format=\"5.0\"><sources><source filename=\"a.ufo\"><location>"
         "<dimension name=\"w\" xvalue=\"1e39\"/></location></source></sources>",
         "dimension value is out of range (xvalue=\"1e39\")"},
        {"<designspace format=\"5.0\"><axes><axis tag=\"wght\" name=\"w\" default=\"1\" values=\"1 -1e40\"/></axes>",
         "discrete axis value is out of range (-1e40)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto ds = parse_designspace(c.text + "</designspace>");
        ASSERT_FALSE(ds);
        EXPECT_NE(ds.error().find(c.fault), std::string::npos) << ds.error();
    }
}

TEST(DesignspaceReader, DiscreteAxisAndSourceFields) {
    auto ds = parse_designspace(R"(<designspace format="5.0">
  <axes>
    <axis tag="ital" name="italic" values=" 0  1 " default="0" hidden="1"/>
  </axes>
  <sources>
    <source filename="A.ufo" name="n" familyname="F" stylename="" layer="support">
      <location><dimension name="italic" xvalue="1" yvalue="2" uservalue="3"/></location>
    </source>
  </sources>
</designspace>)");
    ASSERT_TRUE(ds) << ds.error();
    EXPECT_EQ(ds->format, "5.0");
    EXPECT_EQ(ds->axes[0].values, (std::vector<float>{0, 1}));
    EXPECT_TRUE(ds->axes[0].hidden);
    EXPECT_FALSE(ds->axes[0].minimum);
    const DocumentSource& s = ds->sources[0];
    EXPECT_EQ(s.stylename, "");
    EXPECT_EQ(s.layer, "support");
    EXPECT_EQ(s.location, (DocumentLocation{{"italic", 3.0f, 1.0f, 2.0f}}));
}

}  // namespace designspace_import_test
