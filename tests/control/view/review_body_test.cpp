// The review body given a view alone (the commands its canvases, note field and empty-list card
// answer), and over a real application object (marks dropped, selected and deleted).
#include "test_files.h"
#include "view/review_body.h"

#include <imgui.h>

#include <set>

#include "../app/app_fixture.h"
#include "../ui/toolkit_fixture.h"
#include "geometry/path_ops.h"
#include "source/item_queries.h"
#include "source/load_font.h"
#include "view/review_layout.h"
#include "view/review_screen.h"

namespace control::testing {
namespace {

const std::filesystem::path k_font = testfiles::fixture("fonts/MutatorSans.ttf");
const Rect k_area{0, 0, 1000, 760};

// Where column i of an item draws over k_area at zoom 1, from the layout rules of the body; the
// marks line moves the columns down.
Placement placement_of_column(const LoadedFont& font, std::span<const std::size_t> visible, std::size_t i,
                           std::string_view name, bool marks_line) {
    const float x0 = k_area.min_x + 20, width = (k_area.max_x - 20) - x0;
    const StyleColumns columns = style_columns(width, visible.size(), false);
    std::vector<FrameInput> frames;
    for (std::size_t s : visible) {
        const FontStyle& st = font.styles[s];
        const auto outline = item_outline(font, name, s);
        frames.push_back({item_advance(font, name, s).value_or(0),
                          {st.ascender, st.cap_height, st.x_height, st.descender},
                          outline ? core::path_bounds(*outline) : std::nullopt, std::nullopt});
    }
    const float y = k_area.min_y + 16 + 52 + (marks_line ? 18 : 0);
    const float dh = drawing_height(k_area.max_y, y, 0);
    const ContentBox box = content_box(frames, font.upm);
    const float x = columns.x(x0, i);
    const Rect rect{x, y + 22, x + columns.width, y + 22 + dh};
    CanvasView view{1, std::nullopt};
    return canvas_placement(rect, box, base_scale(columns.width, dh, box), view);
}

// The body over a view of a font loaded without an application: the state the view points to
// lives here, and each frame's commands are kept.
class ReviewBodyViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto loaded = load_font({k_font}, false);
        ASSERT_TRUE(loaded) << loaded.error();
        font = std::move(*loaded);
        ASSERT_GE(font.styles.size(), 2u);
        review.passes.push_back(first_pass());
        view.lang = Lang::En;
        view.palette = &palette;
        view.font = &font;
        view.screen = &caches;
        view.review = &review;
        view.visible = visible;
        view.total = font.items.size();
        view.measurements = &measurements;
        view.selected_mark = &selected_mark;
        view.mark_note_draft = &mark_note_draft;
        view.focus_mark_note = &focus_mark_note;
    }

    // Shows the item with these marks in the current pass.
    void show(std::string_view name, std::vector<Mark> marks) {
        view.item = font.item_named(name);
        ASSERT_TRUE(view.item);
        entry = Entry{};
        entry.m = std::move(marks);
        view.entry = &entry;
    }
    Placement column(std::size_t i) const {
        return placement_of_column(font, visible, i, font.items[*view.item].name, !entry.m.empty());
    }

    std::vector<AppCommand> frame(ImVec2 pointer, bool left = false, bool right = false) {
        ImGui::GetIO().MouseDown[1] = right;
        std::vector<AppCommand> commands;
        toolkit.frame(Toolkit::in_window([&] { commands = review_body(view, k_area); }), pointer, left);
        return commands;
    }
    // The commands of the three frames of a click.
    std::vector<AppCommand> click(ImVec2 at, bool right = false) {
        std::vector<AppCommand> commands = frame(at);
        for (AppCommand& c : frame(at, !right, right)) commands.push_back(std::move(c));
        for (AppCommand& c : frame(at)) commands.push_back(std::move(c));
        return commands;
    }

    LoadedFont font;
    ThemePalette palette = theme_palette(Theme::Dark);
    ReviewScreen caches;
    Review review;
    Entry entry;
    JoinMeasures measurements;
    std::vector<std::size_t> visible{0, 1};
    std::optional<std::size_t> selected_mark;
    std::string mark_note_draft;
    bool focus_mark_note = false;
    ReviewBodyView view;
    Toolkit toolkit{1380, 880};
};

// The commands as the failure messages show them: which command, and a mark command's item,
// mark, point, style and text.
std::string described(const std::vector<AppCommand>& commands) {
    std::string text;
    for (const AppCommand& c : commands) {
        text += "[command " + std::to_string(c.index());
        if (const auto* add = std::get_if<cmd::AddMark>(&c)) {
            text += ", item " + std::to_string(add->item) + ", at " + std::to_string(add->x) + " " +
                    std::to_string(add->y) + ", style \"" + add->style + "\"";
        }
        if (const auto* remove = std::get_if<cmd::RemoveMark>(&c)) {
            text += ", item " + std::to_string(remove->item) + ", mark " + std::to_string(remove->mark);
        }
        if (const auto* open = std::get_if<cmd::OpenMarkNote>(&c)) {
            text += ", item " + std::to_string(open->item) + ", mark " + std::to_string(open->mark) +
                    (open->keyboard_asked ? ", keyboard asked" : ", keyboard to ask");
        }
        if (const auto* note = std::get_if<cmd::SetMarkNote>(&c)) {
            text += ", item " + std::to_string(note->item) + ", mark " + std::to_string(note->mark) + ", text \"" +
                    note->note + "\"";
        }
        text += "] ";
    }
    return text;
}

// A right click on a mark asks for its removal, a click in mark mode asks for the mark under the
// pointer to be selected, its note field open, or for a mark where there is none; the body
// changes no entry and no selection itself.
TEST_F(ReviewBodyViewTest, CanvasGesturesAnswerTheMarkCommands) {
    show("O", {{100, 100, font.styles[0].name, ""}, {300, 500, "", "trop fin"}});
    const std::size_t item = *view.item;
    frame(ImVec2(-1, -1));
    const Placement first = column(0), second = column(1);
    const ImVec2 on_mark = second.to_screen({300, 500});
    // The toolkit floors the pointer's position.
    const ImVec2 target = second.to_screen({600.4, 200.6});
    const ImVec2 empty(std::floor(target.x), std::floor(target.y));
    const AppCommand dropped =
        cmd::AddMark{item, mark_drop_point(second, empty).x, mark_drop_point(second, empty).y, font.styles[1].name};
    struct Case {
        const char* what;
        bool mark_mode;
        ImVec2 at;
        bool right;
        std::vector<AppCommand> expected;
        std::optional<std::size_t> selected;
    };
    const Case cases[] = {
        {"right click on a mark of every style", false, on_mark, true, {cmd::RemoveMark{item, 1}}, std::nullopt},
        {"right click on a mark of the first style", true, first.to_screen({100, 100}), true,
         {cmd::RemoveMark{item, 0}}, std::nullopt},
        {"right click beside the marks", false, empty, true, {}, std::nullopt},
        {"click on a mark in mark mode, in the last column", true, ImVec2(on_mark.x + 4, on_mark.y + 4), false,
         {cmd::OpenMarkNote{item, 1, false}}, std::nullopt},
        // The next column shows it selected in the same frame, with its note field, which
        // asks for the keyboard at once: the application must not ask again.
        {"click on a mark in mark mode, with a column after it", true,
         ImVec2(first.to_screen({300, 500}).x + 4, first.to_screen({300, 500}).y + 4), false,
         {cmd::OpenMarkNote{item, 1, true}}, std::nullopt},
        {"click beside the marks in mark mode", true, empty, false, {dropped}, std::nullopt},
        {"click without mark mode", false, empty, false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.mark_mode = c.mark_mode;
        selected_mark.reset();
        mark_note_draft.clear();
        focus_mark_note = false;
        const std::vector<AppCommand> answered = click(c.at, c.right);
        EXPECT_EQ(answered, c.expected) << described(answered) << "instead of " << described(c.expected);
        EXPECT_EQ(selected_mark, c.selected);
        EXPECT_EQ(mark_note_draft, c.selected ? "trop fin" : "") << "the note field holds the mark's note";
        EXPECT_EQ(entry.m.size(), 2u);
        click(ImVec2(5, 5));  // away from the canvases: the note field lets the selection go
    }
}

// The selected mark's note field takes the keyboard when asked, and each change of its text
// is answered as the mark's note.
TEST_F(ReviewBodyViewTest, TheMarkNoteFieldAnswersItsText) {
    show("O", {{100, 100, "", ""}, {300, 500, "", ""}});
    selected_mark = 1;
    focus_mark_note = true;
    frame(ImVec2(-1, -1));
    frame(ImVec2(-1, -1));
    EXPECT_FALSE(focus_mark_note) << "the field took the request";
    ImGui::GetIO().AddInputCharactersUTF8("fin");
    const AppCommand note = cmd::SetMarkNote{*view.item, 1, "fin"};
    const std::vector<AppCommand> typed = frame(ImVec2(-1, -1));
    EXPECT_EQ(typed, std::vector<AppCommand>{note}) << described(typed);
    EXPECT_EQ(mark_note_draft, "fin");
    EXPECT_TRUE(frame(ImVec2(-1, -1)).empty()) << "nothing typed, nothing to keep";
}

// The zoom bar at the end of the last column, clicked from its right end leftwards, each chip
// answering once: the clicks stand 7 apart, further than a double click reaches.
std::vector<AppCommand> along_zoom_bar(const std::function<std::vector<AppCommand>(ImVec2)>& click) {
    // The columns' headers start at 68; the bar is centred 41 below, at the column's right end.
    std::vector<AppCommand> met;
    for (float x = k_area.max_x - 21; x > k_area.max_x - 160; x -= 7) {
        for (AppCommand& c : click(ImVec2(x, 68 + 41)))
            if (met.empty() || met.back() != c) met.push_back(std::move(c));
    }
    return met;
}

// The zoom chips ask for the zoom by command, as the keys do; the pointer on the drawing asks
// for the zoom and centre it leaves. The body keeps no zoom of its own.
TEST_F(ReviewBodyViewTest, TheZoomChipsAndTheWheelAskForTheZoom) {
    show("O", {});
    frame(ImVec2(-1, -1));
    const auto click_at = [&](ImVec2 at) { return click(at); };
    EXPECT_EQ(along_zoom_bar(click_at), (std::vector<AppCommand>{cmd::ZoomIn{}, cmd::ZoomOut{}}))
        << described(along_zoom_bar(click_at));
    view.zoom = 2;
    EXPECT_EQ(along_zoom_bar(click_at), (std::vector<AppCommand>{cmd::ResetZoom{}, cmd::ZoomIn{}, cmd::ZoomOut{}}));
    EXPECT_EQ(view.zoom, 2);

    view.zoom = 1;
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 on_drawing = column(0).to_screen({250, 300});
    frame(on_drawing);  // the pointer comes onto the drawing, then the wheel turns
    io.KeyCtrl = true;
    io.MouseWheel = 1;
    const std::vector<AppCommand> wheel = frame(on_drawing);
    io.KeyCtrl = false;
    ASSERT_EQ(wheel.size(), 1u) << described(wheel);
    const auto* set = std::get_if<cmd::SetZoom>(&wheel[0]);
    ASSERT_TRUE(set) << described(wheel);
    EXPECT_GT(set->step.zoom, 1);
    EXPECT_FALSE(set->step.recentre);
    ASSERT_TRUE(set->step.centre) << "the point under the pointer stays there";
}

// Without an item the card stands in the body's place: its buttons answer "show everything"
// and, with items flagged, a new pass from them.
TEST_F(ReviewBodyViewTest, TheEmptyListCardAnswersItsButtons) {
    view.empty = EmptyListFacts{false, ReviewMode::Glyphs, StatusFilter::Approved, false, false};
    for (const std::size_t flagged : {0u, 3u}) {
        SCOPED_TRACE(flagged);
        view.counts = StatusCounts{0, flagged, 49};
        std::set<std::size_t> answered;  // the commands' indices in AppCommand
        for (float y = k_area.centre_y() - 100; y < k_area.centre_y() + 100; y += 8) {
            for (float x = k_area.centre_x() - 260; x < k_area.centre_x() + 260; x += 20) {
                const std::vector<AppCommand> commands = click(ImVec2(x, y));
                ASSERT_LE(commands.size(), 1u);
                if (!commands.empty()) answered.insert(commands.front().index());
            }
        }
        std::set<std::size_t> expected{AppCommand{cmd::ShowEverything{}}.index()};
        if (flagged) expected.insert(AppCommand{cmd::NewPassFromFixes{}}.index());
        EXPECT_EQ(answered, expected);
    }
}

class ReviewScreenTest : public AppFixture {
protected:
    // The body's caches and the frame its requests run in, as the window's host keeps them.
    ReviewScreen caches;
    FrameContext context{shell, nullptr};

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
        toolkit.frame(Toolkit::in_window([&] {
                          for (const AppCommand& c : app_review_body(app, caches, k_area)) app.run(c, context);
                      }),
                      pointer, left);
    }
    void click(App& app, ImVec2 at, bool right = false) {
        frame(app, at);
        frame(app, at, !right, right);
        frame(app, at);
    }

    // Where column i of the current item draws.
    Placement column_placement(App& app, std::size_t i, std::string_view name) {
        const Entry* entry = app.entry_of(*app.current_item());
        return placement_of_column(*app.font, app.visible_styles(), i, name, entry && !entry->m.empty());
    }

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
        EXPECT_EQ(app->edited.selected_mark, 0u);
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

// The zoom bar's chips and the wheel zoom the application's view through its commands: the
// chips step as the keys do, the wheel zooms around the pointer.
TEST_F(ReviewScreenTest, TheZoomBarAndTheWheelZoomTheApplicationsView) {
    auto app = open();
    ASSERT_TRUE(app->font);
    app->run(cmd::GoToFromField{"O"}, context);
    frame(*app, ImVec2(-1, -1));
    const float right = k_area.max_x - 28, mid = 68 + 41;
    click(*app, ImVec2(right, mid));  // "+" at the bar's right end
    EXPECT_FLOAT_EQ(app->view.zoom, 1.5f);
    EXPECT_FALSE(app->view.pan);
    click(*app, ImVec2(right - 7, mid));  // now "Fit (0)" there
    EXPECT_FLOAT_EQ(app->view.zoom, 1);

    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 on_drawing = column_placement(*app, 0, "O").to_screen({250, 300});
    frame(*app, on_drawing);
    io.KeyCtrl = true;
    io.MouseWheel = 1;
    frame(*app, on_drawing);
    io.KeyCtrl = false;
    EXPECT_GT(app->view.zoom, 1);
    EXPECT_TRUE(app->view.pan) << "centred where the pointer was";
}

TEST_F(ReviewScreenTest, ClickingAMarkSelectsItAndARightClickDeletesIt) {
    auto app = open();
    ASSERT_TRUE(app->font);
    app->go_to("O");
    const std::size_t item = *app->current_item();
    const std::string style = app->font->styles[app->visible_styles()[0]].name;
    app->add_mark(item, 100, 100, style);
    app->add_mark(item, 300, 500, "");
    run(*app, cmd::SetMarkNote{item, 1, "trop fin"});
    app->edited.selected_mark.reset();
    app->editing.mark_mode = true;
    frame(*app, ImVec2(-1, -1));
    const Placement at = column_placement(*app, 0, "O");
    const ImVec2 second = at.to_screen({300, 500});
    click(*app, ImVec2(second.x + 4, second.y + 4));
    EXPECT_EQ(app->edited.selected_mark, 1u);
    EXPECT_EQ(app->edited.mark_note_draft, "trop fin") << "the note field shows the mark's note";

    ASSERT_TRUE(app->save_review());  // nothing left to save
    click(*app, second, true);
    const Entry* entry = app->entry_of(item);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->m.size(), 1u);
    EXPECT_EQ(entry->m[0].x, 100);
    EXPECT_FALSE(app->edited.selected_mark.has_value());
    EXPECT_TRUE(app->keeper().dirty());
}

}  // namespace
}  // namespace control::testing
