// The join measurement walk of the joins mode, over a compiled font (ready at once).
#include "test_files.h"
#include "app_fixture.h"
#include "app_probe.h"

#include "links/join_verdict.h"
#include "source/joins_mode.h"

namespace control::testing {
namespace {

class AppJoins : public AppFixture {
protected:
    /// The variable MutatorSans with its named instances as styles, reviewing these pairs.
    std::unique_ptr<App> open_pairs(const std::vector<JoinPair>& pairs) {
        StartOptions start;
        start.fonts = {testfiles::fixture("fonts/MutatorSans-VF.ttf")};
        start.review_mode = ReviewMode::Joins;
        auto app = make_app(start);
        if (!app->font) {
            ADD_FAILURE() << "MutatorSans-VF.ttf did not open";
            return nullptr;
        }
        // The walk is tested over a few pairs given here rather than the font's whole list.
        leave_joins_mode(*app->font);
        enter_joins_mode(*app->font, pairs);
        app->keeper_rig().review().hidden.clear();
        AppProbe{*app}.clear_measurements();
        AppProbe{*app}.rebuild_item_list();
        return app;
    }
};

TEST_F(AppJoins, TheWalkVisitsEveryPairInEveryVisibleStyleInSlices) {
    std::vector<JoinPair> pairs;
    for (char first : std::string("ABCDE")) pairs.push_back({22, std::uint32_t(first), 'A'});
    auto app = open_pairs(pairs);
    ASSERT_TRUE(app);
    const std::size_t styles = app->visible_styles().size();
    ASSERT_GE(styles, 2u);
    EXPECT_EQ(app->measure_progress(), (std::pair<std::size_t, std::size_t>{0, pairs.size() * styles}));

    // Each reading of the clock takes 7 ms and the first slot runs unasked: a slice has room
    // for two measures.
    desktop.monotonic_step = 0.007;
    frame(*app, 0.1);
    EXPECT_EQ(app->join_walk.measured_count, 2u);
    EXPECT_EQ(shell.repaint_after, 0.6);  // the frame's own request comes last; the slice's was 0
    desktop.monotonic_step = 0;
    frame(*app, 0.2);
    EXPECT_EQ(app->measure_progress(), (std::pair{pairs.size() * styles, pairs.size() * styles}));
    // Slot k is pair k ÷ v in visible style k mod v: every pair has a measure in every style.
    for (std::size_t pair = 0; pair < pairs.size(); ++pair) {
        for (std::size_t style : app->visible_styles()) EXPECT_TRUE(app->join_walk.measurements.contains({pair, style}));
    }
    EXPECT_NE(AppProbe{*app}.join_verdict(0), JoinVerdict::NotMeasured);

    // Hiding a style changes the slots without forgetting what was measured.
    run(*app, cmd::ToggleStyleHidden{0});
    EXPECT_EQ(app->measure_progress().second, pairs.size() * (styles - 1));
    EXPECT_EQ(app->join_walk.measurements.size(), pairs.size() * styles);
    run(*app, cmd::SetReviewMode{ReviewMode::Glyphs});
    EXPECT_TRUE(app->join_walk.measurements.empty());
    EXPECT_EQ(app->join_walk.measured_count, 0u);
}

TEST_F(AppJoins, OpeningInJoinsModeReviewsTheFontsPairs) {
    StartOptions start;
    start.fonts = {testfiles::fixture("fonts/GreatVibes-Regular.subset.ttf")};
    start.review_mode = ReviewMode::Joins;
    auto app = make_app(start);
    ASSERT_TRUE(app->font && app->font->joins_state);
    EXPECT_FALSE(app->font->joins_state->pairs.empty());
    EXPECT_EQ(app->font->items.size(), app->font->joins_state->pairs.size());
}

TEST_F(AppJoins, AStyleShownAfterTheWalkEndedIsMeasuredToo) {
    auto app = open_pairs({{22, 'A', 'B'}, {22, 'B', 'A'}, {22, 'H', 'A'}});
    ASSERT_TRUE(app);
    const std::size_t shown_later = app->visible_styles().front();
    run(*app, cmd::ToggleStyleHidden{shown_later});
    frame(*app, 0.1);
    ASSERT_EQ(app->join_walk.measured_count, app->measure_progress().second);
    EXPECT_FALSE(app->join_walk.measurements.contains({0, shown_later}));

    run(*app, cmd::ToggleStyleHidden{shown_later});
    frame(*app, 0.2);
    for (std::size_t pair = 0; pair < 3; ++pair) EXPECT_TRUE(app->join_walk.measurements.contains({pair, shown_later})) << pair;
}

TEST_F(AppJoins, TouchingGroupsAndTheSuspiciousFilter) {
    auto app = open_pairs({{21, 'a', 'b'}, {21, 'b', 'c'}, {21, 'c', 'd'}, {21, 'd', 'e'}, {22, 'A', 'b'}});
    ASSERT_TRUE(app);
    frame(*app, 0.1);
    ASSERT_EQ(app->join_walk.measured_count, app->measure_progress().second);
    // Four unskipped measures in group 21, two of them with a gap: the group mostly touches.
    const auto measure = [](std::optional<double> gap, double angle = 0) {
        JoinMeasure m;
        if (gap) m.gap = JoinGap{{}, *gap, {}};
        m.corner_angle = angle;
        return m;
    };
    AppProbe{*app}.clear_measurements();  // the walk starts again from slot 0, keeping what it holds
    const std::vector<std::size_t> visible = app->visible_styles();
    for (std::size_t v : visible) {
        app->join_walk.measurements[{0, v}] = measure(3);
        app->join_walk.measurements[{1, v}] = measure(std::nullopt);
        app->join_walk.measurements[{2, v}] = measure(2);
        app->join_walk.measurements[{3, v}] = measure(std::nullopt, 10);
        app->join_walk.measurements[{4, v}] = JoinMeasure::skipped();
    }
    frame(*app, 0.2);
    EXPECT_EQ(app->join_walk.measured_count, 5 * visible.size());
    EXPECT_EQ(app->join_walk.touching_groups, (std::set<std::uint64_t>{21}));
    EXPECT_EQ(AppProbe{*app}.join_verdict(0), JoinVerdict::Suspicious);  // a gap in a touching group
    EXPECT_EQ(AppProbe{*app}.join_verdict(1), JoinVerdict::Fine);
    EXPECT_EQ(AppProbe{*app}.join_verdict(4), JoinVerdict::Fine);  // a ligature is fine once measured
    app->nav.filter = StatusFilter::Suspicious;
    EXPECT_EQ(app->count_suspicious(), 2u);
    EXPECT_EQ(AppProbe{*app}.first_match_position(), 0u);
    app->nav.group_filter = 22;
    EXPECT_EQ(app->count_suspicious(), 0u);
}

}  // namespace
}  // namespace control::testing
