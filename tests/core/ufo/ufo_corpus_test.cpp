// The UFOs and designspace documents of the shared corpus, checked against
// figures that ufoLib2 and fontTools give for the same files (printed by
// tests/fixtures/ufo/corpus_oracle.py).
#include <gtest/gtest.h>

#include "test_files.h"
#include "ufo/designspace_import.h"
#include "ufo/ufo_import.h"

namespace ufo_corpus_test {

using namespace core;
namespace fs = std::filesystem;

namespace {

fs::path corpus() { return testfiles::corpus_root(); }

/// Totals over every glyph's layer of one id.
struct Figures {
    // Number of contours in the layer.
    std::size_t contours = 0;
    // Nodes summed over every contour of the layer.
    std::size_t nodes = 0;
    std::size_t components = 0;
    std::size_t anchors = 0;
    // Number of background contours.
    std::size_t background = 0;

    // Compares all five counts.
    bool operator==(const Figures&) const = default;
};

// Googletest finds this printer by argument-dependent lookup in the same namespace as Figures. A
// failed comparison then shows the five counts in declaration order instead of raw bytes.
void PrintTo(const Figures& f, std::ostream* os) {
    *os << "{" << f.contours << ", " << f.nodes << ", " << f.components << ", " << f.anchors << ", " << f.background
        << "}";
}

// Glyphs without a layer of that id are skipped, so the totals cover only the glyphs drawn in that
// layer.
Figures figures(const Font& f, const std::string& layer_id) {
    Figures out;
    for (const Glyph& g : f.glyphs) {
        auto it = g.layers.find(layer_id);
        if (it == g.layers.end()) continue;
        const Layer& l = it->second;
        out.contours += l.contours.size();
        for (const Contour& c : l.contours) out.nodes += c.nodes.size();
        out.components += l.components.size();
        out.anchors += l.anchors.size();
        out.background += l.background.size();
    }
    return out;
}

// Kerning maps a first side to a row of second sides, so the pair count is the sum of the row
// sizes. A row {b, a} plus a row {a} gives 3.
std::size_t kerning_pairs(const Master& m) {
    std::size_t n = 0;
    for (const auto& [first, row] : m.kerning) n += row.size();
    return n;
}

// One row per corpus UFO. glyphs is the count, first gives the leading glyph names in order, last
// is the final name, and drawn is the figures of layer "m01". The metric fields are compared with
// exact equality.
struct UfoCase {
    const char* path;
    std::size_t glyphs;
    std::vector<std::string> first;
    const char* last;
    Figures drawn;
    std::size_t kerning_pairs;
    std::size_t groups;
    std::size_t not_exported;
    std::uint16_t upm;
    const char* family;
    const char* style;
    double ascender, descender, x_height, cap_height;
    // Length in bytes of the font's feature text.
    std::size_t feature_bytes;
};

// Rows follow the field order. For example, MutatorSansLightCondensed gives 49 glyphs, 79
// contours, 643 nodes, 3 kerning pairs, 3 groups, 1000 units per em and 120 feature bytes.
const UfoCase ufo_cases[] = {
    {"mutatorsans/MutatorSansLightCondensed.ufo", 49, {"space", "A", "Aacute"}, ".notdef", {79, 643, 18, 1, 0},
     3, 3, 0, 1000, "MutatorSans", "LightCondensed", 700, -200, 500, 700, 120},
    {"mutatorsans/MutatorSansBoldCondensed.ufo", 49, {"space", "A", "Aacute"}, ".notdef", {79, 643, 18, 1, 0},
     78, 3, 0, 1000, "MutatorSans", "BoldCondensed", 800, -200, 500, 800, 94},
    {"mutatorsans/MutatorSansLightWide.ufo", 49, {"space", "A", "Aacute"}, ".notdef", {79, 643, 18, 1, 0},
     78, 3, 0, 1000, "MutatorSans", "LightWide", 700, -200, 500, 700, 89},
    {"mutatorsans/MutatorSansBoldWide.ufo", 49, {"space", "A", "Aacute"}, ".notdef", {79, 643, 18, 1, 0},
     1, 3, 0, 1000, "MutatorSans", "BoldWide", 800, -200, 500, 800, 88},
    {"source-sans-3-roman/master_0/SourceSans_ExtraLight.ufo", 2492, {".notdef", "space", "A"}, "uni00EAuni030C",
     {1727, 26463, 2597, 1338, 0}, 4254, 473, 0, 1000, "Source Sans 3 VF", "Roman", 722, -222, 478, 660, 501},
    {"source-sans-3-roman/master_1/SourceSans_Semibold.ufo", 235, {".notdef", "A", "C"}, "eopen.sups",
     {368, 5524, 65, 370, 0}, 0, 0, 0, 1000, "Source Sans 3 VF", "Semibold", 706, -194, 491, 654, 101},
    {"source-sans-3-roman/master_2/SourceSans_Black.ufo", 2496, {".notdef", "space", "A"}, "uni00EAuni030C",
     {1732, 26572, 2598, 1338, 0}, 4531, 473, 0, 1000, "Source Sans 3 VF", "Black", 696, -176, 500, 650, 476},
    {"harmattan/masters/Harmattan-Regular.ufo", 1865, {".notdef", "space", "exclam"}, "_ogonek",
     {1000, 19228, 2678, 5000, 118}, 0, 0, 2, 2048, "Harmattan", "Regular", 2166, -1323, 778, 1111, 3612411},
    {"harmattan/masters/Harmattan-Bold.ufo", 1865, {".notdef", "space", "exclam"}, "_ogonek",
     {1000, 19228, 2678, 5000, 81}, 0, 0, 2, 2048, "Harmattan", "Bold", 2166, -1323, 778, 1111, 3428222},
};

struct MasterCase {
    const char* id;
    const char* name;
    Location location;
};

// One row per corpus designspace document, with the masters expected in document order.
struct DesignspaceCase {
    const char* path;
    std::vector<Axis> axes;
    std::vector<MasterCase> masters;
    std::size_t glyphs;
    std::vector<std::string> first;
    const char* last;
    // Keys are the layer ids starting with "{". Each value lists the glyph names in sorted order,
    // matching the sort in the test.
    std::map<std::string, std::vector<std::string>> layers;  ///< intermediate layer id to the glyphs holding it
    std::vector<Rule> rules;
    std::size_t instances;
    const char* first_instance;
};

// Shared by both MutatorSans documents, which are expected to give the same rules.
const std::vector<Rule> mutator_rules = {
    {"fold_I_serifs", "wdth", 0, 328, {{"I", "I.narrow"}}},
    {"fold_S_terminals", "wdth", 0, 1000, {{"S", "S.closed"}}, {{"wght", 0, 500}}}};

// The ids run m01 to m04 in source order. The test relies on this to turn an id back into a source
// index.
const std::vector<MasterCase> mutator_masters = {
    {"m01", "LightCondensed", {{"wdth", 0}, {"wght", 0}}},
    {"m02", "BoldCondensed", {{"wdth", 0}, {"wght", 1000}}},
    {"m03", "LightWide", {{"wdth", 1000}, {"wght", 0}}},
    {"m04", "BoldWide", {{"wdth", 1000}, {"wght", 1000}}},
};

// The discrete document expects 4 instances and no "{wdth=569.0780029296875,wght=700}" layer,
// against 14 instances and that layer in the plain one. The Harmattan axes include two whose
// minimum, default and maximum are equal.
const DesignspaceCase designspace_cases[] = {
    {"mutatorsans/MutatorSans.designspace",
     {{"wdth", "width", 0, 0, 1000, {}}, {"wght", "weight", 0, 0, 1000, {}}},
     mutator_masters,
     49,
     {"space", "A", "Aacute"},
     ".notdef",
     {{"{wdth=0,wght=700}", {"B", "E", "F", "G"}},
      {"{wdth=1000,wght=700}", {"S", "S.closed"}},
      {"{wdth=569.0780029296875,wght=700}", {"S.closed"}}},
     mutator_rules,
     14,
     "LightCondensed"},
    // The discrete width axis spans its values.
    {"mutatorsans/MutatorSans_discreteAxes.designspace",
     {{"wdth", "width", 0, 0, 1000, {}, {0, 1000}}, {"wght", "weight", 0, 0, 1000, {}}},
     mutator_masters,
     49,
     {"space", "A", "Aacute"},
     ".notdef",
     {{"{wdth=0,wght=700}", {"B", "E", "F", "G"}}, {"{wdth=1000,wght=700}", {"S", "S.closed"}}},
     mutator_rules,
     4,
     "LightCondensed"},
    {"source-sans-3-roman/SourceSans3VF-Roman.designspace",
     {{"wght", "weight", 200, 200, 900, {{200, 0}, {300, 100}, {400, 368}, {600, 600}, {700, 824}, {900, 1000}}}},
     {{"m01", "Roman", {{"wght", 200}}}, {"m02", "Semibold", {{"wght", 600}}}, {"m03", "Black", {{"wght", 900}}}},
     2497,
     {".notdef", "space", "A"},
     "rinsular.x",
     {},
     {},
     6,
     "ExtraLight"},
    {"harmattan/Harmattan.designspace",
     {{"wght", "weight", 400, 400, 700, {{400, 400}, {500, 500}, {600, 600}, {700, 700}}},
      {"wdth", "width", 100, 100, 100, {{100, 100}}},
      {"XXXX", "custom", 0, 0, 0, {{0, 0}}}},
     {{"m01", "Regular", {{"wght", 400}, {"wdth", 100}, {"XXXX", 0}}},
      {"m02", "Bold", {{"wght", 700}, {"wdth", 100}, {"XXXX", 0}}}},
     1865,
     {".notdef", "space", "exclam"},
     "_ogonek",
     {},
     {},
     4,
     "Regular"},
};

// Compares by filesystem identity rather than by text, so a path joined from a designspace's
// folder and its source filename matches the table's path. It returns nullptr when no row matches.
const UfoCase* ufo_case(const fs::path& path) {
    for (const UfoCase& c : ufo_cases)
        if (fs::equivalent(corpus() / c.path, path)) return &c;
    return nullptr;
}

}  // namespace

TEST(UfoCorpus, EveryUfoLoads) {
    REQUIRE_CORPUS_FILE(corpus() / ufo_cases[0].path);
    for (const UfoCase& c : ufo_cases) {
        // A corpus file that is absent is skipped rather than failed.
        if (!testfiles::present_or_noted((corpus() / c.path).string())) continue;
        SCOPED_TRACE(c.path);
        auto font = load_ufo(corpus() / c.path);
        ASSERT_TRUE(font) << font.error();
        const Font& f = *font;
        ASSERT_EQ(f.glyphs.size(), c.glyphs);
        for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(f.glyphs[i].name, c.first[i]);
        EXPECT_EQ(f.glyphs.back().name, c.last);
        EXPECT_EQ(figures(f, "m01"), c.drawn);
        // A single UFO always gives exactly one master.
        ASSERT_EQ(f.masters.size(), 1u);
        const Master& m = f.masters[0];
        EXPECT_EQ(kerning_pairs(m), c.kerning_pairs);
        EXPECT_EQ(f.groups.size(), c.groups);
        // count_if returns a signed difference type, so the expected count is cast to match it.
        EXPECT_EQ(std::count_if(f.glyphs.begin(), f.glyphs.end(), [](const Glyph& g) { return !g.exported; }),
                  static_cast<std::ptrdiff_t>(c.not_exported));
        EXPECT_EQ(f.info.upm, c.upm);
        EXPECT_EQ(f.info.family, c.family);
        EXPECT_EQ(m.name, c.style);
        EXPECT_EQ(m.ascender, c.ascender);
        EXPECT_EQ(m.descender, c.descender);
        EXPECT_EQ(m.x_height, c.x_height);
        EXPECT_EQ(m.cap_height, c.cap_height);
        EXPECT_EQ(f.features.size(), c.feature_bytes);
    }
}

TEST(UfoCorpus, EveryDesignspaceLoads) {
    REQUIRE_CORPUS_FILE(corpus() / designspace_cases[0].path);
    for (const DesignspaceCase& c : designspace_cases) {
        SCOPED_TRACE(c.path);
        const fs::path path = corpus() / c.path;
        if (!testfiles::present_or_noted(path.string())) continue;
        auto font = load_designspace(path);
        ASSERT_TRUE(font) << font.error();
        const Font& f = *font;
        EXPECT_EQ(f.axes, c.axes);
        ASSERT_EQ(f.masters.size(), c.masters.size());
        // The document is parsed a second time only to map each master back to its source's UFO
        // file.
        auto doc = read_designspace(path);
        ASSERT_TRUE(doc);
        for (std::size_t i = 0; i < c.masters.size(); ++i) {
            const Master& m = f.masters[i];
            EXPECT_EQ(m.id, c.masters[i].id);
            EXPECT_EQ(m.name, c.masters[i].name);
            EXPECT_EQ(m.location, c.masters[i].location);
            // Each master carries exactly its own UFO's drawings.
            const auto& source = doc->sources[std::stoul(m.id.substr(1)) - 1];
            const UfoCase* u = ufo_case(path.parent_path() / source.filename);
            ASSERT_NE(u, nullptr) << source.filename;
            // Comparing against the UFO's own row shows that no master picked up another source's
            // drawings.
            EXPECT_EQ(figures(f, m.id), u->drawn) << m.id;
            EXPECT_EQ(kerning_pairs(m), u->kerning_pairs) << m.id;
        }
        ASSERT_EQ(f.glyphs.size(), c.glyphs);
        for (std::size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(f.glyphs[i].name, c.first[i]);
        EXPECT_EQ(f.glyphs.back().name, c.last);
        // Every glyph must have a layer for every master, even where that master's UFO lacks the
        // glyph. The Source Sans Semibold UFO has 235 glyphs, yet the document gives 2497.
        for (const Glyph& g : f.glyphs)
            for (const Master& m : f.masters) EXPECT_EQ(g.layers.count(m.id), 1u) << g.name << " " << m.id;

        // Gathers the glyphs that hold each intermediate layer. The names are sorted so the
        // comparison does not depend on glyph order.
        std::map<std::string, std::vector<std::string>> layers;
        for (const Glyph& g : f.glyphs)
            for (const auto& [id, layer] : g.layers)
                if (id.starts_with("{")) layers[id].push_back(g.name);
        for (auto& [id, names] : layers) std::sort(names.begin(), names.end());
        EXPECT_EQ(layers, c.layers);
        EXPECT_EQ(f.rules, c.rules);
        ASSERT_EQ(f.instances.size(), c.instances);
        EXPECT_EQ(f.instances[0].name, c.first_instance);
    }
}

// One source naming a UFO that cannot be read fails the whole document. The error is the filename
// as written, followed by the UFO reader's own text.
TEST(UfoCorpus, DesignspaceNamingAMissingUfoFails) {
    REQUIRE_CORPUS_FILE(corpus() / "mutatorsans" / "MutatorSans_missing.designspace");
    auto font = load_designspace(corpus() / "mutatorsans" / "MutatorSans_missing.designspace");
    ASSERT_FALSE(font);
    EXPECT_EQ(font.error(), "Missing.ufo : cannot access UFO package");
}

}  // namespace ufo_corpus_test
