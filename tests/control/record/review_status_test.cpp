/*
 * Checks the review-status rules on a Pass and a Review: setting, toggling and committing an
 * item's entry, adding and annotating marks, counting statuses, choosing default hidden styles and
 * judging joins. Each test builds a small Pass, often with pass_with, calls one function and
 * compares the whole resulting Entry or Pass. Items are looked up by name through find_entry,
 * which gives nullptr when the item has no entry. Table tests use SCOPED_TRACE so that a failure
 * names its case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "links/join_verdict.h"
#include "record/review.h"

using namespace control;

namespace {

// Builds a Pass whose st holds the given name and Entry pairs, so that each case can state its
// starting entries inline.
Pass pass_with(std::initializer_list<std::pair<const std::string, Entry>> entries) {
    Pass p;
    for (const auto& [name, entry] : entries) p.st.emplace(name, entry);
    return p;
}

// A recognisable mark, used to check that an operation keeps an entry's marks or drops them along
// with the entry.
const Mark k_mark{1, 2, "Bold", "ici"};

}  // namespace

TEST(ReviewStatus, SetEntry) {
    struct Case {
        const char* what;
        Pass before;
        std::optional<std::string_view> status, note;
        std::optional<Entry> after;  // the entry of "a" afterwards
    };
    // The cases show the rules of set_entry. "ok" clears the entry's text and ignores the given
    // note. "fix" keeps the old text when no note is given and replaces it when one is. A missing
    // entry is created with an empty text and no marks. Any other status is stored as given. No
    // status removes the entry together with its marks.
    const Case cases[] = {
        {"ok empties the note", pass_with({{"a", {"fix", "trop gras", {k_mark}}}}), "ok", "ignored",
         Entry{"ok", "", {k_mark}}},
        {"fix without note keeps it", pass_with({{"a", {"fix", "trop gras", {}}}}), "fix", std::nullopt,
         Entry{"fix", "trop gras", {}}},
        {"fix with note replaces it", pass_with({{"a", {"ok", "", {k_mark}}}}), "fix", "fin",
         Entry{"fix", "fin", {k_mark}}},
        {"new entry", Pass{}, "fix", std::nullopt, Entry{"fix", "", {}}},
        {"other status kept as given", Pass{}, "douteux", "n", Entry{"douteux", "n", {}}},
        {"no status removes", pass_with({{"a", {"fix", "x", {k_mark}}}}), std::nullopt, "x", std::nullopt},
        {"no status on nothing", Pass{}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pass p = c.before;
        // Every case starts with only "a", so adding "b" here checks that set_entry touches the
        // named item alone.
        p.st.emplace("b", Entry{"ok", "", {}});  // a neighbour that must stay untouched
        set_entry(p, "a", c.status, c.note);
        const Entry* got = find_entry(p, "a");
        // find_entry returns a pointer, so the result is copied into an optional to compare it
        // with an expected absent entry.
        EXPECT_EQ(got ? std::optional<Entry>(*got) : std::nullopt, c.after);
        EXPECT_EQ(item_status(p, "b"), "ok");
    }
}

TEST(ReviewStatus, ToggleFix) {
    Pass p;
    // The note is trimmed before it is stored, so "  note  " is saved as "note".
    EXPECT_EQ(toggle_fix(p, "a", "  note  "), FixToggle::Flagged);
    EXPECT_EQ(*find_entry(p, "a"), (Entry{"fix", "note", {}}));
    // Toggling a flagged item removes its whole entry, whatever note is passed, and leaves st
    // empty.
    EXPECT_EQ(toggle_fix(p, "a", "note"), FixToggle::Unflagged);
    EXPECT_TRUE(p.st.empty());

    Pass approved = pass_with({{"a", {"ok", "", {k_mark}}}});
    EXPECT_EQ(toggle_fix(approved, "a", "draft"), FixToggle::Flagged);
    EXPECT_EQ(*find_entry(approved, "a"), (Entry{"fix", "draft", {k_mark}}));

    Pass marked = pass_with({{"a", {"fix", "n", {k_mark, k_mark, k_mark}}}});
    EXPECT_EQ(toggle_fix(marked, "a", ""), FixToggle::Unflagged);
    EXPECT_EQ(find_entry(marked, "a"), nullptr);  // marks go with the entry
}

TEST(ReviewStatus, CommitNote) {
    struct Case {
        const char* what;
        std::optional<Entry> before;
        std::string_view draft;
        bool changed;
        std::optional<Entry> after;
    };
    // A whitespace-only draft changes a "fix" entry by erasing its text and keeps its marks, but
    // changes nothing on "ok". A non-empty draft is trimmed and flags the item, creating the entry
    // if needed. An empty draft creates nothing and leaves an entry of any other status as it is.
    const Case cases[] = {
        {"spaces on approved: nothing", Entry{"ok", "", {}}, "   ", false, Entry{"ok", "", {}}},
        {"spaces on fix erase the note", Entry{"fix", "old", {k_mark}}, " \t", true, Entry{"fix", "", {k_mark}}},
        {"note flags and is trimmed", Entry{"ok", "", {}}, "  trop gras ", true, Entry{"fix", "trop gras", {}}},
        {"note on not seen", std::nullopt, "x", true, Entry{"fix", "x", {}}},
        {"empty on not seen: nothing", std::nullopt, "", false, std::nullopt},
        {"other status, empty draft: nothing", Entry{"autre", "n", {}}, "", false, Entry{"autre", "n", {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pass p;
        if (c.before) p.st.emplace("a", *c.before);
        EXPECT_EQ(commit_note(p, "a", c.draft), c.changed);
        const Entry* got = find_entry(p, "a");
        EXPECT_EQ(got ? std::optional<Entry>(*got) : std::nullopt, c.after);
    }
}

TEST(ReviewStatus, AddMarkFlagsAndRefusesNonFiniteCoordinates) {
    Pass p;
    auto n = add_mark(p, "a", 10, 20, "Bold", "  draft ");
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 1u);
    // The trimmed note argument becomes the new entry's text, while the mark itself starts with an
    // empty text; the returned 1 is the mark count.
    EXPECT_EQ(*find_entry(p, "a"), (Entry{"fix", "draft", {Mark{10, 20, "Bold", ""}}}));

    // An item with an entry keeps its own note whatever the note field holds.
    Pass noted = pass_with({{"a", {"ok", "", {}}}, {"b", {"fix", "garde", {k_mark}}}});
    // The item already has an entry, so the note argument is ignored: the text stays "garde" and
    // the count goes from one mark to 2.
    EXPECT_EQ(*add_mark(noted, "b", 3, 4, "", "autre"), 2u);
    EXPECT_EQ(find_entry(noted, "b")->n, "garde");
    // An "ok" entry is flagged by the new mark, but its empty text is kept rather than being set
    // to "autre".
    EXPECT_EQ(*add_mark(noted, "a", 3, 4, "", "autre"), 1u);
    EXPECT_EQ(*find_entry(noted, "a"), (Entry{"fix", "", {Mark{3, 4, "", ""}}}));

    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    // NaN and both infinities are refused in either coordinate: add_mark returns an empty result
    // and the Pass compares equal to its copy.
    for (double v : bad) {
        Pass q = pass_with({{"a", {"ok", "", {}}}});
        const Pass before = q;
        EXPECT_FALSE(add_mark(q, "a", v, 0, "", "x"));
        EXPECT_FALSE(add_mark(q, "a", 0, v, "", "x"));
        EXPECT_EQ(q, before);
    }
}

TEST(ReviewStatus, SetMarkNote) {
    Pass p = pass_with({{"a", {"fix", "", {k_mark}}}});
    EXPECT_TRUE(set_mark_note(p, "a", 0, "  à reprendre "));
    EXPECT_EQ(find_entry(p, "a")->m[0].n, "  à reprendre ");  // untrimmed
    const Pass before = p;
    // Index 1 is past the single mark and "b" has no entry, so both calls fail without changing
    // anything.
    EXPECT_FALSE(set_mark_note(p, "a", 1, "x"));
    EXPECT_FALSE(set_mark_note(p, "b", 0, "x"));
    EXPECT_EQ(p, before);
}

TEST(ReviewStatus, CountStatuses) {
    const Pass p = pass_with({{"a", {"ok", "", {}}}, {"b", {"fix", "", {}}}, {"c", {"autre", "", {}}},
                              {"d", {"", "", {}}}, {"z", {"fix", "", {}}}});
    const std::vector<std::string> listed{"a", "b", "c", "d", "e", "b"};
    // Only listed names count. The result is 1 because only "a" is "ok", 2 because "b" is listed
    // twice, and 6 for every listed name, including "e", which has no entry, and the repeated "b".
    // "z" is flagged but unlisted, so it is not counted.
    EXPECT_EQ(count_statuses(p, listed), (StatusCounts{1, 2, 6}));
    EXPECT_EQ(count_statuses(p, std::vector<std::string_view>{}), (StatusCounts{0, 0, 0}));
}

TEST(ReviewRecords, DefaultHiddenStyles) {
    using Names = std::vector<std::string>;
    struct Case {
        Names styles, hidden;
    };
    // The cases keep the first style, the last style and a main style visible, and hide the rest.
    // "Regular" is the main style wherever it stands; otherwise the main style is at index size/2,
    // which is 2 of 5 and 3 of 7. The lists of zero and four styles hide nothing.
    const Case cases[] = {
        {{}, {}},
        {{"A", "B", "C", "D"}, {}},
        {{"A", "B", "Regular", "D", "E"}, {"B", "D"}},
        {{"A", "B", "C", "D", "E"}, {"B", "D"}},  // main style at index 2
        {{"A", "B", "C", "D", "E", "F", "G"}, {"B", "C", "E", "F"}},
        {{"Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"},
         {"ExtraLight", "Light", "Medium", "SemiBold", "Bold", "ExtraBold"}},
        {{"Regular", "B", "C", "D", "E"}, {"B", "C", "D"}},
        {{"A", "B", "C", "D", "Regular"}, {"B", "C", "D"}},
    };
    for (const Case& c : cases) EXPECT_EQ(default_hidden_styles(c.styles), c.hidden);
}

TEST(ReviewRecords, NewReviewHasOneOpenPass) {
    const Review r = new_review("Sans", {"b.ttf", "a.ttf"});
    EXPECT_EQ(r.family, "Sans");
    // The paths are kept in the order they were given, not sorted.
    EXPECT_EQ(r.paths, (std::vector<std::string>{"b.ttf", "a.ttf"}));  // as opened
    ASSERT_EQ(r.passes.size(), 1u);
    EXPECT_FALSE(r.passes[0].list);
    EXPECT_FALSE(r.passes[0].pos);
    EXPECT_TRUE(r.passes[0].st.empty() && r.passes[0].before.empty());
    // Only the length of created is checked.
    EXPECT_EQ(r.passes[0].created.size(), 20u);
    EXPECT_EQ(r.current, 0u);
    EXPECT_TRUE(r.hidden.empty());
}

namespace {

// A corner angle above zero also adds one crossing at that angle; a knot or gap is set only when
// given.
JoinMeasure join_facts(bool skip, double corner, std::optional<double> knot, std::optional<double> gap) {
    JoinMeasure m;
    m.skip = skip;
    m.corner_angle = corner;
    if (corner > 0) m.crossings = {{0, 0, corner}};
    if (knot) m.knot = JoinKnot{*knot, {0, 0}};
    if (gap) m.gap = JoinGap{{0, 0}, *gap, {*gap, 0}};
    return m;
}

}  // namespace

TEST(JoinVerdict, Thresholds) {
    struct Case {
        const char* what;
        JoinMeasure facts;
        bool touching;
        double upm;
        bool suspicious;
    };
    // A gap counts only in a touching group and must exceed 0.5. A corner counts from 30
    // inclusive. A knot counts from upm × 0.004 inclusive: 2048 × 0.004 = 8.192 is flagged, 8.19
    // is not, and 1000 × 0.004 = 4 is flagged. A skip flag overrides every measure.
    const Case cases[] = {
        {"smooth join", join_facts(false, 29.9, std::nullopt, 3), false, 1000, false},
        {"gap counts in a touching group", join_facts(false, 29.9, std::nullopt, 3), true, 1000, true},
        {"gap of exactly 0.5", join_facts(false, 0, std::nullopt, 0.5), true, 1000, false},
        {"corner of exactly 30", join_facts(false, 30, std::nullopt, std::nullopt), false, 1000, true},
        {"knot at the threshold", join_facts(false, 0, 8.192, std::nullopt), false, 2048, true},
        {"knot under it", join_facts(false, 0, 8.19, std::nullopt), false, 2048, false},
        {"knot of 4 at 1000", join_facts(false, 0, 4, std::nullopt), false, 1000, true},
        {"skipped is never suspicious", join_facts(true, 90, 100, 100), true, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(join_is_suspicious(c.facts, c.touching, c.upm), c.suspicious);
    }
}

TEST(JoinVerdict, OverVisibleStyles) {
    const JoinMeasure fine = join_facts(false, 10, std::nullopt, std::nullopt);
    const JoinMeasure sharp = join_facts(false, 45, std::nullopt, std::nullopt);
    const JoinMeasure ligature = JoinMeasure::skipped();
    using M = std::vector<const JoinMeasure*>;
    struct Case {
        M measures;
        JoinVerdict want;
    };
    // Null entries are ignored. With no measure left, the verdict is NotMeasured. Any suspicious
    // measure makes the verdict Suspicious. A skipped measure still counts as measured.
    const Case cases[] = {
        {{}, JoinVerdict::NotMeasured},  // no visible style
        {{nullptr, nullptr}, JoinVerdict::NotMeasured},
        {{nullptr, &fine}, JoinVerdict::Fine},
        {{&fine, &sharp}, JoinVerdict::Suspicious},
        {{&ligature}, JoinVerdict::Fine},  // all ligatures: fine once measured
    };
    for (const Case& c : cases) EXPECT_EQ(join_verdict(c.measures, false, 1000), c.want);

    const JoinVerdict verdicts[] = {JoinVerdict::Suspicious, JoinVerdict::Fine, JoinVerdict::Suspicious,
                                    JoinVerdict::NotMeasured};
    const std::size_t groups[] = {21, 21, 22, 21};
    const auto verdict_of = [&](std::size_t i) { return verdicts[i]; };
    const auto group_of = [&](std::size_t i) { return groups[i]; };
    // Without a group filter, the Suspicious verdicts at 0 and 2 give 2; group 21 keeps only index
    // 0; no item is in group 24. NotMeasured never counts.
    EXPECT_EQ(count_suspicious(4, verdict_of, group_of, std::nullopt), 2u);
    EXPECT_EQ(count_suspicious(4, verdict_of, group_of, std::size_t{21}), 1u);
    EXPECT_EQ(count_suspicious(4, verdict_of, group_of, std::size_t{24}), 0u);
}
