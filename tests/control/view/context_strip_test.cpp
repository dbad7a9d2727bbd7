/*
 * Checks the context around a review item. context_lines chooses the text lines that frame an item
 * from what it is: an encoded letter, a small capital, an Arabic positional form or a ligature.
 * build_context_run shapes such a line into positioned glyphs and marks the item's own glyphs as
 * targets. Small fonts built by mapping test the choice of line alone. Fixture fonts test the
 * shaping, the hand layout used when no line names the item or the font did not compile, and a
 * join pair's proof line.
 */
#include "test_files.h"
#include "view/context_strip.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "links/joins_switch.h"
#include "source/background_compile.h"
#include "source/load_font.h"

namespace control {
namespace {

// A font that maps the given characters and holds the items, nothing else.
LoadedFont mapping(std::initializer_list<std::uint32_t> mapped, std::vector<ReviewItem> items) {
    LoadedFont font;
    font.items = std::move(items);
    std::size_t i = 0;
    // Characters take indices 0, 1, 2… in the order given; insert_or_assign gives a repeated
    // character its last index.
    for (std::uint32_t c : mapped) font.char_map.insert_or_assign(c, i++);
    return font;
}

ReviewItem unencoded(std::string name, std::vector<std::uint32_t> components, std::optional<std::uint32_t> base) {
    ReviewItem item;
    item.name = std::move(name);
    item.components = components;
    item.base_char = base;
    return item;
}

TEST(ContextLines, FrameTheItemByWhatItIsAndKeepOnlyMappedCharacters) {
    ReviewItem a;
    a.name = "a";
    a.codes = {'a'};
    struct Case {
        const char* what;
        ReviewItem item;
        std::initializer_list<std::uint32_t> mapped;
        std::vector<ContextLine> lines;
    };
    const std::uint32_t beh = 0x628, seen = 0x633, hah = 0x62D;
    // Frame letters drop out when unmapped, but the item's own character never does, so with
    // nothing mapped 'a' still gives "a a". The Arabic case maps beh, seen and hah.
    const Case cases[] = {
        {"an encoded letter between n and o", a, {'a', 'n', 'o'}, {{"nnann ooaoo", {}}}},
        {"the item's own character stays even unmapped", a, {}, {{"a a", {}}}},
        {"a small capital: its base, then its base with the feature",
         unencoded("a.sc", {'a'}, 'a'), {'a', 'n', 'o'},
         {{"a  a", {}}, {"nnann ooaoo", {{"smcp", true}}}}},
        {"an Arabic final form", unencoded("hah-ar.fina", {}, hah), {beh, seen, hah},
         {{"بح   سح", {}}}},
        {"a ligature of its parts", unencoded("f_i", {'f', 'i'}, 'f'), {'f', 'i'}, {{"fi  fi", {}}}},
        {"a suffix that names nothing gives no line", unencoded("a.closed", {}, 'a'), {'a'}, {}},
    };
    // Each font holds only its case's item, so the lines depend on that item and on which
    // characters are mapped.
    for (const Case& c : cases) {
        const LoadedFont font = mapping(c.mapped, {c.item});
        EXPECT_EQ(context_lines(c.item, font), c.lines) << c.what;
    }
}

// Gives the glyph names of the run in order, or only the targets' names when targets is true.
std::vector<std::string> names_of(const ContextRun& run, bool targets) {
    std::vector<std::string> names;
    for (const ContextGlyph& g : run.glyphs) {
        if (!targets || g.target) names.push_back(g.name);
    }
    return names;
}

std::size_t item_named(const LoadedFont& font, const std::string& name) { return font.item_named(name).value(); }

TEST(BuildContextRun, ShapesTheLineWithTheCompiledFontAndTagsTheItem) {
    auto font = load_font({testfiles::fixture("fonts/MutatorSans.ttf")}, false);
    ASSERT_TRUE(font.ok()) << font.error();
    ASSERT_EQ(poll_compile_status(*font).state, CompileState::Ready);
    const auto run = build_context_run(*font, item_named(*font, "B"), 0, CompileState::Ready);
    ASSERT_TRUE(run);
    // The frame of B is H H B H H, a space, then O O B O O. Only the two B are targets.
    EXPECT_EQ(names_of(*run, false), (std::vector<std::string>{"H", "H", "B", "H", "H", "space", "O", "O", "B", "O",
                                                               "O"}));
    EXPECT_EQ(names_of(*run, true), (std::vector<std::string>{"B", "B"}));
    EXPECT_GT(run->advance, 0);
    EXPECT_GT(run->glyphs[2].x, run->glyphs[1].x);
}

// Reem Kufi shapes kaf only to its positional forms, never to the encoded kaf-ar: the letter
// still gets its Arabic line, each of its forms the target, and no Latin frame.
TEST(BuildContextRun, AnArabicLetterShapedOnlyToItsFormsKeepsItsArabicLine) {
    // Only the three positional kafs are targets, and none is the encoded kaf-ar itself.
    auto font = load_font({testfiles::fixture("fonts/ReemKufi-VF.subset.ttf")}, false);
    ASSERT_TRUE(font.ok()) << font.error();
    const auto run = build_context_run(*font, item_named(*font, "kaf-ar"), 0, CompileState::Ready);
    ASSERT_TRUE(run);
    const std::vector<std::string> targets = names_of(*run, true);
    ASSERT_EQ(targets.size(), 3u) << "the three kafs of its line";
    for (const std::string& name : targets) EXPECT_TRUE(name.starts_with("kaf-ar.")) << name;
    // In visual order, right to left: the final form is leftmost.
    EXPECT_EQ(targets, (std::vector<std::string>{"kaf-ar.fina", "kaf-ar.medi", "kaf-ar.isol"}));
    const std::vector<std::string> all = names_of(*run, false);
    EXPECT_NE(std::find(all.begin(), all.end(), "seen-ar.init"), all.end()) << "its frame letters join it";
}

TEST(BuildContextRun, FallsBackToTheItemBetweenFrameLetters) {
    auto compiled = load_font({testfiles::fixture("fonts/MutatorSans.ttf")}, false);
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    // No line names S.closed: it is set between pairs of H by their advances.
    const auto run = build_context_run(*compiled, item_named(*compiled, "S.closed"), 0, CompileState::Ready);
    ASSERT_TRUE(run);
    EXPECT_EQ(names_of(*run, false), (std::vector<std::string>{"H", "H", "S.closed", "H", "H"}));
    const double h = item_advance(*compiled, "H", 0).value();
    EXPECT_DOUBLE_EQ(run->glyphs[2].x, 2 * h);
    EXPECT_DOUBLE_EQ(run->advance, 4 * h + item_advance(*compiled, "S.closed", 0).value());

    // A source that did not compile shows every glyph that way.
    auto source = load_font({testfiles::fixture("mutatorsans/MutatorSansLightCondensed.ufo")}, false);
    ASSERT_TRUE(source.ok()) << source.error();
    const CompileState state = poll_compile_status(*source).state;
    // A UFO source that does not reach Ready, built with state Failed, gets the same hand layout.
    // An index one past the last item gives nullptr.
    EXPECT_NE(state, CompileState::Ready);
    const auto b = build_context_run(*source, item_named(*source, "B"), 0, CompileState::Failed);
    ASSERT_TRUE(b);
    EXPECT_EQ(names_of(*b, false), (std::vector<std::string>{"H", "H", "B", "H", "H"}));
    EXPECT_EQ(build_context_run(*source, source->items.size(), 0, CompileState::Failed), nullptr);
}

TEST(BuildContextRun, APairIsShownInItsProofLineWithItsThreeRunsTagged) {
    auto font = load_font({testfiles::fixture("fonts/GreatVibes-Regular.subset.ttf")}, false);
    ASSERT_TRUE(font.ok()) << font.error();
    set_joins_mode(*font, ReviewMode::Joins);
    const std::size_t pair = font->item_named(pair_name('r', 'n')).value();
    const auto run = build_context_run(*font, pair, 0, CompileState::Ready);
    ASSERT_TRUE(run);
    // The runs rn, nrnn and orno: each holds the pair, the frame letters are not tagged.
    std::size_t targets = 0;
    // At least three targets, one per run, but fewer than all glyphs, since the frame letters stay
    // untagged.
    for (const ContextGlyph& g : run->glyphs) targets += g.target;
    EXPECT_GE(targets, 3u);
    EXPECT_LT(targets, run->glyphs.size());
    EXPECT_GT(run->advance, 0);
}

}  // namespace
}  // namespace control
