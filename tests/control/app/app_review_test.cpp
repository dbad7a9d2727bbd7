// The application object reviewing a font: a whole review saved and found again, the walk
// through the items with its messages, the filters and go-to, and the requests of the navigation
// bar and the review body.
#include "test_files.h"
#include "app_fixture.h"
#include "app_probe.h"

#include <cmath>

#include "record/review_file.h"

namespace control::testing {
namespace {

class AppReview : public AppFixture {
protected:
    /// b (U+0042), B (U+0062), q, agrave, eacute: the glyph named b comes first by its code,
    /// the capital-named B holds the lower-case letter.
    std::filesystem::path letters() {
        return write_project(fonts / "letters.vellumar",
                             {{"b", {0x42}}, {"B", {0x62}}, {"q", {0x71}}, {"agrave", {0xE0}}, {"eacute", {0xE9}}});
    }
    std::filesystem::path basic(std::size_t count) {
        std::vector<GlyphSpec> glyphs;
        for (std::size_t i = 0; i < count; ++i) glyphs.push_back({std::string(1, char('A' + i)), {std::uint32_t('A' + i)}});
        return write_project(fonts / ("basic" + std::to_string(count) + ".vellumar"), glyphs);
    }
};

TEST_F(AppReview, AReviewIsSavedAndFoundAgainByANewApp) {
    const std::filesystem::path ufo = testfiles::fixture("mutatorsans/MutatorSansLightCondensed.ufo");
    std::vector<std::string> approved;
    std::string flagged, noted;
    std::size_t position = 0;
    {
        StartOptions start;
        start.fonts = {ufo};
        auto app = make_app(start);
        ASSERT_TRUE(app->font) << app->message_line.message.value_or("");
        ASSERT_GE(app->nav.items.size(), 6u);
        EXPECT_EQ(app->nav.pos, 0u);
        for (int i = 0; i < 3; ++i) {
            approved.push_back(app->current_item_name());
            run(*app, cmd::ApproveNext{});
        }
        flagged = app->current_item_name();
        run(*app, cmd::ToggleFix{});
        run(*app, cmd::ApproveNext{});  // a flagged item is passed over unchanged
        noted = app->current_item_name();
        app->edited.note_draft = "  trop étroit ";
        run(*app, cmd::CommitNote{});
        ASSERT_EQ(app->add_mark(*app->current_item(), 120.5, -30, "LightCondensed"), 1u);
        run(*app, cmd::SetMarkNote{*app->current_item(), 0, "ici"});
        position = app->nav.pos;
        app->on_exit();
        EXPECT_FALSE(app->keeper().dirty());
    }
    StartOptions start;
    start.fonts = {ufo};
    auto again = make_app(start);
    ASSERT_TRUE(again->font);
    ASSERT_EQ(again->review().passes.size(), 1u);
    EXPECT_EQ(again->review().current, 0u);
    EXPECT_EQ(again->nav.pos, position);
    EXPECT_EQ(again->current_item_name(), noted);
    const Pass& pass = *again->pass();
    for (const std::string& name : approved) EXPECT_EQ(item_status(pass, name), "ok") << name;
    EXPECT_EQ(item_status(pass, flagged), "fix");
    const Entry* entry = find_entry(pass, noted);
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, (Entry{"fix", "trop étroit", {Mark{120.5, -30, "LightCondensed", "ici"}}}));
    EXPECT_EQ(pass.st.size(), 5u);
    // The note field follows the current item at the next frame.
    frame(*again, 1);
    EXPECT_EQ(again->edited.note_draft, "trop étroit");
}

TEST_F(AppReview, EndOfListMessagesInBothLanguages) {
    struct Case {
        Lang lang;
        bool group;
        std::string message;
    };
    const Case cases[] = {
        {Lang::En, false, "End of the list: back to the start"},
        {Lang::Fr, false, "Fin de la liste : retour au début"},
        {Lang::En, true, "End of group: back to the start"},
        {Lang::Fr, true, "Fin du groupe : retour au début"},
    };
    const auto font = basic(3);
    for (const Case& c : cases) {
        StartOptions start;
        start.fonts = {font};
        auto app = make_app(start, c.lang);
        if (c.group) app->nav.group_filter = 0;
        app->go_to_position(2, false);
        run(*app, cmd::ApproveNext{});
        EXPECT_EQ(app->nav.pos, 0u);
        EXPECT_EQ(app->message_line.message, c.message);
        EXPECT_EQ(app->nav.back_stack, std::vector<std::size_t>{2});
    }
    // A single item: approved, kept, and the list starts again.
    StartOptions start;
    start.fonts = {basic(1)};
    auto app = make_app(start);
    run(*app, cmd::ApproveNext{});
    EXPECT_EQ(app->nav.pos, 0u);
    EXPECT_EQ(app->item_status(0), "ok");
    EXPECT_EQ(app->message_line.message, "End of the list: back to the start");
    EXPECT_TRUE(app->nav.back_stack.empty());
}

TEST_F(AppReview, FiltersDecideWhereTheWalkStops) {
    StartOptions start;
    start.fonts = {letters()};
    auto app = make_app(start);
    ASSERT_EQ(item_names(*app), (std::vector<std::string>{"b", "B", "q", "agrave", "eacute"}));
    app->set_entry(0, "ok", std::nullopt);
    app->set_entry(1, "fix", "note");
    app->set_entry(3, "vu", std::nullopt);  // a status only an edited file holds: seen, neither count
    struct Case {
        StatusFilter filter;
        std::optional<std::uint64_t> group;
        std::optional<std::set<std::string, std::less<>>> changes;
        std::vector<std::size_t> passing;
    };
    const Case cases[] = {
        {StatusFilter::All, std::nullopt, std::nullopt, {0, 1, 2, 3, 4}},
        {StatusFilter::NotSeen, std::nullopt, std::nullopt, {2, 4}},
        {StatusFilter::ToFix, std::nullopt, std::nullopt, {1}},
        {StatusFilter::Approved, std::nullopt, std::nullopt, {0}},
        {StatusFilter::Changed, std::nullopt, std::nullopt, {0, 1, 2, 3, 4}},
        {StatusFilter::Changed, std::nullopt, std::set<std::string, std::less<>>{"q", "eacute"}, {2, 4}},
        {StatusFilter::Suspicious, std::nullopt, std::nullopt, {}},
        {StatusFilter::All, 1, std::nullopt, {3, 4}},
        {StatusFilter::NotSeen, 0, std::nullopt, {2}},
        {StatusFilter::NotSeen, 7, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        app->nav.filter = c.filter;
        app->nav.group_filter = c.group;
        app->changes = c.changes;
        std::vector<std::size_t> passing;
        for (std::size_t p = 0; p < 6; ++p) {
            if (app->matches_filter(p)) passing.push_back(p);
        }
        EXPECT_EQ(passing, c.passing) << int(c.filter) << " group " << c.group.value_or(99);
    }
    app->changes.reset();
    EXPECT_EQ(AppProbe{*app}.count_statuses(app->nav.items), (StatusCounts{1, 1, 5}));
    EXPECT_EQ(app->list_counts().statuses, (StatusCounts{1, 1, 5}));
    run(*app, cmd::ToggleFix{});  // the current item, b, approved: now to fix
    EXPECT_EQ(app->list_counts().statuses, (StatusCounts{0, 2, 5}));
}

TEST_F(AppReview, TheLastItemNotSeenEndsTheWalkUntilBack) {
    StartOptions start;
    start.fonts = {basic(4)};
    auto app = make_app(start);
    app->set_entry(0, "ok", std::nullopt);
    app->set_entry(1, "ok", std::nullopt);
    app->set_entry(3, "fix", std::nullopt);
    app->nav.filter = StatusFilter::NotSeen;
    app->go_to_position(0, true);
    app->go_to_position(2, true);
    ASSERT_EQ(app->nav.back_stack, (std::vector<std::size_t>{0}));
    run(*app, cmd::ApproveNext{});
    EXPECT_TRUE(app->nav.at_end);
    EXPECT_EQ(app->nav.pos, 2u);
    EXPECT_EQ(app->item_status(2), "ok");
    app->set_entry(2, std::nullopt, std::nullopt);
    run(*app, cmd::ApproveNext{});  // does nothing while at the end
    EXPECT_EQ(app->item_status(2), "");
    run(*app, cmd::StepBack{});     // only leaves the end
    EXPECT_FALSE(app->nav.at_end);
    EXPECT_EQ(app->nav.pos, 2u);
    run(*app, cmd::StepBack{});     // then the back-stack
    EXPECT_EQ(app->nav.pos, 0u);
    EXPECT_TRUE(app->nav.back_stack.empty());
}

TEST_F(AppReview, BackStackAndBackwardWalk) {
    StartOptions start;
    start.fonts = {basic(5)};
    auto app = make_app(start);
    for (std::size_t i = 1; i <= 501; ++i) app->go_to_position(i % 5, true);
    ASSERT_EQ(app->nav.back_stack.size(), 500u);
    EXPECT_EQ(app->nav.back_stack.front(), 1u);  // the first push (position 0) is gone
    app->go_to_position(app->nav.pos, true);      // no move, no push
    EXPECT_EQ(app->nav.back_stack.size(), 500u);
    app->nav.back_stack.clear();
    app->go_to_position(0, false);
    ASSERT_TRUE(app->save_review());  // nothing left to save
    run(*app, cmd::StepBack{});
    EXPECT_EQ(app->nav.pos, 4u);
    EXPECT_TRUE(app->keeper().dirty());
    app->nav.filter = StatusFilter::ToFix;  // nothing passes: nothing moves
    run(*app, cmd::StepBack{});
    EXPECT_EQ(app->nav.pos, 4u);
}

TEST_F(AppReview, GoToSearchesInOrder) {
    struct Case {
        std::string_view text;
        std::optional<std::string> found;  ///< the item reached, none: the message
    };
    const Case cases[] = {
        {"U+00E9", "eacute"}, {"u+00e9", "eacute"}, {"0x00E9", "eacute"}, {"00E9", "eacute"},
        {"  00e0 ", "agrave"},  // a code without prefix, after the names
        {"b", "B"},             // a single letter is a character first: U+0062 is the glyph named B
        {"eacute", "eacute"}, {"EACUTE", "eacute"},
        {"Q", "q"},             // no item maps U+0051 nor is named Q: the name in lower case
        {"AGR", "agrave"},      {"ea", "eacute"},
        {"U+E9", std::nullopt}, // two digits are no code: searched as a name, not found
        {"zzz", std::nullopt},
    };
    StartOptions start;
    start.fonts = {letters()};
    auto app = make_app(start);
    for (const Case& c : cases) {
        app->go_to_position(2, false);
        app->message_line.message.reset();
        app->go_to(c.text);
        if (c.found) {
            EXPECT_EQ(app->current_item_name(), *c.found) << c.text;
            EXPECT_FALSE(app->message_line.message) << c.text;
        } else {
            EXPECT_EQ(app->nav.pos, 2u) << c.text;
            EXPECT_EQ(app->message_line.message, "Not found: " + std::string(c.text));
        }
    }
    app->message_line.message.reset();
    app->go_to("   ");
    EXPECT_FALSE(app->message_line.message);
}

TEST_F(AppReview, GoToMessagesAndFilters) {
    struct Case {
        Lang lang;
        std::size_t pass;
        std::string message;
    };
    const Case cases[] = {
        {Lang::En, 0, "Not found: zzz"},
        {Lang::Fr, 0, "Introuvable : zzz"},
        {Lang::En, 2, "Not in pass 3: zzz"},
        {Lang::Fr, 2, "Pas dans la passe 3 : zzz"},
    };
    const auto font = letters();
    for (const Case& c : cases) {
        StartOptions start;
        start.fonts = {font};
        auto app = make_app(start, c.lang);
        while (app->review().passes.size() < 3) app->keeper_rig().review().passes.push_back(Pass{});
        run(*app, cmd::SelectPass{c.pass});
        app->go_to("zzz");
        EXPECT_EQ(app->message_line.message, c.message);
    }
    StartOptions start;
    start.fonts = {font};
    auto app = make_app(start);
    app->nav.filter = StatusFilter::Approved;
    app->nav.group_filter = 0;
    app->go_to("eacute");
    EXPECT_EQ(app->current_item_name(), "eacute");
    EXPECT_EQ(app->nav.filter, StatusFilter::All);
    EXPECT_FALSE(app->nav.group_filter);
    EXPECT_EQ(app->nav.back_stack, std::vector<std::size_t>{0});
}

// The navigation bar's requests. A group or a status filter chosen leaves the end of the list
// and moves only when the current item no longer passes, to the first that does.
TEST_F(AppReview, ChoosingAGroupOrFilterMovesOnlyWhenTheItemNoLongerPasses) {
    StartOptions start;
    start.fonts = {letters()};
    auto app = make_app(start);
    FrameContext frame(shell, nullptr);
    cmd::ChooseGroupFilter group;
    cmd::ChooseStatusFilter status;
    app->go_to_position(1, false);  // B
    app->nav.at_end = true;
    group.group = 0;  // B is Basic Latin: it stays
    app->run(group, frame);
    EXPECT_EQ(app->nav.group_filter, 0u);
    EXPECT_FALSE(app->nav.at_end);
    EXPECT_EQ(app->nav.pos, 1u);
    status.filter = StatusFilter::ToFix;  // nothing flagged: nothing passes, the position stays
    app->run(status, frame);
    EXPECT_EQ(app->nav.filter, StatusFilter::ToFix);
    EXPECT_EQ(app->nav.pos, 1u);
    app->set_entry(2, "fix", std::nullopt);
    app->run(status, frame);
    EXPECT_EQ(app->current_item_name(), "q");
    run(*app, cmd::StepBack{});
    EXPECT_EQ(app->nav.pos, 1u) << "the back key returns to the old item";

    group.group = 1;  // nothing to fix in Latin-1 yet; then the same group chosen again
    app->run(group, frame);
    EXPECT_EQ(app->nav.pos, 1u);
    app->set_entry(4, "fix", std::nullopt);
    app->run(group, frame);
    EXPECT_EQ(app->current_item_name(), "eacute");
    group.group.reset();  // all groups: eacute still passes
    app->run(group, frame);
    EXPECT_FALSE(app->nav.group_filter);
    EXPECT_EQ(app->current_item_name(), "eacute");
    EXPECT_EQ(app->nav.back_stack, (std::vector<std::size_t>{1}));
}

// Enter in the go-to field jumps and gives the field the keyboard back, found or not: what is
// typed before it has it is the field's next query, not shortcuts.
TEST_F(AppReview, AJumpFromTheGoToFieldGivesTheFieldTheKeyboardBack) {
    StartOptions start;
    start.fonts = {letters()};
    auto app = make_app(start);
    FrameContext frame(shell, nullptr);
    for (const char* text : {"eacute", "zzz"}) {
        SCOPED_TRACE(text);
        const cmd::GoToFromField jump{text};
        app->edited.focus_goto = false;
        app->key_feed.drop_held();
        app->run(jump, frame);
        EXPECT_EQ(app->current_item_name(), "eacute");
        EXPECT_TRUE(app->edited.focus_goto) << "the field asks for the keyboard again";
        RawInput typed{{KeyEvent{Key::P, true, false, 0}, TextEvent{"p"}}};
        app->raw_input_hook(typed);
        EXPECT_TRUE(typed.events.empty()) << "the letters were not held for the field";
    }
    EXPECT_EQ(app->message_line.message, "Not found: zzz");
}

TEST_F(AppReview, MappedCharacters) {
    StartOptions start;
    start.fonts = {letters()};
    auto app = make_app(start);
    EXPECT_EQ(AppProbe{*app}.keep_mapped_chars("b x é z!", 'z'), "b  é z");
    EXPECT_TRUE(AppProbe{*app}.font_maps_char(0xE9));
    EXPECT_FALSE(AppProbe{*app}.font_maps_char('x'));
}

TEST_F(AppReview, APassListKeepsFontOrderAndRestoresItsPosition) {
    StartOptions start;
    start.fonts = {basic(3)};
    auto app = make_app(start);
    app->keeper_rig().review().passes.push_back(Pass{std::vector<std::string>{"B", "A", "Nope"}, {}, std::nullopt, {}, ""});
    run(*app, cmd::SelectPass{1});
    EXPECT_EQ(item_names(*app), (std::vector<std::string>{"A", "B"}));
    app->set_entry(app->nav.items[0], "ok", std::nullopt);
    AppProbe{*app}.rebuild_item_list();
    EXPECT_EQ(app->nav.pos, 1u);  // the first item not seen yet
    app->set_entry(app->nav.items[1], "ok", std::nullopt);
    AppProbe{*app}.rebuild_item_list();
    EXPECT_EQ(app->nav.pos, 0u);
    app->go_to_position(1, false);
    run(*app, cmd::SelectPass{0});
    run(*app, cmd::SelectPass{1});
    EXPECT_EQ(app->current_item_name(), "B");  // each pass keeps where it was left
}

// The review body's item: the current one while it passes the filters, else the first that does,
// the position moving there (approving or unflagging the shown item under the "to fix" filter
// goes back to the first still flagged, not on to the next); none at the end of the list or when
// nothing passes. Only another item starts the view afresh.
TEST_F(AppReview, TheBodyShowsTheFirstItemThatPassesWhenTheCurrentIsHidden) {
    auto app = open_font(basic(4));
    app->set_entry(1, "fix", std::nullopt);
    app->set_entry(3, "fix", std::nullopt);
    EXPECT_EQ(app->settle_shown_item(), 0u);
    app->view.zoom = 3;
    app->edited.selected_mark = 0;
    EXPECT_EQ(app->settle_shown_item(), 0u);
    EXPECT_EQ(app->view.zoom, 3) << "the same item keeps its view";
    EXPECT_EQ(app->edited.selected_mark, 0u);

    app->nav.filter = StatusFilter::ToFix;
    app->go_to_position(3, false);
    run(*app, cmd::ToggleFix{});
    EXPECT_EQ(app->settle_shown_item(), 1u);
    EXPECT_EQ(app->nav.pos, 1u);
    EXPECT_EQ(app->view.zoom, 1) << "another item starts at the whole drawing";
    EXPECT_FALSE(app->edited.selected_mark);

    run(*app, cmd::ToggleFix{});
    EXPECT_EQ(app->settle_shown_item(), std::nullopt) << "nothing flagged";
    EXPECT_EQ(app->nav.pos, 1u);
    app->nav.filter = StatusFilter::All;
    app->nav.at_end = true;
    EXPECT_EQ(app->settle_shown_item(), std::nullopt) << "at the end of the list";
}

// The review body's mark commands: a mark dropped awaits its note field, a note set, a mark
// taken off with the others kept in order and the selection ended. A mark or an entry that is
// not there changes nothing.
TEST_F(AppReview, TheMarkCommandsOfTheBody) {
    auto app = open_font(basic(3));
    FrameContext frame(shell, nullptr);
    auto add = [](std::size_t item, double x) { return cmd::AddMark{item, x, 20, "Regular"}; };
    app->run(add(1, std::nan("")), frame);
    EXPECT_FALSE(app->entry_of(1)) << "a mark off the drawing";
    EXPECT_FALSE(app->key_feed.awaiting_field());
    for (double x : {10, 20, 30}) app->run(add(1, x), frame);
    ASSERT_TRUE(app->entry_of(1));
    ASSERT_EQ(app->entry_of(1)->m.size(), 3u);
    EXPECT_EQ(app->entry_of(1)->m[2], (Mark{30, 20, "Regular", ""}));
    EXPECT_EQ(app->edited.selected_mark, 2u) << "the mark dropped is selected";
    EXPECT_TRUE(app->key_feed.awaiting_field()) << "what is typed next is the mark's note";
    app->run(cmd::SetMarkNote{1, 2, "trop fin"}, frame);
    EXPECT_EQ(app->entry_of(1)->m[2].n, "trop fin");

    ASSERT_TRUE(app->save_review());  // nothing left to save
    app->run(cmd::RemoveMark{1, 3}, frame);
    app->run(cmd::RemoveMark{0, 0}, frame);
    EXPECT_EQ(app->entry_of(1)->m.size(), 3u);
    EXPECT_EQ(app->edited.selected_mark, 2u);
    EXPECT_FALSE(app->keeper().dirty());
    app->run(cmd::RemoveMark{1, 1}, frame);
    ASSERT_EQ(app->entry_of(1)->m.size(), 2u);
    EXPECT_EQ(app->entry_of(1)->m[0].x, 10);
    EXPECT_EQ(app->entry_of(1)->m[1].x, 30);
    EXPECT_FALSE(app->edited.selected_mark);
    EXPECT_TRUE(app->keeper().dirty());
}

}  // namespace
}  // namespace control::testing
