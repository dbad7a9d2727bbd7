/*
 * Tests load_font on projects, UFO and designspace sources, and TTF, OTF, WOFF and WOFF2 files. It
 * checks which inputs are refused and with what message; the family, items, styles, first location
 * and units per em of each kind; how several compiled files merge into one style list sorted by
 * weight; and how compiled glyph names are made up and made unique. expect_consistent holds the
 * invariants every loaded font must keep, and each corpus case is skipped when its file is absent.
 */
#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <map>

#include "source/background_compile.h"
#include "source/compiled_fonts.h"
#include "shaping/font_queries.h"
#include "source/load_font.h"
#include "source/review_items.h"
#include "source_fixtures.h"
#include "test_files.h"

namespace load_font_test {

using namespace control;
using namespace control::testutil;
namespace fs = std::filesystem;

namespace {

// Cases under this root are skipped, or return early, when their file is not present.
fs::path corpus() { return testfiles::corpus_root(); }
const fs::path fixtures = testfiles::fixtures_root();

// Loads without requesting compilation and names the first path alongside any error.
LoadedFont open_ok(const std::vector<fs::path>& paths) {
    auto font = load_font(paths, false);
    EXPECT_TRUE(font) << paths.front() << ": " << font.error();
    return font ? std::move(font).value() : LoadedFont{};
}

// Gives the first n item names, or fewer when the font has fewer items.
std::vector<std::string> names_of(const std::vector<ReviewItem>& items, std::size_t n) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < std::min(n, items.size()); ++i) names.push_back(items[i].name);
    return names;
}

std::vector<std::string> style_names(const LoadedFont& f) {
    std::vector<std::string> names;
    for (const FontStyle& s : f.styles) names.push_back(s.name);
    return names;
}

/// What every loaded font keeps: items in group order, maps that describe them,
/// styles that point at a file.
void expect_consistent(const LoadedFont& f) {
    // Groups never decrease along the item list.
    for (std::size_t i = 1; i < f.items.size(); ++i) ASSERT_LE(f.items[i - 1].group, f.items[i].group) << i;
    // Later indexes overwrite earlier ones, so a name listed twice must resolve to its last item.
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < f.items.size(); ++i) last[f.items[i].name] = i;
    for (const auto& [name, index] : last) ASSERT_EQ(f.item_named(name), index) << name;
    // emplace keeps the first item of each code point, and the char map must hold exactly these
    // entries.
    std::map<std::uint32_t, std::size_t> first;
    for (std::size_t i = 0; i < f.items.size(); ++i)
        for (std::uint32_t c : f.items[i].codes) first.emplace(c, i);
    ASSERT_EQ(first.size(), f.char_map.size());
    for (const auto& [c, index] : first) ASSERT_EQ(f.char_map.find(c), index);
    // A font with a source model has no compiled entries and a single path; otherwise there is one
    // compiled entry per path, and each style's font_index points inside them.
    if (f.model) {
        EXPECT_TRUE(f.compiled.empty());
        EXPECT_EQ(f.paths.size(), 1u);
    } else {
        EXPECT_EQ(f.compiled.size(), f.paths.size());
        for (const FontStyle& s : f.styles) EXPECT_LT(s.font_index, f.compiled.size());
        for (const CompiledFont& c : f.compiled) {
            // Each name maps back to its own id only if every name in the file is unique.
            for (std::size_t g = 0; g < c.glyph_names().size(); ++g)
                ASSERT_EQ(c.glyph_id(c.glyph_names()[g]), g) << "glyph names are unique: " << c.glyph_names()[g];
        }
    }
    // One stamp is kept per path.
    EXPECT_EQ(f.stamps.size(), f.paths.size());
}

using Loc = std::vector<core::AxisSetting>;

}  // namespace

TEST(LoadFont, RefusesWhatItCannotOpen) {
    TempFolder dir;
    write_text(dir / "junk.ttf", "not a font at all");
    write_text(dir / "junk.woff", "wOFFnope");
    const fs::path missing = dir / "missing.ttf";
    struct Case {
        std::vector<fs::path> paths;
        std::string error;
    };
    // Each message names the file and the reason. An empty list, and any mix that holds a source,
    // is refused before a file is read, as is an unknown extension, even when an earlier path is
    // missing.
    const Case cases[] = {
        {{}, "aucun fichier"},
        {{fixtures / "mutatorsans/MutatorSansLightCondensed.ufo", fixtures / "fonts/TestTTF.ttf"},
         "une seule source à la fois (.vellumar, .glyphs, .ufo, .designspace)"},
        {{fixtures / "fonts/TestTTF.ttf", fixtures / "fonts/Harmattan-Regular.v4.400.subset.ttf",
          fixtures / "mutatorsans/MutatorSans.designspace"},
         "une seule source à la fois (.vellumar, .glyphs, .ufo, .designspace)"},
        // The unknown file is named before any file is read (the first does not exist).
        {{missing, dir / "notes.txt", fixtures / "fonts/TestTTF.ttf"}, (dir / "notes.txt").string() + " : format non reconnu"},
        {{dir / ".ufo"}, (dir / ".ufo").string() + " : format non reconnu"},
        {{missing}, missing.string() + " : No such file or directory"},
        {{fixtures / "fonts/TestTTF.ttf", dir / "junk.ttf"},
         (dir / "junk.ttf").string() + " : Invalid sfnt version 0x6E6F7420"},
        {{dir / "junk.woff"}, (dir / "junk.woff").string() + " : pas un fichier WOFF"},
        {{fixtures / "fonts/TestWOFF2.woff2"},
         (fixtures / "fonts/TestWOFF2.woff2").string() +
             " : table glyf transformée : ce décodeur ne lit que les WOFF2 sans transformation de glyf"},
        // A source reader's own text, unchanged.
        {{fixtures / "mutatorsans/MutatorSans_missing.designspace"}, ""},
    };
    // Compilation is requested here, yet the check after the loop shows that no failed load
    // started a worker.
    for (const Case& c : cases) {
        auto font = load_font(c.paths, true);
        ASSERT_FALSE(font) << (c.paths.empty() ? fs::path() : c.paths.back());
        if (!c.error.empty()) EXPECT_EQ(font.error(), c.error);
        else EXPECT_TRUE(font.error().find("Missing.ufo") != std::string::npos) << font.error();
    }
    EXPECT_EQ(compile_workers_alive(), 0u) << "a failed load starts no worker";
}

TEST(LoadFont, OpensEveryKindOfCorpusFont) {
    struct Case {
        fs::path path;
        std::string family;
        std::size_t items;
        std::vector<std::string> first_items;
        std::vector<std::string> styles;  // all of them, or the first ones when `style_count` says more
        std::size_t style_count;
        Loc first_location;
        double upm;
    };
    const std::vector<std::string> mutator_first = {"space", "comma", "period", "colon"};
    const std::vector<std::string> test_font = {"space", "period", ".null", "CR", "ellipsis", ".notdef"};
    // style_count is the full number of styles, while styles lists only the first ones;
    // first_location is empty for single-style fonts without axes.
    const Case cases[] = {
        {fixtures / "mutatorsans/MutatorSansLightCondensed.ufo", "MutatorSans", 49, mutator_first, {"LightCondensed"}, 1, {}, 1000},
        {fixtures / "mutatorsans/MutatorSans.designspace", "MutatorSans", 49, mutator_first,
         {"LightCondensed", "BoldCondensed", "LightWide", "BoldWide"}, 4, {{"wdth", 0}, {"wght", 0}}, 1000},
        {fixtures / "fonts/MutatorSans-VF.ttf", "MutatorMathTest", 49, mutator_first,
         {"LightCondensed", "BoldCondensed", "LightWide", "BoldWide", "Medium_Narrow_I"}, 12, {{"wdth", 0}, {"wght", 0}}, 1000},
        {fixtures / "sfnt/MutatorSans-VF.untransformed.woff2", "MutatorMathTest", 49, mutator_first, {"LightCondensed"}, 12,
         {{"wdth", 0}, {"wght", 0}}, 1000},
        {fixtures / "fonts/TestTTF.ttf", "Test TTF", 6, test_font, {"Regular"}, 1, {}, 1000},
        {fixtures / "fonts/TestOTF.otf", "Test OTF", 6, test_font, {"Regular"}, 1, {}, 1000},
        {fixtures / "fonts/TestWOFF.woff", "Test OTF", 6, test_font, {"Regular"}, 1, {}, 1000},
        // No name table: the family is the file's stem, the instances are named by their location.
        {fixtures / "fonts/NotoSans-VF-cubic.subset.ttf", "NotoSans-VF-cubic.subset", 2, {"a", ".notdef"},
         {"wght=100 wdth=100 CTGR=0", "wght=200 wdth=100 CTGR=0"}, 72, {{"wght", 100}, {"wdth", 100}, {"CTGR", 0}}, 1000},
        {fixtures / "fonts/Amstelvar-avar2.subset.ttf", "Amstelvar Roman", 5, {"T", "e", "s", "t", ".notdef"},
         {"Regular"}, 1, {}, 2000},
        {fixtures / "fonts/GreatVibes-Regular.subset.ttf", "Great Vibes", 86, {"space"}, {"Regular"}, 1, {}, 1000},
        {fixtures / "fonts/Harmattan-Regular.v4.400.subset.ttf", "Harmattan", 146, {"space"}, {"Regular"}, 1, {}, 2048},
        {corpus() / "great-vibes/GreatVibes-Regular.ttf", "Great Vibes", 2025, {"space", "exclam", "quotedbl"}, {"Regular"}, 1, {}, 1000},
        {corpus() / "reem-kufi/ReemKufi-VF.ttf", "Reem Kufi", 815, {"space", "exclam"},
         {"Regular", "Medium", "SemiBold", "Bold"}, 4, {{"wght", 400}}, 1000},
        {corpus() / "harmattan/Harmattan.designspace", "Harmattan", 1863, {"space", "exclam"}, {"Regular", "Bold"}, 2,
         {{"wght", 400}, {"wdth", 100}, {"XXXX", 0}}, 2048},
        {corpus() / "glyphs-unit-test/GlyphsUnitTestSans3.glyphspackage", "Glyphs Unit Test Sans", 9, {"A"}, {"Regular", "Light", "Bold"}, 3, {{"wght", 90}}, 1000},
        // Its space has U+00A0 before U+0020, so it goes to Latin-1.
        {corpus() / "source-sans-3-roman/SourceSans3VF-Roman.designspace", "Source Sans 3 VF", 2497,
         {"exclam", "quotedbl", "numbersign"}, {"Roman", "Semibold", "Black"}, 3, {{"wght", 200}}, 1000},
    };
    for (const Case& c : cases) {
        // Absent corpus files are noted and their case skipped.
        if (!testfiles::present_or_noted(c.path.string())) continue;
        SCOPED_TRACE(c.path.filename().string());
        LoadedFont f = open_ok({c.path});
        EXPECT_EQ(f.family, c.family);
        EXPECT_EQ(f.items.size(), c.items);
        EXPECT_EQ(names_of(f.items, c.first_items.size()), c.first_items);
        EXPECT_EQ(f.styles.size(), c.style_count);
        std::vector<std::string> shown = style_names(f);
        // Only as many leading style names as the case lists are compared.
        shown.resize(std::min(shown.size(), c.styles.size()));
        EXPECT_EQ(shown, c.styles);
        if (!f.styles.empty()) {
            EXPECT_EQ(f.styles.front().location, c.first_location);
        }
        EXPECT_EQ(f.upm, c.upm);
        EXPECT_EQ(f.paths, std::vector<fs::path>{c.path});
        // A stamp must have been taken for the opened file.
        ASSERT_TRUE(f.stamps.front().has_value());
        expect_consistent(f);
        // With no compilation requested, a source model reports Failed while compiled files report
        // Ready.
        EXPECT_EQ(poll_compile_status(f).state, f.model ? CompileState::Failed : CompileState::Ready);
    }
}

TEST(LoadFont, SourceStylesFollowTheMasters) {
    REQUIRE_CORPUS_FILE(corpus() / "source-sans-3-roman/SourceSans3VF-Roman.designspace");
    LoadedFont f = open_ok({corpus() / "source-sans-3-roman/SourceSans3VF-Roman.designspace"});
    ASSERT_EQ(f.styles.size(), 3u);
    ASSERT_TRUE(f.model);
    // Master locations are user values: the map's design values (0, 600, 1000) never show.
    const float weights[] = {200, 600, 900};
    // Each style copies its master's id, user location, weight, ascender and cap height, and all
    // three styles point at font index 0.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.styles[i].master_id, f.model->masters[i].id);
        EXPECT_EQ(f.styles[i].location, (Loc{{"wght", weights[i]}}));
        EXPECT_EQ(f.styles[i].weight, weights[i]);
        EXPECT_EQ(f.styles[i].ascender, f.model->masters[i].ascender);
        EXPECT_EQ(f.styles[i].cap_height, f.model->masters[i].cap_height);
        EXPECT_EQ(f.styles[i].font_index, 0u);
    }
    // The master sets only wght, so opsz takes its default of 12 in the user location.
    core::Font model;
    model.axes = {{"wght", "Weight", 100, 400, 900, {}}, {"opsz", "Size", 8, 12, 72, {}}};
    model.masters.front().location = {{"wght", 700}};
    EXPECT_EQ(master_user_location(model, model.masters.front()), (Loc{{"wght", 700}, {"opsz", 12}}));
    // With no wght axis, the style weight falls back to 400.
    EXPECT_EQ(master_styles(core::Font{}).front().weight, 400) << "no wght axis";
}

TEST(LoadFont, CompiledFontsTogetherAreSortedByWeight) {
    const fs::path bold = fixtures / "fonts/Harmattan-Bold.v4.400.subset.ttf";
    const fs::path regular = fixtures / "fonts/Harmattan-Regular.v4.400.subset.ttf";
    // Bold is given first; styles sort by weight, so Regular points at file 1 and Bold at file 0,
    // while paths keep the order given.
    LoadedFont f = open_ok({bold, regular});
    ASSERT_EQ(style_names(f), (std::vector<std::string>{"Regular", "Bold"}));
    EXPECT_EQ(f.styles[0].font_index, 1u);
    EXPECT_EQ(f.styles[1].font_index, 0u);
    EXPECT_EQ(f.styles[0].weight, 400);
    EXPECT_EQ(f.styles[1].weight, 700);
    EXPECT_TRUE(f.styles[0].location.empty());
    EXPECT_EQ(f.family, "Harmattan");
    EXPECT_EQ(f.upm, 2048);
    EXPECT_EQ(f.paths, (std::vector<fs::path>{bold, regular}));
    EXPECT_EQ(f.items.size(), 146u);
    expect_consistent(f);

    // Same style names from two files: the later one takes its file's stem.
    LoadedFont two = open_ok({fixtures / "fonts/TestTTF.ttf", fixtures / "fonts/TestOTF.otf"});
    EXPECT_EQ(style_names(two), (std::vector<std::string>{"Regular", "Regular (TestOTF)"}));
    // Glyph names shared by both files give one item each, hence 6 rather than 12.
    EXPECT_EQ(two.items.size(), 6u) << "the same glyph names are listed once";
    EXPECT_EQ(two.family, "Test TTF");

    // Two variable files: every instance, by weight, then by file.
    const fs::path reem_kufi = corpus() / "reem-kufi/ReemKufi-VF.ttf";
    if (!testfiles::present_or_noted(reem_kufi.string())) return;
    LoadedFont vf = open_ok({reem_kufi, fixtures / "fonts/MutatorSans-VF.ttf"});
    ASSERT_EQ(vf.styles.size(), 16u);
    // Styles run by weight, and ties by file index.
    for (std::size_t i = 1; i < vf.styles.size(); ++i) {
        const FontStyle& a = vf.styles[i - 1];
        const FontStyle& b = vf.styles[i];
        EXPECT_TRUE(a.weight < b.weight || (a.weight == b.weight && a.font_index <= b.font_index)) << i;
    }
    // MutatorSans's LightCondensed has the lowest weight of all 16 instances, so it comes first.
    EXPECT_EQ(vf.styles.front().name, "LightCondensed");
}

TEST(LoadFont, InstancesNamedAlikeAreToldApartByTheirLocation) {
    // The VF's last instance bears the name of its eighth.
    LoadedFont vf = open_ok({fixtures / "fonts/MutatorSans-VF.ttf"});
    ASSERT_EQ(vf.styles.size(), 12u);
    std::set<std::string> names;
    for (const FontStyle& style : vf.styles) names.insert(style.name);
    EXPECT_EQ(names.size(), 12u);
    // Style 7 keeps the name the file gives it; the last style, which repeats that name, is
    // renamed by its axis values.
    EXPECT_EQ(vf.styles[7].name, "width_794.52_weight_775.61");
    EXPECT_EQ(vf.styles[11].name, "wdth=500 wght=500");
}

TEST(LoadFont, CompiledGlyphNames) {
    // Glyph 1 and 3 unnamed but mapped, glyph 7 unnamed and unmapped, "x" twice.
    const std::vector<std::string> own = {"", "", "x", "", "x", "a", "a.001", ""};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cmap = {{0x41, 1}, {0xE9, 3}, {0x1E9B, 3}, {0x100, 1}};
    // Glyph 0 becomes .notdef; unnamed mapped glyphs take a character name (glyph 1, from 0x41 and
    // 0x100, is A; glyph 3 is eacute); the second x becomes x.001; unnamed unmapped ids, and ids
    // past the list up to the count of 9, become glyph plus five digits.
    EXPECT_EQ(compiled_glyph_names(own, cmap, 9),
              (std::vector<std::string>{".notdef", "A", "x", "eacute", "x.001", "a", "a.001", "glyph00007", "glyph00008"}));
    EXPECT_EQ(compiled_glyph_names({}, {}, 2), (std::vector<std::string>{".notdef", "glyph00001"}));

    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> unique;
    };
    // A repeat takes the next .NNN suffix not used anywhere in the list: a.001 appears later, so
    // the second a becomes a.002, and a second b.001 becomes b.001.001.
    const Case cases[] = {
        {{"x", "x", "x"}, {"x", "x.001", "x.002"}},
        {{"a", "a", "a.001"}, {"a", "a.002", "a.001"}},
        {{"a", "a.001", "a", "a"}, {"a", "a.001", "a.002", "a.003"}},
        {{"b", "b.001", "b", "b.001"}, {"b", "b.001", "b.002", "b.001.001"}},
    };
    for (const Case& c : cases) EXPECT_EQ(unique_glyph_names(c.names), c.unique);
}

TEST(LoadFont, CompiledNamesAreTheFontsOwnListWhenTheyNeedNoChange) {
    // A file whose post names are all there and all different keeps no copy of them;
    // one whose names are made up (post format 3) holds the names it made. Either
    // way the names are those of the plain naming rule.
    struct Case {
        const char* file;
        bool shared;
    };
    const Case cases[] = {{"fonts/GreatVibes-Regular.subset.ttf", true},
                          {"fonts/Harmattan-Regular.v4.400.subset.ttf", true},
                          {"fonts/TestTTF.ttf", true},
                          {"fonts/Amstelvar-avar2.subset.ttf", false},
                          {"fonts/NotoSans-VF-cubic.subset.ttf", false}};
    // shared means the names needed no change, so glyph_names() returns the font's own vector, the
    // same address, and changed_names stays empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const LoadedFont f = open_ok({fixtures / c.file});
        ASSERT_EQ(f.compiled.size(), 1u);
        const CompiledFont& file = f.compiled[0];
        const core::ShapingFont& font = *file.font;
        // Made-up names are treated as absent, so the plain rule names those glyphs from the cmap
        // or by id.
        const std::vector<std::string> own = font.glyph_names_made_up ? std::vector<std::string>{} : font.glyph_names;
        EXPECT_EQ(file.glyph_names(), compiled_glyph_names(own, core::character_map(font), font.glyph_names.size()));
        EXPECT_EQ(&file.glyph_names() == &font.glyph_names, c.shared);
        EXPECT_EQ(file.changed_names.empty(), c.shared);
    }
}

TEST(LoadFont, CompiledItemsAreThoseOfTheNamedGlyphList) {
    // One file's items are made through its own name index and code lists; they must
    // be the items of the plain list of its names and code points, alternates whose
    // base name is an encoded glyph ("seen-ar.fina", "eacute.fina") included.
    for (const char* file : {"fonts/ReemKufi-VF.subset.ttf", "fonts/GreatVibes-Regular.subset.ttf",
                             "fonts/Harmattan-Regular.v4.400.subset.ttf", "fonts/TestOTF.otf",
                             "fonts/MutatorSans-VF.ttf"}) {
        SCOPED_TRACE(file);
        const LoadedFont f = open_ok({fixtures / file});
        ASSERT_EQ(f.compiled.size(), 1u);
        const CompiledFont& c = f.compiled[0];
        // The reference list has one entry per glyph id, with each cmap code appended to its
        // glyph.
        std::vector<NamedCodes> glyphs;
        for (const std::string& name : c.glyph_names()) glyphs.push_back({name, {}});
        for (const auto& [code, glyph] : core::character_map(*c.font)) glyphs.at(glyph).codes.push_back(code);
        LoadedFont reference;
        // Building items from that plain list must give the same items, lookups and char map as
        // the loaded font.
        build_glyph_items(reference, glyphs);
        EXPECT_EQ(f.items, reference.items);
        EXPECT_EQ(item_lookups(f), item_lookups(reference));
        EXPECT_EQ(f.char_map, reference.char_map);
    }
    const LoadedFont kufi = open_ok({fixtures / "fonts/ReemKufi-VF.subset.ttf"});
    EXPECT_EQ(kufi.items.at(kufi.item_named("seen-ar.fina").value()).base_char, 0x633u) << "found through the name index";
}

TEST(LoadFont, ProjectFilesGiveTheirGlyphList) {
    TempFolder dir;
    struct Case {
        std::string json;
        std::string file;
        std::string family;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        // Nothing exported: every glyph; one exported: that one alone.
        {project_json({glyph_json("b", {0x62}, {"m01"}, 100, false), glyph_json("a", {0x61}, {"m01"}, 100, false)}),
         "none.vellumar", "Essai", {"a", "b"}},
        {project_json({glyph_json("b", {0x62}), glyph_json("a", {0x61}, {"m01"}, 100, false)}), "one.quillvane", "Essai", {"b"}},
        {R"({"info":{"family":" \u00a0 "},"glyphs":[]})", "Blank Family.vellumar", "Blank Family", {}},
        // Review order: encoded by group and character, then unencoded by character and name.
        {project_json({glyph_json("a.sc", {}), glyph_json("a", {0x61}), glyph_json("A", {0x41}), glyph_json("zero", {0x30}),
                       glyph_json("a.alt", {}), glyph_json("eacute", {0xE9}), glyph_json("A.alt", {}),
                       glyph_json("mystery", {})}),
         "order.vellumar", "Essai", {"zero", "A", "a", "A.alt", "a.alt", "a.sc", "eacute", "mystery"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Projects are read under either file extension used in these cases.
        LoadedFont f = open_ok({write_project(dir, c.json, c.file)});
        EXPECT_EQ(f.family, c.family);
        // 100 is more than any case has, so every item is compared.
        EXPECT_EQ(names_of(f.items, 100), c.items);
        expect_consistent(f);
        // An empty glyph list leaves both the name index and the char map empty.
        if (c.items.empty()) {
            EXPECT_TRUE(f.item_index.empty());
            EXPECT_TRUE(f.char_map.empty());
        }
    }
}

TEST(LoadFont, CharMapKeepsTheFirstItemOfACodePoint) {
    TempFolder dir;
    const auto path = write_project(
        dir, project_json({glyph_json("Angstrom", {0x212B}), glyph_json("Aring", {0xC5, 0x212B}), glyph_json("A", {0x41})}));
    LoadedFont f = open_ok({path});
    // Items sort A, Aring, Angstrom, so Aring claims U+212B first even though Angstrom lists only
    // that code.
    ASSERT_EQ(names_of(f.items, 3), (std::vector<std::string>{"A", "Aring", "Angstrom"}));
    EXPECT_EQ(f.items[1].codes, (std::vector<std::uint32_t>{0xC5, 0x212B}));
    EXPECT_EQ(f.items[1].group, 1u);
    EXPECT_EQ(f.char_map.find(0x212B), 1u) << "Aring comes first in item order";
    EXPECT_EQ(f.char_map.find(0xC5), 1u);
}

TEST(LoadFont, PendingOpenPathsAreTakenOnce) {
    // This first take expects an empty queue, since nothing has been queued yet.
    EXPECT_TRUE(take_pending_open_paths().empty());
    queue_open_paths({"a.ufo"});
    queue_open_paths({"b.ttf", "c.ttf"});
    // Paths queued across calls come out together, in the order they were queued, and taking them
    // empties the queue.
    EXPECT_EQ(take_pending_open_paths(), (std::vector<fs::path>{"a.ufo", "b.ttf", "c.ttf"}));
    EXPECT_TRUE(take_pending_open_paths().empty());
}

}  // namespace load_font_test
