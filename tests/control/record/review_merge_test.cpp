#include "record/review_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace control {
namespace {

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

std::map<std::string, std::string, std::less<>> statuses(const Pass& pass) {
    std::map<std::string, std::string, std::less<>> out;
    for (const auto& [name, entry] : pass.st) out[name] = entry.s;
    return out;
}

TEST(ReviewMerge, EachWindowsItemChangesAreKept) {
    using Edit = std::function<void(Review&)>;
    struct Case {
        const char* what;
        Edit mine;
        Edit theirs;
        std::map<std::string, std::string, std::less<>> expected;
    };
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
        Review mine = base, theirs = base;
        c.mine(mine);
        c.theirs(theirs);
        const Review merged = merge_review(base, mine, theirs);
        ASSERT_EQ(merged.passes.size(), 1u);
        EXPECT_EQ(statuses(merged.passes[0]), c.expected);
    }
}

/// Windows that each read the same file once, change one item and save in the given
/// order: every save merges its changes over what the file holds then.
std::optional<Entry> saved_in_order(const std::optional<Entry>& start,
                                    const std::vector<std::function<void(Pass&)>>& windows,
                                    const std::vector<std::size_t>& order) {
    Review base;
    base.passes.push_back(Pass{});
    if (start) base.passes[0].st["g00000"] = *start;
    Review file = base;
    for (const std::size_t w : order) {
        Review mine = base;
        windows[w](mine.passes[0]);
        file = merge_review(base, mine, file);
    }
    const Entry* e = find_entry(file.passes[0], "g00000");
    return e ? std::optional(*e) : std::nullopt;
}

TEST(ReviewMerge, EachFieldOfAnItemKeepsTheChangeOfTheWindowThatMadeIt) {
    using Edit = std::function<void(Pass&)>;
    const std::string g = "g00000";
    const Mark m0{10, 20, "Bold", ""}, m1{30, 40, "Bold", ""}, m2{50, 60, "", ""};
    const Edit approve = [=](Pass& p) { set_entry(p, g, k_status_ok, std::nullopt); };
    const Edit flag = [=](Pass& p) { toggle_fix(p, g, ""); };
    const Edit unflag = [=](Pass& p) { set_entry(p, g, std::nullopt, std::nullopt); };
    const Edit note_second = [=](Pass& p) { commit_note(p, g, " second "); };
    const Edit note_third = [=](Pass& p) { commit_note(p, g, "third"); };
    const auto drop = [=](Mark m) { return Edit([=](Pass& p) { ASSERT_TRUE(add_mark(p, g, m.x, m.y, m.st, "")); }); };
    const Edit remove_m0 = [=](Pass& p) {
        auto& marks = p.st.at(g).m;
        marks.erase(std::find(marks.begin(), marks.end(), m0));
    };
    const Edit note_on_m0 = [=](Pass& p) { ASSERT_TRUE(set_mark_note(p, g, 0, "ici")); };
    const Entry existing{"fix", "base", {m0}};
    struct Case {
        const char* what;
        std::optional<Entry> start;
        std::vector<Edit> windows;
        /// The outcome whatever the order, or, when both sides changed one field, by the
        /// window that saved last.
        std::vector<std::optional<Entry>> by_last;
    };
    const Case cases[] = {
        {"existing item: status, note, mark in three windows", existing, {approve, note_second, drop(m1)},
         {Entry{"ok", "second", {m0, m1}}}},
        {"fresh item: status, note, mark in three windows", std::nullopt, {flag, note_second, drop(m1)},
         {Entry{"fix", "second", {m1}}}},
        {"two windows each drop a mark", existing, {drop(m1), drop(m2)}, {Entry{"fix", "base", {m0, m1, m2}}}},
        {"two windows each drop a mark on a fresh item", std::nullopt, {drop(m1), drop(m2)},
         {Entry{"fix", "", {m1, m2}}}},
        {"a mark removed here, one dropped elsewhere", existing, {remove_m0, drop(m1)}, {Entry{"fix", "base", {m1}}}},
        {"a mark's note here, a mark dropped elsewhere", existing, {note_on_m0, drop(m1)},
         {Entry{"fix", "base", {Mark{10, 20, "Bold", "ici"}, m1}}}},
        {"a mark removed here, its note changed elsewhere", existing, {remove_m0, note_on_m0},
         {Entry{"fix", "base", {}}, Entry{"fix", "base", {Mark{10, 20, "Bold", "ici"}}}}},
        {"both write the note: the later save wins", existing, {note_second, note_third},
         {Entry{"fix", "second", {m0}}, Entry{"fix", "third", {m0}}}},
        {"approved here, flagged elsewhere: the later save wins", Entry{"", "", {}}, {approve, flag},
         {Entry{"ok", "", {}}, Entry{"fix", "", {}}}},
        {"unflagged here, a note elsewhere: the later save wins", existing, {unflag, note_second},
         {std::nullopt, Entry{"fix", "second", {m0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::size_t> order(c.windows.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        do {
            SCOPED_TRACE(::testing::PrintToString(order));
            const std::size_t last = order.back();
            const std::optional<Entry> expected = c.by_last.size() == 1 ? c.by_last[0] : c.by_last[last];
            // Marks dropped in two windows come in the order of their saves.
            std::optional<Entry> got = saved_in_order(c.start, c.windows, order);
            if (got && expected &&
                std::is_permutation(got->m.begin(), got->m.end(), expected->m.begin(), expected->m.end()))
                got->m = expected->m;
            EXPECT_EQ(got, expected);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST(ReviewMerge, APassPositionAndPreviousVersionMovedHereAreKept) {
    Review base = base_review();
    base.passes[0].pos = "a";
    base.passes[0].before = {"/v1/Sans.ttf"};
    struct Case {
        const char* what;
        bool moved_here;
        bool moved_elsewhere;
    };
    for (const Case c : {Case{"moved here", true, false}, Case{"moved elsewhere", false, true},
                         Case{"moved on both sides", true, true}}) {
        SCOPED_TRACE(c.what);
        Review mine = base, theirs = base;
        if (c.moved_here) {
            mine.passes[0].pos = "b";
            mine.passes[0].before = {"/v2/Sans.ttf"};
        }
        if (c.moved_elsewhere) {
            theirs.passes[0].pos = "c";
            theirs.passes[0].before = {};
        }
        theirs.passes[0].st["e"] = Entry{"ok", "", {}};
        const Review merged = merge_review(base, mine, theirs);
        EXPECT_EQ(merged.passes[0].pos, c.moved_here ? mine.passes[0].pos : theirs.passes[0].pos);
        EXPECT_EQ(merged.passes[0].before, c.moved_here ? mine.passes[0].before : theirs.passes[0].before);
        EXPECT_EQ(item_status(merged.passes[0], "e"), "ok");
    }
}

TEST(ReviewMerge, AnEntryComesWholeFromTheWindowThatChangedIt) {
    const Review base = base_review();
    Review mine = base, theirs = base;
    mine.passes[0].st["b"].m.push_back(Mark{30, 40, "", "ici"});  // a mark more here
    theirs.passes[0].st["a"].n = "";                              // untouched elsewhere
    theirs.passes[0].st["c"] = Entry{"fix", "serif", {}};
    const Review merged = merge_review(base, mine, theirs);
    EXPECT_EQ(merged.passes[0].st.at("b"), mine.passes[0].st.at("b"));
    EXPECT_EQ(merged.passes[0].st.at("c"), (Entry{"fix", "serif", {}}));
}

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
        Review& adds = added_here ? mine : theirs;
        Review& sets = added_here ? theirs : mine;
        adds.passes.push_back(pass_over({"b", "c"}, "2026-12-13T12:00:00Z"));
        adds.current = 2;
        sets.current = 0;
        sets.passes[0].st["c"] = Entry{"fix", "", {}};
        const Review merged = merge_review(base, mine, theirs);
        ASSERT_EQ(merged.passes.size(), 3u);
        EXPECT_EQ(merged.passes[2], adds.passes[2]);
        EXPECT_EQ(merged.current, added_here ? 2u : 0u);
        EXPECT_EQ(item_status(merged.passes[0], "c"), "fix");
    }
    {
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

TEST(ReviewMerge, AlikePassesAreToldApartByTheirOrder) {
    // Two passes made in the same second over the same list, each with its own statuses.
    Review base = base_review();
    base.passes.push_back(pass_over({"a", "b"}, "2026-12-13T11:00:00Z"));
    base.passes.push_back(pass_over({"a", "b"}, "2026-12-13T11:00:00Z"));
    base.passes[1].st["a"] = Entry{"fix", "first", {}};
    base.passes[2].st["a"] = Entry{"ok", "", {}};
    base.current = 2;
    EXPECT_EQ(merge_review(base, base, base), base);

    Review theirs = base;
    theirs.passes[2].st["b"] = Entry{"fix", "elsewhere", {}};
    theirs.current = 1;
    Review unchanged = merge_review(base, base, theirs);
    EXPECT_EQ(unchanged.current, 2u);  // the window stays on its own pass
    unchanged.current = theirs.current;
    EXPECT_EQ(unchanged, theirs);

    // A change to the second of them lands in the second; the one it deletes is the second.
    Review mine = base;
    mine.passes[2].st["c"] = Entry{"fix", "", {}};
    Review merged = merge_review(base, mine, theirs);
    ASSERT_EQ(merged.passes.size(), 3u);
    EXPECT_EQ(merged.passes[1], base.passes[1]);
    EXPECT_EQ(item_status(merged.passes[2], "c"), "fix");
    EXPECT_EQ(item_status(merged.passes[2], "b"), "fix");
    mine = base;
    mine.passes.pop_back();
    mine.current = 1;
    merged = merge_review(base, mine, theirs);
    ASSERT_EQ(merged.passes.size(), 2u);
    EXPECT_EQ(merged.passes[1], base.passes[1]);
    EXPECT_EQ(merged.current, 1u);

    // Both deleted here: both stay deleted, on whichever side the other changes fell.
    mine = base;
    mine.passes.resize(1);
    mine.current = 0;
    for (const Review& other : {base, theirs}) {
        merged = merge_review(base, mine, other);
        ASSERT_EQ(merged.passes.size(), 1u);
        EXPECT_EQ(merged.passes[0], base.passes[0]);
        EXPECT_EQ(merged.current, 0u);
    }
}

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
    EXPECT_EQ(merged.passes[0].created, "2026-12-13T10:00:05Z");
    EXPECT_EQ(merged.hidden, theirs.hidden);  // not changed here
}

}  // namespace
}  // namespace control
