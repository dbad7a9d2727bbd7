/*
 * These tests cover the pass operations of a review. They build a new pass from the items flagged
 * "fix", move between passes, clear and delete the current pass, and check the texts shown for
 * these actions. They also check when a previous version has to be compiled. Each test builds its
 * own Review and checks its passes, current index and per-pass statuses directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/passes.h"
#include "record/review_helpers.h"

using namespace control;

namespace {

// The created labels "pass 1" to "pass 4" let a test tell which passes survive a delete. current
// stays 0, since selecting 0 is then refused.
Review four_passes() {
    Review r;
    r.passes.resize(4);
    for (std::size_t i = 0; i < 4; ++i) r.passes[i].created = "pass " + std::to_string(i + 1);
    return r;
}

// fix_item_names collects b and d, leave_current_pass stores the position "c" in the current pass,
// and append_pass adds a pass listing the fixes, with its time stamp, and makes it current.
TEST(Passes, NewPassFromTheFlaggedItems) {
    Review r;
    r.passes.push_back(first_pass());
    Pass& first = r.passes[0];
    first.st["a"] = Entry{"ok", "", {}};
    first.st["b"] = Entry{"fix", "n", {}};
    first.st["c"] = Entry{"Fix", "", {}};  // not exactly "fix"
    first.st["d"] = Entry{"fix", "", {}};
    struct Item {
        std::string name;
    };
    const std::vector<Item> items = {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}};
    const std::vector<std::size_t> list = {0, 1, 2, 3, 4};

    const std::vector<std::string> fixes = fix_item_names(std::span<const std::size_t>(list), std::span(items), first);
    EXPECT_EQ(fixes, (std::vector<std::string>{"b", "d"}));
    // This runs before append_pass, while pass 0 is still current, and the position is later found
    // in pass 0.
    leave_current_pass(r, "c");
    append_pass(r, fixes, {"/data/versions/x-passe2/1/Font.ufo"}, "2026-01-02T03:04:05Z");

    ASSERT_EQ(r.passes.size(), 2u);
    EXPECT_EQ(r.current, 1u);
    EXPECT_EQ(r.passes[0].pos, "c");
    // The new pass starts with no statuses and no position; pass 0 keeps all four of its statuses.
    EXPECT_EQ(r.passes[0].st.size(), 4u);  // the statuses stay in the pass they came from
    const Pass& second = r.passes[1];
    EXPECT_EQ(second.list, (std::vector<std::string>{"b", "d"}));
    EXPECT_TRUE(second.st.empty());
    EXPECT_FALSE(second.pos.has_value());
    EXPECT_EQ(second.created, "2026-01-02T03:04:05Z");

    EXPECT_EQ(new_pass_text(Lang::En, 2, 2, ReviewMode::Glyphs), "Pass 2: 2 glyphs to review");
    // A count of 1 still reads "paires": the French text does not change with the count.
    EXPECT_EQ(new_pass_text(Lang::Fr, 3, 1, ReviewMode::Joins), "Passe 3 : 1 paires à revoir");
    EXPECT_EQ(no_fix_to_review_text(Lang::En), "No glyph to fix in this pass: nothing to review again.");
}

// select_pass refuses the current index, 0, and index 4, which is past the last of the four
// passes.
TEST(Passes, SelectClearDelete) {
    Review r = four_passes();
    EXPECT_FALSE(select_pass(r, 0));  // already current
    EXPECT_FALSE(select_pass(r, 4));
    EXPECT_TRUE(select_pass(r, 2));
    EXPECT_EQ(r.current, 2u);

    r.passes[2].list = std::vector<std::string>{"b"};
    r.passes[2].pos = "b";
    r.passes[2].st["b"] = Entry{"fix", "x", {Mark{1, 2, "", ""}}};
    // Clearing empties only the statuses; the list and the position survive.
    clear_current_pass(r);
    EXPECT_TRUE(r.passes[2].st.empty());
    EXPECT_EQ(r.passes[2].list, std::vector<std::string>{"b"});
    EXPECT_EQ(r.passes[2].pos, "b");

    // Deleting pass 3 of 4 leaves 1, 2 and the former 4, with pass 2 current.
    EXPECT_TRUE(delete_current_pass(r));
    ASSERT_EQ(r.passes.size(), 3u);
    EXPECT_EQ(r.current, 1u);
    EXPECT_EQ(r.passes[2].created, "pass 4");

    r.current = 0;
    EXPECT_FALSE(delete_current_pass(r));
    EXPECT_EQ(r.passes.size(), 3u);

    EXPECT_EQ(delete_pass_question(Lang::Fr, 3), "Supprimer la passe 3 ?");
    EXPECT_EQ(clear_pass_question(Lang::En), "Clear every status and note of this pass?");
}

// The result is true only in Joins mode and only when at least one path is a source, a UFO (in any
// case) or a .glyphspackage. A list of binary fonts, or an empty list, needs no compiling.
TEST(Passes, PreviousVersionCompiledOnlyForSourcesInJoinsMode) {
    const std::vector<std::string> ufo = {"/a/Font.UFO"};
    const std::vector<std::string> ttfs = {"/a/A.ttf", "/a/B.otf"};
    const std::vector<std::string> mixed = {"/a/A.ttf", "/a/F.glyphspackage"};
    EXPECT_TRUE(previous_needs_compile(ufo, ReviewMode::Joins));
    EXPECT_FALSE(previous_needs_compile(ufo, ReviewMode::Glyphs));
    EXPECT_FALSE(previous_needs_compile(ttfs, ReviewMode::Joins));
    EXPECT_TRUE(previous_needs_compile(mixed, ReviewMode::Joins));
    EXPECT_FALSE(previous_needs_compile({}, ReviewMode::Joins));
}

}  // namespace
