// The counts the screens show over the item list (statuses, groups, the to-fix positions,
// the change set): followed entry by entry, they stay what a count of the whole list gives.
#include "app_fixture.h"
#include "app_probe.h"

#include <functional>

namespace control::testing {
namespace {

/// The counts as a walk over the whole list finds them.
ListCounts counted_whole(const App& app) {
    // The whole-list count is rebuilt from scratch on each call from nav.items, the positions the
    // list shows, so items left out by a filter count nowhere here.
    ListCounts counts;
    counts.statuses.total = app.nav.items.size();
    const Pass* pass = app.pass();
    for (std::size_t pos = 0; pos < app.nav.items.size(); ++pos) {
        const ReviewItem& item = app.font->items[app.nav.items[pos]];
        // With no pass, every status is the empty view, which equals neither k_status_ok nor
        // k_status_fix, so each item then adds only to the totals.
        const std::string_view status = pass ? item_status(*pass, item.name) : std::string_view();
        const bool ok = status == k_status_ok, fix = status == k_status_fix;
        counts.statuses.ok += ok ? 1 : 0;
        counts.statuses.fix += fix ? 1 : 0;
        // fixes holds positions in the shown list, not item indices, and comes out ascending
        // because pos only rises.
        if (fix) counts.fixes.push_back(pos);
        // An item whose group is k_char_group_count or above still counts in the statuses but in
        // no group.
        if (item.group < k_char_group_count) {
            StatusCounts& group = counts.groups[item.group];
            ++group.total;
            group.ok += ok ? 1 : 0;
            group.fix += fix ? 1 : 0;
        }
        // changed stays zero while there is no change set.
        if (app.changes && app.changes->contains(item.name)) ++counts.changed;
    }
    return counts;
}

// The fields are compared one by one so that a failure names the count that drifted; each group's
// failure carries its index.
void expect_same(const ListCounts& shown, const ListCounts& whole) {
    EXPECT_EQ(shown.statuses, whole.statuses);
    EXPECT_EQ(shown.fixes, whole.fixes);
    EXPECT_EQ(shown.changed, whole.changed);
    for (std::size_t g = 0; g < k_char_group_count; ++g) EXPECT_EQ(shown.groups[g], whole.groups[g]) << "group " << g;
}

class AppCounts : public AppFixture {
protected:
    /// Letters, capitals, digits and a glyph of no character: several groups and one of none.
    std::filesystem::path mixed() {
        return write_project(fonts / "mixed.vellumar", {{"a", {'a'}},
                                                        {"b", {'b'}},
                                                        {"c", {'c'}},
                                                        {"A", {'A'}},
                                                        {"B", {'B'}},
                                                        {"one", {'1'}},
                                                        {"two", {'2'}},
                                                        {"alef", {0x5D0}},
                                                        {"dot.alt", {}}});
    }
};

TEST_F(AppCounts, FollowedEntryByEntryTheyStayThoseOfTheWholeList) {
    const std::filesystem::path font = mixed();
    auto app = open_font(font);
    // Both windows open the same font and so share one review file, which the merging step near
    // the end relies on.
    auto other = open_font(font);  // another window on the same review
    ASSERT_TRUE(app->font && other->font);
    ASSERT_EQ(app->keeper().path(), other->keeper().path());
    // count is taken once, before any step; at(count - 1) later reads the last shown position with
    // it.
    const std::size_t count = app->font->items.size();
    // at reads nav.items when it is called, so after a filter or a pass change it maps positions
    // of the list as it then stands.
    const auto at = [&](std::size_t pos) { return app->nav.items[pos]; };
    struct Step {
        const char* label;
        std::function<void()> run;
    };
    // The steps run in order, each on the state the earlier ones left: unflagging, approving a
    // flagged item and flagging after the clearing all depend on this.
    const Step steps[] = {
        {"approve and step on", [&] { run(*app, cmd::ApproveNext{}); }},
        {"approve twice before a frame", [&] { run(*app, cmd::ApproveNext{}), run(*app, cmd::ApproveNext{}); }},
        {"flag the current item", [&] { run(*app, cmd::ToggleFix{}); }},
        {"unflag it", [&] { run(*app, cmd::ToggleFix{}); }},
        {"flag an approved item", [&] { app->set_entry(at(0), k_status_fix, std::string_view("trop gras")); }},
        {"approve a flagged item", [&] { app->set_entry(at(0), k_status_ok, std::nullopt); }},
        {"a status that counts as neither", [&] { app->set_entry(at(1), "vu", std::nullopt); }},
        {"a note on the current item",
         [&] {
             app->edited.note_draft = "serif";
             run(*app, cmd::CommitNote{});
         }},
        {"a mark flags its item", [&] { app->add_mark(at(6), 10, 20, app->font->styles[0].name); }},
        {"a note on the mark", [&] { run(*app, cmd::SetMarkNote{at(6), 0, "ici"}); }},
        {"flag the glyph of no character", [&] { app->set_entry(at(count - 1), k_status_fix, std::nullopt); }},
        {"flag, approve, flag one item before a frame",
         [&] {
             app->set_entry(at(2), k_status_fix, std::nullopt);
             app->set_entry(at(2), k_status_ok, std::nullopt);
             app->set_entry(at(2), k_status_fix, std::nullopt);
         }},
        {"more changes than are followed one by one",
         [&] {
             app->nav.pos = 3;
             // An even number of toggles leaves the item at position 3 with the status it had,
             // while making more changes than are followed one by one; the next line's change then
             // comes after all of them.
             for (int i = 0; i < 300; ++i) run(*app, cmd::ToggleFix{});
             app->set_entry(at(5), k_status_fix, std::nullopt);  // the last one, past those followed
         }},
        {"a filter on the list",
         [&] {
             app->nav.filter = StatusFilter::ToFix;
             app->nav.group_filter = app->font->items[at(0)].group;
         }},
        {"a change set",
         [&] {
             // Assigning the set does not go through the App, so the step marks the counts stale
             // through the probe.
             app->changes = std::set<std::string, std::less<>>{"b", "alef", "dot.alt"};
             AppProbe{*app}.invalidate_counts();
         }},
        {"a new pass of the items to fix", [&] { run(*app, cmd::NewPassFromFixes{}); }},
        {"approve in the new pass", [&] { app->set_entry(app->nav.items.back(), k_status_ok, std::nullopt); }},
        {"back to the first pass", [&] { run(*app, cmd::SelectPass{0}); }},
        {"flag after the pass changed", [&] { app->set_entry(at(4), k_status_fix, std::nullopt); }},
        {"the other window's work merged in a save",
         [&] {
             other->set_entry(other->nav.items[5], k_status_ok, std::nullopt);
             other->set_entry(other->nav.items[7], k_status_fix, std::string_view("accent"));
             ASSERT_TRUE(other->save_review());
             app->set_entry(at(8), k_status_ok, std::nullopt);
             ASSERT_TRUE(app->save_review());
             // The save merged in the other window's flag on position 7, so the counts must now
             // include a change that this window never made itself.
             ASSERT_EQ(app->item_status(at(7)), k_status_fix);
         }},
        {"clear the pass",
         [&] {
             // The queued answer 0 goes to the confirmation dialog, and the assertion below checks
             // that the pass was indeed cleared.
             desktop.dialogs.ask_answers.push_back(0);
             run(*app, cmd::ConfirmClearPass{});
             ASSERT_TRUE(app->pass()->st.empty());
         }},
        {"flag after the clearing", [&] { app->set_entry(at(3), k_status_fix, std::nullopt); }},
    };
    // The counts are checked before any step, so a mismatch already present at opening is not
    // blamed on the first step.
    expect_same(app->list_counts(), counted_whole(*app));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.run();
        expect_same(app->list_counts(), counted_whole(*app));
        // Reading twice with no change in between checks that reading the counts does not itself
        // change what the next read gives.
        expect_same(app->list_counts(), counted_whole(*app));  // and again, with nothing changed
    }
}

}  // namespace
}  // namespace control::testing
