// The review screen over a real application object: marks dropped, selected and deleted on the
// canvas columns, the go-to field of the navigation bar, and the item bar's words.
#include "test_files.h"
#include "view/review_body.h"

#include <imgui.h>

#include <set>

#include "../app/app_fixture.h"
#include "../ui/toolkit_fixture.h"
#include "geometry/path_ops.h"
#include "platform/backend.h"
#include "panels/nav_bar.h"
#include "source/item_queries.h"
#include "ui/menu_entry.h"
#include "ui/theme.h"
#include "view/review_layout.h"
#include "view/review_screen.h"

namespace control::testing {
namespace {

const std::filesystem::path k_font = testfiles::fixture("fonts/MutatorSans.ttf");
const Rect k_area{0, 0, 1000, 760};

class ReviewScreenTest : public AppFixture {
protected:
    std::unique_ptr<App> open() {
        StartOptions start;
        start.fonts = {k_font};
        auto app = make_app(start);
        EXPECT_TRUE(app->font) << app->message_line.message.value_or("");
        app->settings.context = false;
        return app;
    }

    void frame(App& app, ImVec2 pointer, bool left = false, bool right = false) {
        ImGui::GetIO().MouseDown[1] = right;
        toolkit.frame(Toolkit::in_window([&] { review_body(app, k_area); }), pointer, left);
    }
    void click(App& app, ImVec2 at, bool right = false) {
        frame(app, at);
        frame(app, at, !right, right);
        frame(app, at);
    }

    // Where column i of the current item draws, from the layout rules of the body.
    Placement column_placement(App& app, std::size_t i, std::string_view name) {
        const std::vector<std::size_t> visible = app.visible_styles();
        const float x0 = k_area.min_x + 20, width = (k_area.max_x - 20) - x0;
        const StyleColumns columns = style_columns(width, visible.size(), false);
        std::vector<FrameInput> frames;
        for (std::size_t s : visible) {
            const FontStyle& st = app.font->styles[s];
            const auto outline = item_outline(*app.font, name, s);
            frames.push_back({item_advance(*app.font, name, s).value_or(0),
                              {st.ascender, st.cap_height, st.x_height, st.descender},
                              outline ? core::path_bounds(*outline) : std::nullopt, std::nullopt});
        }
        const float y = k_area.min_y + 16 + 52 + (app.entry_of(*app.current_item()) &&
                                                          !app.entry_of(*app.current_item())->m.empty()
                                                      ? 18
                                                      : 0);
        const float dh = drawing_height(k_area.max_y, y, 0);
        const ContentBox box = content_box(frames, app.font->upm);
        const float x = columns.x(x0, i);
        const Rect rect{x, y + 22, x + columns.width, y + 22 + dh};
        CanvasView view{app.view.zoom, std::nullopt};
        return canvas_placement(rect, box, base_scale(columns.width, dh, box), view);
    }

    // The navigation bar of a 1380-wide window, Enter known to the toolkit.
    std::function<void()> goto_bar(App& app) {
        ImGui::GetIO().KeyMap[ImGuiKey_Enter] = k_enter;
        return Toolkit::in_window([&app] { nav_bar(app, {0, 50, 1380, 82}); });
    }
    void press_enter(const std::function<void()>& body) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[k_enter] = true;
        toolkit.frame(body);
        io.KeysDown[k_enter] = false;
    }

    static constexpr int k_enter = 257;
    Toolkit toolkit{1380, 880};
};

TEST_F(ReviewScreenTest, AMarkDroppedOnAColumnLandsInItsStyleAndSurvivesASave) {
    std::string style;
    core::Point expected;
    {
        auto app = open();
        ASSERT_TRUE(app->font);
        app->go_to("B");
        ASSERT_EQ(app->current_item_name(), "B");
        ASSERT_GE(app->visible_styles().size(), 2u);
        app->editing.mark_mode = true;
        frame(*app, ImVec2(-1, -1));
        const Placement at = column_placement(*app, 1, "B");
        // The toolkit floors the pointer's position.
        const ImVec2 target = at.to_screen({200.4, 350.6});
        const ImVec2 pointer(std::floor(target.x), std::floor(target.y));
        click(*app, pointer);
        style = app->font->styles[app->visible_styles()[1]].name;
        expected = mark_drop_point(at, pointer);
        EXPECT_NEAR(expected.x, 200, 1 / at.s + 1);
        EXPECT_NEAR(expected.y, 351, 1 / at.s + 1);
        const Entry* entry = app->entry_of(*app->current_item());
        ASSERT_TRUE(entry);
        ASSERT_EQ(entry->m.size(), 1u);
        EXPECT_EQ(entry->m[0], (Mark{expected.x, expected.y, style, ""}));
        EXPECT_EQ(entry->s, "fix");
        EXPECT_EQ(app->editing.selected_mark, 0u);
        EXPECT_TRUE(app->save_review());
    }
    auto again = open();
    ASSERT_TRUE(again->font);
    const auto item = again->font->item_named("B").value();
    const Entry* entry = again->entry_of(item);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->m.size(), 1u);
    EXPECT_EQ(entry->m[0], (Mark{expected.x, expected.y, style, ""}));
}

TEST_F(ReviewScreenTest, ClickingAMarkSelectsItAndARightClickDeletesIt) {
    auto app = open();
    ASSERT_TRUE(app->font);
    app->go_to("O");
    const std::size_t item = *app->current_item();
    const std::string style = app->font->styles[app->visible_styles()[0]].name;
    app->add_mark(item, 100, 100, style);
    app->add_mark(item, 300, 500, "");
    app->set_mark_note(item, 1, "trop fin");
    app->editing.selected_mark.reset();
    app->editing.mark_mode = true;
    frame(*app, ImVec2(-1, -1));
    const Placement at = column_placement(*app, 0, "O");
    const ImVec2 second = at.to_screen({300, 500});
    click(*app, ImVec2(second.x + 4, second.y + 4));
    EXPECT_EQ(app->editing.selected_mark, 1u);
    EXPECT_EQ(app->editing.mark_note_draft, "trop fin") << "the note field shows the mark's note";

    app->keeper().forget_changes();
    click(*app, second, true);
    const Entry* entry = app->entry_of(item);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->m.size(), 1u);
    EXPECT_EQ(entry->m[0].x, 100);
    EXPECT_FALSE(app->editing.selected_mark.has_value());
    EXPECT_TRUE(app->keeper().dirty());
}

TEST_F(ReviewScreenTest, EnterInTheGoToFieldJumpsAndKeepsTheField) {
    auto app = open();
    ASSERT_TRUE(app->font);
    const auto nav = goto_bar(*app);
    app->nav.focus_goto = true;
    toolkit.frame(nav);
    toolkit.frame(nav);
    EXPECT_FALSE(app->nav.focus_goto) << "the field took the focus";
    ImGui::GetIO().AddInputCharactersUTF8("R");
    toolkit.frame(nav);
    EXPECT_EQ(app->nav.goto_text, "R");
    EXPECT_NE(app->current_item_name(), "R") << "typing alone does not jump";
    press_enter(nav);
    EXPECT_EQ(app->current_item_name(), "R");
    EXPECT_TRUE(app->nav.focus_goto) << "the field asks for the focus again";
    // Typed before the field has the focus back, the next query is the field's, not shortcuts.
    RawInput typed{{KeyEvent{Key::P, true, false, 0}, TextEvent{"p"}}};
    app->raw_input_hook(typed);
    EXPECT_TRUE(typed.events.empty()) << "the letters were not held for the field";
}

// Another font starts the go-to field afresh: the query was about the font before, also when
// the field still holds the focus after a jump that found nothing.
TEST_F(ReviewScreenTest, AnotherFontStartsTheGoToFieldAfresh) {
    auto app = open();
    ASSERT_TRUE(app->font);
    const auto nav = goto_bar(*app);
    auto focus_and_type = [&](const char* text) {
        app->nav.focus_goto = true;
        toolkit.frame(nav);
        toolkit.frame(nav);
        ImGui::GetIO().AddInputCharactersUTF8(text);
        toolkit.frame(nav);
    };
    focus_and_type("U+0041zzznothere");
    press_enter(nav);
    for (int i = 0; i < 3; ++i) toolkit.frame(nav);
    ASSERT_EQ(app->nav.goto_text, "U+0041zzznothere");
    ASSERT_TRUE(toolkit_holds_keyboard()) << "the field has the focus back";

    app->open_fonts({testfiles::fixture("fonts/TestTTF.ttf")});
    ASSERT_TRUE(app->font);
    ASSERT_EQ(app->font->paths.front().filename(), "TestTTF.ttf");
    EXPECT_EQ(app->nav.goto_text, "");
    toolkit.frame(nav);
    focus_and_type("a");
    EXPECT_EQ(app->nav.goto_text, "a") << "the field typed on the query of the font before";
}

// At the smallest window, 980 wide, the navigation bar holds all it shows, in both languages,
// with a fifth filter chip (changed, or suspicious in the joins mode) and with six: a click
// reaches every chip and each of the three toggles, and every letter of the pass's counts is drawn between the
// last toggle and the end of the bar.
TEST_F(ReviewScreenTest, EverythingOfTheNavigationBarFitsTheSmallestWindow) {
    ImGui::GetIO().DisplaySize = ImVec2(980, 640);
    apply_theme(toolkit.context(), Theme::Dark);  // the chips' padding of the window
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    const Rect bar{0, 50, 980, 82};
    const StatusFilter none = static_cast<StatusFilter>(99);  // the value of no chip
    struct Case {
        const char* what;
        bool joins;
        bool changes;
        std::set<StatusFilter> chips;
    };
    using F = StatusFilter;
    const Case cases[] = {
        {"glyphs, changed", false, true, {F::All, F::NotSeen, F::ToFix, F::Approved, F::Changed}},
        {"joins", true, false, {F::All, F::NotSeen, F::ToFix, F::Approved, F::Suspicious}},
        {"joins, changed", true, true, {F::All, F::NotSeen, F::ToFix, F::Approved, F::Changed, F::Suspicious}},
    };
    // Letters of Latin and Arabic: some 900 pairs to count in the joins mode.
    const std::filesystem::path with_pairs = testfiles::fixture("fonts/Harmattan-Regular.v4.400.subset.ttf");
    for (Lang lang : {Lang::Fr, Lang::En}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(lang == Lang::Fr ? "fr, " : "en, ") + c.what);
            auto app = c.joins ? open_font(with_pairs) : open();
            ASSERT_TRUE(app->font);
            app->settings.context = false;
            app->lang = lang;
            app->set_review_mode(c.joins);
            if (c.changes) app->changes.emplace();
            auto nav = Toolkit::in_window([&] { nav_bar(*app, bar); });
            std::set<StatusFilter> reached;
            float toggles_end = 0;
            int points = 0, mark = 0, context = 0;
            for (float x = 1; x < bar.max_x; x += 3) {
                app->nav.filter = none;
                const bool p = app->settings.points, m = app->editing.mark_mode, ctx = app->settings.context;
                toolkit.click(nav, ImVec2(x, bar.centre_y()));
                if (app->nav.filter != none) reached.insert(app->nav.filter);
                points += app->settings.points != p;
                mark += app->editing.mark_mode != m;
                context += app->settings.context != ctx;
                if (app->settings.points != p || app->editing.mark_mode != m || app->settings.context != ctx) {
                    toggles_end = x;
                }
                app->settings.points = p;
                app->editing.mark_mode = m;
                app->settings.context = ctx;
                ImGui::GetCurrentContext()->OpenPopupStack.resize(0);  // the group list a click opened
            }
            EXPECT_EQ(reached, c.chips);
            EXPECT_GT(points, 0) << "Points";
            EXPECT_GT(mark, 0) << "Mark";
            EXPECT_GT(context, 0) << "Context";
            ASSERT_GT(toggles_end, 0) << "no toggle reached";

            app->nav.filter = F::All;
            ImDrawList* drawn = nullptr;
            toolkit.frame(Toolkit::in_window([&] {
                nav_bar(*app, bar);
                drawn = ImGui::GetWindowDrawList();
            }));
            const StatusCounts counts = app->list_counts().statuses;
            if (c.joins) {
                ASSERT_GE(counts.total, 100u) << "pairs to count in hundreds";
            }
            const std::string shown = format_count(counts.ok + counts.fix, lang) + " / " + format_count(counts.total, lang) +
                                      (lang == Lang::Fr ? " vus · " : " seen · ") + format_count(counts.fix, lang) +
                                      (lang == Lang::Fr ? " à corriger" : " to fix");
            const std::size_t letters = letters_of(shown);
            float first = bar.max_x, last = 0;
            std::size_t right_of_toggles = 0;
            for (const ImRect& letter : drawn_letters(*drawn)) {
                if (letter.Min.x <= toggles_end) continue;
                ++right_of_toggles;
                first = std::min(first, letter.Min.x);
                last = std::max(last, letter.Max.x);
            }
            EXPECT_EQ(right_of_toggles, letters) << "the counts are not all drawn";
            EXPECT_LE(last, bar.max_x - 12 - 60) << "the counts run under the progress bar";
            EXPECT_GT(first, toggles_end + 4);
        }
    }
}

// The group list closes with Escape, as the menus do, and holds the keyboard while open.
TEST_F(ReviewScreenTest, EscapeClosesTheGroupList) {
    auto app = open();
    ASSERT_TRUE(app->font);
    ImGuiIO& io = ImGui::GetIO();
    constexpr int k_escape = 256;
    io.KeyMap[ImGuiKey_Escape] = k_escape;
    const Rect bar{0, 50, 1380, 82};
    auto nav = Toolkit::in_window([&] { nav_bar(*app, bar); });
    auto open_popups = [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size; };
    toolkit.frame(nav);
    // The list follows the go-to field: 12 + 14 + 8 + 170 + 8 + 1 + 8 from the left.
    const ImVec2 list(221 + 60, bar.centre_y());
    toolkit.click(nav, list);
    ASSERT_EQ(open_popups(), 1);
    EXPECT_TRUE(toolkit_holds_keyboard());
    io.KeysDown[k_escape] = true;
    toolkit.frame(nav, list);
    io.KeysDown[k_escape] = false;
    toolkit.frame(nav, list);
    EXPECT_EQ(open_popups(), 0) << "the group list stays open";
    EXPECT_FALSE(toolkit_holds_keyboard());
}

}  // namespace
}  // namespace control::testing
