/*
 * Checks joins mode on a project font that compiles in the background. Entering joins mode
 * replaces the glyph items with one item per pair, named first→second and carrying the pair's
 * codes and group. Pair queries give nothing while compilation is pending and answer once it is
 * ready, caching each shaped pair so that a second request returns the same pointer. A ligature
 * gives its whole outline to the first letter, while a plain pair splits into the first glyph and
 * the second glyph shifted to its place. Leaving restores the glyph items, their lookups and the
 * char map exactly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "test_files.h"
#include "geometry/path_ops.h"
#include "shaping/glyph_outline.h"
#include "source/background_compile.h"
#include "source/item_queries.h"
#include "source/joins_mode.h"
#include "source/load_font.h"
#include "source_fixtures.h"

namespace item_queries_oracle_test {

using namespace control;
using namespace control::testutil;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path fixtures = testfiles::fixture("");

// A failed load records its error as a test failure and returns a default LoadedFont, so the test
// goes on and fails on its own checks; compile=true starts the background compilation that pairs
// wait on.
LoadedFont open_ok(const fs::path& path, bool compile = false) {
    auto font = load_font({path}, compile);
    EXPECT_TRUE(font) << font.error();
    return font ? std::move(font).value() : LoadedFont{};
}

// The matrix is the identity with (dx, dy) as its translation, the way a pair's second glyph is
// placed after the first.
core::Path translated(core::Path p, double dx, double dy) { return core::transform_path(std::move(p), {1, 0, 0, 1, dx, dy}); }

const std::string two_masters = R"("masters":[{"id":"m01","name":"Light"},{"id":"m02","name":"Bold"}])";

}  // namespace

TEST(ItemQueries, JoinPairsAreShapedOnceTheContextIsReady) {
    TempFolder dir;
    // n and o form a ligature; u is the companion the pairs are shaped between.
    const std::string features = R"("features":"feature liga { sub n o by n_o; } liga;")";
    LoadedFont f = open_ok(write_project(dir,
                                         project_json({glyph_json("n", {0x6E}), glyph_json("o", {0x6F}, {"m01"}, 120),
                                                       glyph_json("u", {0x75}, {"m01"}, 90), glyph_json("n_o", {}, {"m01"}, 300)},
                                                      features)),
                           true);
    // These copies are taken before entering joins mode so that the test can prove leaving it
    // restores all three exactly.
    const std::vector<ReviewItem> glyph_items = f.items;
    const auto glyph_lookups = item_lookups(f);
    const auto char_map = f.char_map;
    // Two pairs in group 21, one per direction; each becomes one item, in the order given.
    enter_joins_mode(f, {{21, 'n', 'o'}, {21, 'o', 'n'}});
    ASSERT_EQ(f.items.size(), 2u);
    EXPECT_EQ(f.items[0].name, "n\u2192o");
    EXPECT_EQ(f.items[0].codes, (std::vector<std::uint32_t>{'n', 'o'}));
    EXPECT_EQ(f.items[0].group, 21u);
    // Pair items are found by their arrow name, so the second pair sits at index 1.
    EXPECT_EQ(f.item_named("o\u2192n").value(), 1u);

    // Compilation may already be done by now, so the empty answers (no pair, no split outline, no
    // advance) are checked only while it is still pending.
    if (poll_compile_status(f).state == CompileState::Pending) {
        EXPECT_EQ(shaped_pair(f, 0, 0), nullptr);
        EXPECT_EQ(pair_outlines(f, 0, 0), std::nullopt);
        EXPECT_EQ(item_advance(f, "n\u2192o", 0), std::nullopt);
    }
    // Everything below needs the ready shaping context, so this blocks until the compile settles.
    ASSERT_EQ(wait_for_compilation(f).status.state, CompileState::Ready);

    // The ligature: everything belongs to the first letter; the companions are not part of it.
    auto ligature = shaped_pair(f, 0, 0);
    ASSERT_TRUE(ligature);
    EXPECT_TRUE(ligature->ligature);
    EXPECT_EQ(ligature->glyphs, (std::vector<PairGlyph>{{"n_o", 0, 0, false}}));
    EXPECT_EQ(ligature->advance, 600);
    auto split = pair_outlines(f, 0, 0);
    ASSERT_TRUE(split);
    EXPECT_TRUE(split->ligature);
    EXPECT_TRUE(split->second.empty());
    EXPECT_EQ(split->first, *item_outline(f, "n_o", 0));
    // The same pointer shows that the second call came from the cache.
    EXPECT_EQ(shaped_pair(f, 0, 0), ligature) << "shaped once, then shared from the cache";

    auto pair = shaped_pair(f, 1, 0);
    ASSERT_TRUE(pair);
    EXPECT_FALSE(pair->ligature);
    // The flag marks the second letter, and its x of 240 is where pair_outlines shifts its
    // outline.
    EXPECT_EQ(pair->glyphs, (std::vector<PairGlyph>{{"o", 0, 0, false}, {"n", 240, 0, true}}));
    EXPECT_EQ(item_advance(f, "o\u2192n", 0), 440);
    split = pair_outlines(f, 1, 0);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->first, *item_outline(f, "o", 0));
    EXPECT_EQ(split->second, translated(*item_outline(f, "n", 0), 240, 0));
    // The first half followed by the second half's elements must rebuild the outline the pair item
    // reports as a whole.
    core::Path whole = split->first;
    whole.elements.insert(whole.elements.end(), split->second.elements.begin(), split->second.elements.end());
    EXPECT_EQ(item_outline(f, "o\u2192n", 0), whole);
    // Queries by glyph name and by character skip the pair items entirely.
    EXPECT_EQ(item_outline(f, "u", 0)->elements.size(), 5u) << "glyph names still answer in joins mode";
    EXPECT_EQ(glyph_name_for_char(f, 'u'), "u");
    // An item index past the two pairs, or a style the font lacks, gives nullptr rather than
    // failing.
    EXPECT_EQ(shaped_pair(f, 2, 0), nullptr);
    EXPECT_EQ(shaped_pair(f, 0, 1), nullptr);

    // Off and on again: the glyph items as they were, and a cache that starts empty.
    leave_joins_mode(f);
    EXPECT_EQ(f.items, glyph_items);
    EXPECT_EQ(item_lookups(f), glyph_lookups);
    EXPECT_EQ(f.char_map, char_map);
    // Index 0 is a glyph item again, and pairs exist only in joins mode.
    EXPECT_EQ(shaped_pair(f, 0, 0), nullptr) << "no pairs outside joins mode";
    // The shared pointer taken earlier stays valid after the cache is dropped.
    EXPECT_TRUE(ligature->glyphs.size() == 1) << "a pair handed out outlives the cache";
    enter_joins_mode(f, {{21, 'n', 'o'}});
    // Entering again builds a fresh cache with nothing shaped yet.
    EXPECT_TRUE(f.joins_state->pair_cache->pairs.empty());
    // A second enter while already in joins mode ignores its new list and keeps the one pair item.
    enter_joins_mode(f, {});
    EXPECT_EQ(f.items.size(), 1u) << "switching on twice changes nothing";
}

}  // namespace item_queries_oracle_test
