#include <gtest/gtest.h>

#include "../temp_folder.h"
#include "../source/source_fixtures.h"
#include "test_files.h"
#include "links/join_walk.h"
#include "links/joins_switch.h"
#include "source/item_queries.h"
#include "source/joins_mode.h"
#include "source/load_font.h"

using namespace control;

namespace {

struct JoinProgress {
    std::size_t visited = 0;     ///< slots visited, at most `total`
    std::size_t total = 0;       ///< pairs × visible styles
    std::size_t unmeasured = 0;  ///< visited slots that gave no measure: joins that could not be measured

    bool operator==(const JoinProgress&) const = default;
};

/// Where the walk stands for these visible styles; a walk over other styles has
/// visited nothing of them yet.
JoinProgress join_progress(const JoinWalk& walk, std::size_t pair_count, std::span<const std::size_t> visible_styles) {
    JoinProgress p;
    p.total = pair_count * visible_styles.size();
    if (!std::equal(visible_styles.begin(), visible_styles.end(), walk.styles.begin(), walk.styles.end())) return p;
    p.visited = std::min(walk.measured_count, p.total);
    const std::size_t v = visible_styles.size();
    for (std::size_t k = 0; k < p.visited; ++k)
        if (!walk.measurements.count({k / v, visible_styles[k % v]})) ++p.unmeasured;
    return p;
}

const std::filesystem::path k_regular = testfiles::fixture("fonts/Harmattan-Regular.v4.400.subset.ttf");
const std::filesystem::path k_bold = testfiles::fixture("fonts/Harmattan-Bold.v4.400.subset.ttf");

/// Harmattan's Regular and Bold, as two styles, with three pairs under review; no style
/// when the fonts do not load.
LoadedFont harmattan_with_pairs() {
    auto font = load_font({k_regular, k_bold}, false);
    if (!font.ok()) {
        ADD_FAILURE() << font.error();
        return {};
    }
    enter_joins_mode(*font, {{21, 'n', 'o'}, {21, 'o', 'n'}, {21, 'n', 'n'}});
    return std::move(*font);
}

using Styles = std::vector<std::size_t>;
constexpr std::chrono::steady_clock::duration k_one_at_a_time{0};
constexpr std::chrono::seconds k_plenty{600};

}  // namespace

TEST(JoinWalk, SlicesVisibleStylesAndProgress) {
    const LoadedFont font = harmattan_with_pairs();
    ASSERT_EQ(font.styles.size(), 2u);
    JoinWalk walk;
    const Styles regular{0}, both{0, 1};

    // The first measure of a slice always runs, however short the slice.
    EXPECT_FALSE(measure_join_slice(font, regular, walk, k_one_at_a_time));
    EXPECT_EQ(walk.measured_count, 1u);
    EXPECT_EQ(join_progress(walk, font.items.size(), regular), (JoinProgress{1, 3, 0}));
    EXPECT_TRUE(measure_join_slice(font, regular, walk, k_plenty));
    EXPECT_EQ(walk.measurements.size(), 3u);
    EXPECT_EQ(join_progress(walk, font.items.size(), regular), (JoinProgress{3, 3, 0}));
    const JoinMeasure kept = walk.measurements.at({0, 0});

    // Showing the Bold restarts the walk over every slot: the Regular's measures stay,
    // the Bold's get measured, and progress does not claim the end before that.
    EXPECT_EQ(join_progress(walk, font.items.size(), both).visited, 0u);
    EXPECT_FALSE(measure_join_slice(font, both, walk, k_one_at_a_time));
    EXPECT_EQ(join_progress(walk, font.items.size(), both), (JoinProgress{1, 6, 0}));
    EXPECT_TRUE(measure_join_slice(font, both, walk, k_plenty));
    EXPECT_EQ(join_progress(walk, font.items.size(), both), (JoinProgress{6, 6, 0}));
    EXPECT_EQ(walk.measurements.size(), 6u);
    EXPECT_EQ(walk.measurements.at({0, 0}), kept);
    EXPECT_TRUE(walk.measurements.count({1, 1}));

    // Harmattan's Latin letters do not join: the group does not mostly touch.
    EXPECT_TRUE(walk.measurements.at({0, 0}).gap);
    EXPECT_TRUE(walk.touching_groups.empty());

    EXPECT_EQ(visible_measures(walk.measurements, 3, both), (std::vector<const JoinMeasure*>{nullptr, nullptr}));
    EXPECT_EQ(visible_measures(walk.measurements, 0, Styles{1}).front(), &walk.measurements.at({0, 1}));

    clear_join_walk(walk);
    EXPECT_TRUE(walk.measurements.empty());
    EXPECT_EQ(walk.measured_count, 0u);
}

TEST(JoinWalk, WaitsForTheCompilationAndForJoinsMode) {
    testutil::TempFolder dir;
    const auto path = dir / "essai.vellumar";
    testutil::write_text(path, R"({"glyphs":[{"name":"n","unicodes":[110]},{"name":"o","unicodes":[111]}]})");
    auto font = load_font({path}, false);
    ASSERT_TRUE(font.ok()) << font.error();
    JoinWalk walk;
    EXPECT_FALSE(measure_join_slice(*font, Styles{0}, walk, k_plenty));  // glyph mode
    EXPECT_EQ(walk.measured_count, 0u);

    set_joins_mode(*font, ReviewMode::Joins);
    font->compile = std::make_shared<CompileSlot>();  // as while a worker still compiles
    EXPECT_FALSE(measure_join_slice(*font, Styles{0}, walk, k_plenty));
    EXPECT_EQ(walk.measured_count, 0u);

    // Without a compiled context nothing can be shaped: every slot is visited, none measured.
    font->compile = std::make_shared<CompileSlot>(CompileOutcome{std::string("échec")});
    EXPECT_TRUE(measure_join_slice(*font, Styles{0}, walk, k_plenty));
    EXPECT_EQ(join_progress(walk, font->items.size(), Styles{0}), (JoinProgress{4, 4, 4}));
}

TEST(JoinsSwitch, OnAndOff) {
    auto loaded = load_font({k_regular}, false);
    ASSERT_TRUE(loaded.ok());
    LoadedFont& font = *loaded;
    const auto glyph_items = font.items;
    const auto glyph_lookups = testutil::item_lookups(font);
    const auto char_map = font.char_map;

    set_joins_mode(font, ReviewMode::Glyphs);  // already in glyph mode
    EXPECT_EQ(font.items, glyph_items);

    set_joins_mode(font, ReviewMode::Joins);
    ASSERT_TRUE(font.joins_state);
    EXPECT_EQ(font.items.size(), font.joins_state->pairs.size());
    const std::size_t no = font.item_named("n\u2192o").value();
    EXPECT_EQ(font.items[no].codes, (std::vector<std::uint32_t>{'n', 'o'}));
    EXPECT_EQ(font.items[no].group, 21u);
    ASSERT_TRUE(shaped_pair(font, no, 0));
    set_joins_mode(font, ReviewMode::Joins);  // again: the cache keeps its entry
    EXPECT_EQ(font.joins_state->pair_cache->pairs.size(), 1u);

    set_joins_mode(font, ReviewMode::Glyphs);
    EXPECT_FALSE(font.joins_state);
    EXPECT_EQ(font.items, glyph_items);
    EXPECT_EQ(testutil::item_lookups(font), glyph_lookups);
    EXPECT_EQ(font.char_map, char_map);
    set_joins_mode(font, ReviewMode::Joins);
    EXPECT_TRUE(font.joins_state->pair_cache->pairs.empty());

    // A font that maps none of the join letters has no pair to review.
    font.char_map.clear();
    set_joins_mode(font, ReviewMode::Glyphs);
    set_joins_mode(font, ReviewMode::Joins);
    EXPECT_TRUE(font.items.empty());
    EXPECT_TRUE(font.item_index.empty());
    set_joins_mode(font, ReviewMode::Glyphs);
    EXPECT_EQ(font.items, glyph_items);
}
