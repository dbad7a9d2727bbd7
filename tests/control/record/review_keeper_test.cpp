#include "record/review_keeper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/temp_folder.h"

namespace control {
namespace {

namespace fs = std::filesystem;

Review started() {
    Review r;
    r.family = "Sans";
    r.passes.push_back(Pass{});
    return r;
}

std::string status_on_disk(const fs::path& file, const std::string& name) {
    ReviewLoad stored = load_review(file);
    if (!stored.review || stored.review->passes.empty()) return "(none)";
    const Entry* entry = find_entry(stored.review->passes[0], name);
    return entry ? entry->s : "";
}

void flag(ReviewKeeper& keeper, const std::string& name) {
    keeper.review().passes[0].st[name] = Entry{"fix", "", {}};
    keeper.mark_item_dirty(name);
}

TEST(ReviewKeeper, AutosavesOnlyPastTheDelayAndWaitsInTheFrameWithoutAWorker) {
    testutil::TempFolder folder;
    ReviewKeeper keeper;
    keeper.select(0, folder / "a.json", "a", "Sans", started);
    flag(keeper, "x");
    keeper.tick(0.5, "x", false);
    EXPECT_TRUE(keeper.dirty());
    EXPECT_FALSE(fs::exists(folder / "a.json"));
    keeper.tick(0.9, "x", false);
    EXPECT_FALSE(keeper.dirty());
    EXPECT_EQ(status_on_disk(folder / "a.json", "x"), "fix");
    EXPECT_EQ(keeper.review().passes[0].pos, "x") << "the pass remembers the current item";
}

// The worker holds what the file was last known to be while it saves: selecting another
// review in that moment must not hand the first review's file state to the second.
TEST(ReviewKeeper, SelectingAnotherReviewFinishesTheSaveUnderWay) {
    testutil::TempFolder folder;
    Review other = started();
    other.passes[0].st["y"] = Entry{"ok", "", {}};
    ASSERT_TRUE(write_review_file(other, folder / "b.json"));

    ReviewKeeper keeper;
    keeper.select(0, folder / "a.json", "a", "Sans", started);
    flag(keeper, "x");
    keeper.tick(1.0, "x");  // the save starts on the worker
    keeper.select(1.0, folder / "b.json", "b", "Sans", started);
    EXPECT_EQ(status_on_disk(folder / "a.json", "x"), "fix") << "the first review was written";
    ASSERT_EQ(keeper.review().passes[0].st.count("y"), 1u);

    flag(keeper, "z");
    SaveReport report;
    EXPECT_TRUE(keeper.save(2.0, "z", std::chrono::milliseconds(0), report));
    EXPECT_FALSE(report.merged) << "nobody else wrote b.json: nothing to merge";
    EXPECT_FALSE(report.followed);
    EXPECT_EQ(status_on_disk(folder / "b.json", "z"), "fix");
    EXPECT_EQ(status_on_disk(folder / "b.json", "x"), "") << "the first review's entry stays in its own file";
}

TEST(ReviewKeeper, AReviewThatCannotBeWrittenIsSetAsideTakenBackRetriedAndRescued) {
    testutil::TempFolder folder;
    testutil::write_text(folder / "blocker", "a file where a folder should be");
    const fs::path bad = folder / "blocker" / "a.json";
    ReviewKeeper keeper;
    keeper.select(0, bad, "a", "Sans", started);
    flag(keeper, "x");
    SaveReport report;
    EXPECT_FALSE(keeper.save(1, "x", std::chrono::milliseconds(0), report));
    ASSERT_TRUE(report.failure);
    EXPECT_TRUE(keeper.dirty());
    SaveReport again;
    keeper.save(2, "x", std::chrono::milliseconds(0), again);
    EXPECT_FALSE(again.failure) << "the same failure is told once";

    keeper.select(3, folder / "b.json", "b", "Sans", started);
    EXPECT_FALSE(keeper.dirty());
    ASSERT_EQ(keeper.unsaved().count(bad), 1u);
    EXPECT_TRUE(keeper.review_unsaved());

    keeper.select(4, bad, "a", "Sans", started);  // taken back, still to be written
    EXPECT_TRUE(keeper.unsaved().empty());
    EXPECT_TRUE(keeper.dirty());
    EXPECT_EQ(keeper.review().passes[0].st.at("x").s, "fix");

    keeper.select(5, folder / "b.json", "b", "Sans", started);
    const std::vector<RescueOutcome> rescued = keeper.rescue({folder.path()});
    ASSERT_EQ(rescued.size(), 1u);
    ASSERT_TRUE(rescued[0].rescue) << rescued[0].rescue.error();
    EXPECT_TRUE(fs::exists(*rescued[0].rescue));

    fs::remove(folder / "blocker");
    fs::create_directory(folder / "blocker");
    keeper.retry_unsaved(6);
    EXPECT_TRUE(keeper.unsaved().empty());
    EXPECT_FALSE(keeper.review_unsaved());
    EXPECT_EQ(status_on_disk(bad, "x"), "fix");
}

// Another window deleted the pass this one is on, while this one's save of an unchanged
// pass was under way, and this window then flagged an item there. The merge brings the pass
// back, which the saver's copy lacks: only a whole hand-off can write it, never the
// changed entries alone.
TEST(ReviewKeeper, AfterAMergeWhosePassesDifferTheNextSaveIsWhole) {
    testutil::TempFolder folder;
    const fs::path file = folder / "a.json";
    Review two = started();
    two.passes.push_back(Pass{std::vector<std::string>{"x", "y"}, {}, std::nullopt, {}, "2026-01-02T10:00:00Z"});
    two.current = 1;
    ASSERT_TRUE(write_review_file(two, file));

    ReviewKeeper keeper;
    keeper.select(0, file, "a", "Sans", started);
    ASSERT_EQ(keeper.review().passes.size(), 2u);
    keeper.review().passes[1].st["x"] = Entry{"fix", "", {}};
    keeper.mark_item_dirty("x");
    keeper.tick(1.0, "x", false);  // written whole: the saver now keeps a copy
    ASSERT_FALSE(keeper.dirty());

    // The other window deletes pass 2.
    ReviewLoad other = load_review(file);
    ASSERT_TRUE(other.review);
    other.review->passes.resize(1);
    other.review->current = 0;
    ASSERT_TRUE(write_review_file(*other.review, file));

    keeper.mark_position_dirty();  // a save with no entry to hand over
    keeper.tick(2.0, "x");
    keeper.review().passes[1].st["y"] = Entry{"fix", "", {}};
    keeper.mark_item_dirty("y");
    keeper.tick(3.0, "x", false);  // the merge is taken in, then the next save is handed over
    keeper.tick(4.0, "x", false);
    EXPECT_FALSE(keeper.dirty());

    ASSERT_EQ(keeper.review().passes.size(), 2u);
    const ReviewLoad stored = load_review(file);
    ASSERT_TRUE(stored.review);
    ASSERT_EQ(stored.review->passes.size(), 2u) << "the pass flagged in is not on disk";
    const Entry* y = find_entry(stored.review->passes[1], "y");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->s, "fix");
}

}  // namespace
}  // namespace control
