/*
 * Checks merge_review, the three-way merge of a Review from a common base and two windows' copies:
 * each test edits copies of one base, merges, and compares the merged passes, statuses, current
 * pass or hidden list. Entries are compared by status alone through statuses, or whole with
 * EXPECT_EQ. A pass's entries are merged one item at a time. The passes themselves may be added,
 * deleted or started separately on either side. Throughout, the window passed as `mine` wins when
 * both sides touched the same thing.
 */
#include "app/review_merge.h"

#include <gtest/gtest.h>

#include <functional>

namespace control {
namespace {

// Builds a pass over the given item names with its created stamp; its entry map starts empty.
Pass pass_over(std::vector<std::string> list, std::string created) {
    Pass p;
    p.list = std::move(list);
    p.created = std::move(created);
    return p;
}

/// The review both windows read: one pass where a is approved and b flagged with a note.
Review base_review() {
    Review r;
    r.family = "Sans";
    r.passes.push_back(Pass{});
    r.passes[0].created = "2026-12-13T10:00:00Z";
    r.passes[0].st["a"] = Entry{"ok", "", {}};
    r.passes[0].st["b"] = Entry{"fix", "trop gras", {Mark{10, 20, "Bold", ""}}};
    return r;
}

// Reduces a pass to name → status, dropping notes and marks, so the case table can spell out only
// statuses. The transparent comparator gives it the same type as Case::expected, which EXPECT_EQ
// needs.
std::map<std::string, std::string, std::less<>> statuses(const Pass& pass) {
    std::map<std::string, std::string, std::less<>> out;
    for (const auto& [name, entry] : pass.st) out[name] = entry.s;
    return out;
}

// Each case edits two copies of one base and merges them. Together they cover changes on different
// items, the same item on both sides (mine wins), and removals on either side; a removal here also
// beats a change made elsewhere.
TEST(ReviewMerge, EachWindowsItemChangesAreKept) {
    using Edit = std::function<void(Review&)>;
    struct Case {
        const char* what;
        Edit mine;
        Edit theirs;
        std::map<std::string, std::string, std::less<>> expected;
    };
    // Captures name and status by copy, since the returned edit runs after these arguments are
    // gone.
    const auto set = [](std::string name, std::string status) {
        return [=](Review& r) { r.passes[0].st[name] = Entry{status, "", {}}; };
    };
    const auto erase = [](std::string name) { return [=](Review& r) { r.passes[0].st.erase(name); }; };
    const Edit nothing = [](Review&) {};
    const Case cases[] = {
        {"different items", set("c", "ok"), set("d", "fix"), {{"a", "ok"}, {"b", "fix"}, {"c", "ok"}, {"d", "fix"}}},
        {"one item: this window's change wins", set("c", "fix"), set("c", "ok"), {{"a", "ok"}, {"b", "fix"}, {"c", "fix"}}},
        {"an entry removed here", erase("b"), set("c", "ok"), {{"a", "ok"}, {"c", "ok"}}},
        {"an entry removed elsewhere stays removed", set("c", "ok"), erase("a"), {{"b", "fix"}, {"c", "ok"}}},
        {"an entry changed elsewhere, removed here", erase("a"), set("a", "fix"), {{"b", "fix"}}},
        {"nothing changed here", nothing, set("e", "ok"), {{"a", "ok"}, {"b", "fix"}, {"e", "ok"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Review base = base_review();
        // Both windows start from the same base, so anything a case leaves untouched equals the
        // base on both sides.
        Review mine = base, theirs = base;
        c.mine(mine);
        c.theirs(theirs);
        const Review merged = merge_review(base, mine, theirs);
        ASSERT_EQ(merged.passes.size(), 1u);
        EXPECT_EQ(statuses(merged.passes[0]), c.expected);
    }
}

TEST(ReviewMerge, AnEntryComesWholeFromTheWindowThatChangedIt) {
    const Review base = base_review();
    Review mine = base, theirs = base;
    mine.passes[0].st["b"].m.push_back(Mark{30, 40, "", "ici"});  // a mark more here
    // Assigning the note it already had leaves a equal to the base, so theirs counts as unchanged
    // for a.
    theirs.passes[0].st["a"].n = "";                              // untouched elsewhere
    theirs.passes[0].st["c"] = Entry{"fix", "serif", {}};
    const Review merged = merge_review(base, mine, theirs);
    // b takes mine's whole entry, extra mark included, not a field-by-field blend.
    EXPECT_EQ(merged.passes[0].st.at("b"), mine.passes[0].st.at("b"));
    // c exists only in theirs, so it arrives with its note intact.
    EXPECT_EQ(merged.passes[0].st.at("c"), (Entry{"fix", "serif", {}}));
}

// The base holds two passes, the second over item b alone, so passes can be added after it or it
// can be deleted.
TEST(ReviewMerge, PassesAddedAndDeletedOnEitherSide) {
    const Review base = [] {
        Review r = base_review();
        r.passes.push_back(pass_over({"b"}, "2026-12-13T11:00:00Z"));
        return r;
    }();
    // A pass added on one side, a status set on the other; this window stays on its pass.
    for (const bool added_here : {true, false}) {
        SCOPED_TRACE(added_here ? "added here" : "added elsewhere");
        Review mine = base, theirs = base;
        // References into mine or theirs, so the same body runs with the pass added on either
        // side.
        Review& adds = added_here ? mine : theirs;
        Review& sets = added_here ? theirs : mine;
        adds.passes.push_back(pass_over({"b", "c"}, "2026-12-13T12:00:00Z"));
        adds.current = 2;
        sets.current = 0;
        sets.passes[0].st["c"] = Entry{"fix", "", {}};
        const Review merged = merge_review(base, mine, theirs);
        ASSERT_EQ(merged.passes.size(), 3u);
        // Both windows had two passes, so index 2 is the added one and must arrive unchanged.
        EXPECT_EQ(merged.passes[2], adds.passes[2]);
        // current follows mine: 2 when the pass was added here, otherwise mine's own 0.
        EXPECT_EQ(merged.current, added_here ? 2u : 0u);
        EXPECT_EQ(item_status(merged.passes[0], "c"), "fix");
    }
    {
        // Mine deletes pass 1 and leaves it; theirs only adds a status on pass 0, which must
        // survive the deletion.
        SCOPED_TRACE("a pass deleted here");
        Review mine = base, theirs = base;
        mine.passes.pop_back();
        mine.current = 0;
        theirs.passes[0].st["d"] = Entry{"ok", "", {}};
        const Review merged = merge_review(base, mine, theirs);
        ASSERT_EQ(merged.passes.size(), 1u);
        EXPECT_EQ(item_status(merged.passes[0], "d"), "ok");
        EXPECT_EQ(merged.current, 0u);
    }
    // Deleted elsewhere while this window is on it: back only when this window changed it.
    for (const bool changed_here : {true, false}) {
        SCOPED_TRACE(changed_here ? "changed here" : "left alone here");
        Review mine = base, theirs = base;
        mine.current = 1;
        if (changed_here) mine.passes[1].st["b"] = Entry{"ok", "", {}};
        else mine.passes[0].st["e"] = Entry{"ok", "", {}};
        theirs.passes.pop_back();
        theirs.current = 0;
        const Review merged = merge_review(base, mine, theirs);
        ASSERT_EQ(merged.passes.size(), changed_here ? 2u : 1u);
        if (changed_here) EXPECT_EQ(merged.passes[1], mine.passes[1]);
        else EXPECT_EQ(item_status(merged.passes[0], "e"), "ok");
        EXPECT_EQ(merged.current, changed_here ? 1u : 0u);
    }
}

// theirs is built fresh, not copied from base, so its one pass has its own created stamp and the
// two first passes must still merge into one.
TEST(ReviewMerge, TwoNewReviewsShareTheirFirstPass) {
    // Neither window found a file: each started its own first pass, at its own time.
    Review base;
    base.passes.push_back(Pass{});
    base.passes[0].created = "2026-12-13T10:00:00Z";
    Review mine = base;
    mine.passes[0].st["a"] = Entry{"ok", "", {}};
    Review theirs;
    theirs.passes.push_back(Pass{});
    theirs.passes[0].created = "2026-12-13T10:00:05Z";
    theirs.passes[0].st["b"] = Entry{"fix", "", {}};
    theirs.hidden = {"Light"};
    const Review merged = merge_review(base, mine, theirs);
    ASSERT_EQ(merged.passes.size(), 1u);
    EXPECT_EQ(statuses(merged.passes[0]), (std::map<std::string, std::string, std::less<>>{{"a", "ok"}, {"b", "fix"}}));
    // The merged pass keeps theirs' created stamp.
    EXPECT_EQ(merged.passes[0].created, "2026-12-13T10:00:05Z");
    EXPECT_EQ(merged.hidden, theirs.hidden);  // not changed here
}

}  // namespace
}  // namespace control
