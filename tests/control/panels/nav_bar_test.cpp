#include "panels/nav_bar.h"

#include <gtest/gtest.h>

#include <set>

#include "../ui/toolkit_fixture.h"
#include "platform/backend.h"
#include "ui/menu_entry.h"
#include "ui/theme.h"

namespace control {
namespace nav_bar_test {

using testing::Toolkit;
using F = StatusFilter;

constexpr Rect k_bar{0, 50, 1380, 82};
constexpr int k_enter = 257;
constexpr int k_escape = 256;
// The group list follows the go-to field: 12 + 14 + 8 + 170 + 8 + 1 + 8 from the left.
const ImVec2 k_group_list(221 + 60, 66);

ReviewItem item_of_group(std::uint32_t group) {
    ReviewItem item;
    item.group = group;
    return item;
}

// A bar over its own state, which it writes as the application's would be written; the
// commands it answered, frame after frame.
struct Bar {
    ThemePalette palette = theme_palette(Theme::Dark);
    std::string key = "review-one";
    std::string goto_text;
    bool focus = false;
    bool points = false, mark = false, context = false;
    std::vector<std::size_t> items;
    std::vector<ReviewItem> font_items;
    NavBarView view;
    std::vector<AppCommand> asked;

    explicit Bar(Lang lang = Lang::En) {
        view.lang = lang;
        view.palette = &palette;
        view.goto_text = &goto_text;
        view.focus_goto = &focus;
        // A pass of three items in Basic Latin and Latin-1.
        font_items = {item_of_group(0), item_of_group(1), item_of_group(0)};
        items = {0, 1, 2};
    }
    std::function<void()> body(Rect bar = k_bar, ImDrawList** drawn = nullptr) {
        return Toolkit::in_window([this, bar, drawn] {
            view.review_key = key;
            view.items = items;
            view.font_items = font_items;
            view.toggles = NavToggles{points, mark, context};
            for (AppCommand& c : nav_bar(view, bar)) {
                // The toggles flip as the application would flip them.
                if (std::holds_alternative<cmd::TogglePoints>(c)) points = !points;
                if (std::holds_alternative<cmd::ToggleMarkMode>(c)) mark = !mark;
                if (std::holds_alternative<cmd::ToggleContext>(c)) context = !context;
                asked.push_back(std::move(c));
            }
            if (drawn) *drawn = ImGui::GetWindowDrawList();
        });
    }
};

void press(Toolkit& toolkit, int key, const std::function<void()>& body, ImVec2 pointer = ImVec2(-1, -1)) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[key] = true;
    toolkit.frame(body, pointer);
    io.KeysDown[key] = false;
}

// Takes the keyboard as asked, then types the text over a frame.
void focus_and_type(Toolkit& toolkit, Bar& bar, const std::function<void()>& body, const char* text) {
    bar.focus = true;
    toolkit.frame(body);
    toolkit.frame(body);
    ImGui::GetIO().AddInputCharactersUTF8(text);
    toolkit.frame(body);
}

TEST(NavBar, EnterInTheGoToFieldAsksForAJumpToItsText) {
    Toolkit toolkit;
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = k_enter;
    Bar bar;
    const auto body = bar.body();
    toolkit.frame(body);
    EXPECT_FALSE(toolkit_holds_keyboard()) << "the field takes the keyboard unasked";
    focus_and_type(toolkit, bar, body, "R");
    EXPECT_FALSE(bar.focus) << "the request is taken once";
    EXPECT_TRUE(toolkit_holds_keyboard());
    EXPECT_EQ(bar.goto_text, "R");
    EXPECT_TRUE(bar.asked.empty()) << "typing alone does not jump";
    press(toolkit, k_enter, body);
    ASSERT_EQ(bar.asked.size(), 1u);
    EXPECT_EQ(bar.asked[0], AppCommand{cmd::GoToFromField{"R"}});
}

// The field belongs to the open review: another review's field starts from the text it is
// given, also when the field still holds the keyboard after a jump that found nothing.
TEST(NavBar, AnotherReviewStartsTheGoToFieldAfresh) {
    Toolkit toolkit;
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = k_enter;
    Bar bar;
    const auto body = bar.body();
    focus_and_type(toolkit, bar, body, "U+0041zzznothere");
    press(toolkit, k_enter, body);
    bar.focus = true;  // as the jump asks
    for (int i = 0; i < 3; ++i) toolkit.frame(body);
    ASSERT_EQ(bar.goto_text, "U+0041zzznothere");
    ASSERT_TRUE(toolkit_holds_keyboard()) << "the field has the keyboard back";

    bar.key = "review-two";
    bar.goto_text.clear();  // as another font's review starts
    toolkit.frame(body);
    focus_and_type(toolkit, bar, body, "a");
    EXPECT_EQ(bar.goto_text, "a") << "the field typed on the query of the review before";
}

// At the smallest window, 980 wide, the bar holds all it shows, in both languages, with a fifth
// filter chip (changed, or suspicious in the joins mode) and with six: a click reaches every
// chip but the one chosen, each asking for its filter, and each of the three toggles; every
// letter of the pass's counts is drawn between the last toggle and the end of the bar.
TEST(NavBar, EverythingFitsTheSmallestWindow) {
    Toolkit toolkit(980, 640);
    apply_theme(toolkit.context(), Theme::Dark);  // the chips' padding of the window
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    const Rect bar{0, 50, 980, 82};
    const StatusFilter none = static_cast<StatusFilter>(99);  // the value of no chip
    struct Case {
        const char* what;
        ReviewMode mode;
        bool changes;
        StatusFilter chosen;
        SuspiciousCount suspicious;
        std::set<StatusFilter> reached;
    };
    // Some 900 pairs in the joins mode, measured or not yet.
    using M = ReviewMode;
    const Case cases[] = {
        {"glyphs, changed", M::Glyphs, true, none, {}, {F::All, F::NotSeen, F::ToFix, F::Approved, F::Changed}},
        {"joins, measuring", M::Joins, false, F::All, {891, 912, 0}, {F::NotSeen, F::ToFix, F::Approved, F::Suspicious}},
        {"joins, changed", M::Joins, true, F::Suspicious, {912, 912, 1204},
         {F::All, F::NotSeen, F::ToFix, F::Approved, F::Changed}},
    };
    for (Lang lang : {Lang::Fr, Lang::En}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(lang == Lang::Fr ? "fr, " : "en, ") + c.what);
            Bar b(lang);
            b.view.mode = c.mode;
            b.view.changes = c.changes;
            b.view.filter = c.chosen;
            b.view.suspicious = c.suspicious;
            b.view.counts = c.mode == M::Joins ? StatusCounts{412, 36, 912} : StatusCounts{0, 0, 48};
            const auto nav = b.body(bar);
            std::set<StatusFilter> reached;
            float toggles_end = 0;
            int points = 0, mark = 0, context = 0;
            for (float x = 1; x < bar.max_x; x += 3) {
                const bool p = b.points, m = b.mark, ctx = b.context;
                b.asked.clear();
                toolkit.click(nav, ImVec2(x, bar.centre_y()));
                for (const AppCommand& asked : b.asked) {
                    if (const auto* f = std::get_if<cmd::ChooseStatusFilter>(&asked)) reached.insert(f->filter);
                }
                points += b.points != p;
                mark += b.mark != m;
                context += b.context != ctx;
                if (b.points != p || b.mark != m || b.context != ctx) toggles_end = x;
                b.points = p;
                b.mark = m;
                b.context = ctx;
                ImGui::GetCurrentContext()->OpenPopupStack.resize(0);  // the group list a click opened
            }
            EXPECT_EQ(reached, c.reached);
            EXPECT_GT(points, 0) << "Points";
            EXPECT_GT(mark, 0) << "Mark";
            EXPECT_GT(context, 0) << "Context";
            ASSERT_GT(toggles_end, 0) << "no toggle reached";

            ImDrawList* drawn = nullptr;
            toolkit.frame(b.body(bar, &drawn));
            const StatusCounts& counts = b.view.counts;
            const std::string shown = format_count(counts.ok + counts.fix, lang) + " / " + format_count(counts.total, lang) +
                                      (lang == Lang::Fr ? " vus · " : " seen · ") + format_count(counts.fix, lang) +
                                      (lang == Lang::Fr ? " à corriger" : " to fix");
            float first = bar.max_x, last = 0;
            std::size_t right_of_toggles = 0;
            for (const ImRect& letter : testing::drawn_letters(*drawn)) {
                if (letter.Min.x <= toggles_end) continue;
                ++right_of_toggles;
                first = std::min(first, letter.Min.x);
                last = std::max(last, letter.Max.x);
            }
            EXPECT_EQ(right_of_toggles, testing::letters_of(shown)) << "the counts are not all drawn";
            EXPECT_LE(last, bar.max_x - 12 - 60) << "the counts run under the progress bar";
            EXPECT_GT(first, toggles_end + 4);
        }
    }
}

// The group list offers all groups and the pass's own; the one clicked is asked for, also when
// it is the one already chosen. It closes with Escape, as the menus do, and holds the keyboard
// while open.
TEST(NavBar, TheGroupListAsksForTheGroupClickedAndClosesWithEscape) {
    Toolkit toolkit;
    ImGui::GetIO().KeyMap[ImGuiKey_Escape] = k_escape;
    auto open_popups = [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size; };
    // The entries under the list's box, a line each: all groups, Basic Latin, Latin-1.
    auto entry = [](int row) {
        const ImGuiWindow* popup = ImGui::GetCurrentContext()->OpenPopupStack[0].Window;
        const float line = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
        return ImVec2(popup->Pos.x + 30, popup->DC.CursorStartPos.y + line * (float(row) + 0.5f));
    };
    struct Case {
        std::optional<std::uint64_t> chosen;
        int row;
        std::optional<std::uint64_t> asked;
    };
    const Case cases[] = {{std::nullopt, 2, 1}, {1, 2, 1}, {1, 0, std::nullopt}, {std::nullopt, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row);
        Bar bar;
        bar.view.group_filter = c.chosen;
        const auto body = bar.body();
        toolkit.frame(body);
        toolkit.click(body, k_group_list);
        ASSERT_EQ(open_popups(), 1);
        EXPECT_TRUE(toolkit_holds_keyboard());
        ASSERT_TRUE(bar.asked.empty());
        toolkit.click(body, entry(c.row));
        ASSERT_EQ(bar.asked.size(), 1u);
        EXPECT_EQ(bar.asked[0], AppCommand{cmd::ChooseGroupFilter{c.asked}});
        toolkit.frame(body);
        EXPECT_EQ(open_popups(), 0) << "a choice closes the list";
    }

    Bar bar;
    const auto body = bar.body();
    toolkit.frame(body);
    toolkit.click(body, k_group_list);
    ASSERT_EQ(open_popups(), 1);
    press(toolkit, k_escape, body, k_group_list);
    toolkit.frame(body, k_group_list);
    EXPECT_EQ(open_popups(), 0) << "the group list stays open";
    EXPECT_FALSE(toolkit_holds_keyboard());
    EXPECT_TRUE(bar.asked.empty());
}

TEST(GroupMenu, AllGroupsFirstThenEachGroupOfThePassOnceInGroupOrder) {
    // Basic Latin, Cyrillic, Latin-1 twice, and one of no group; the last index is past the
    // font's items.
    std::vector<ReviewItem> font_items;
    for (std::uint32_t group : {0u, 7u, 1u, 1u, 30u}) font_items.push_back(item_of_group(group));
    const std::vector<std::size_t> items = {1, 3, 0, 2, 4, 9};
    const std::string latin(char_group_label(0, true).value());
    const std::string latin_fr(char_group_label(0, false).value());
    const std::string latin1(char_group_label(1, true).value());
    const std::string cyrillic(char_group_label(7, true).value());
    using E = GroupMenuEntry;
    const std::vector<E> expected = {{std::nullopt, "All groups", false},
                                     {0, latin, false},
                                     {1, latin1, true},
                                     {7, cyrillic, false},
                                     {30, "", false}};
    EXPECT_EQ(group_menu_contents(items, font_items, 1, Lang::En), expected);

    const std::vector<E> french = group_menu_contents(items, font_items, std::nullopt, Lang::Fr);
    ASSERT_EQ(french.size(), 5u);
    EXPECT_EQ(french[0], (E{std::nullopt, "Tous les groupes", true}));
    EXPECT_EQ(french[1], (E{0, latin_fr, false}));
    EXPECT_NE(latin_fr, latin);

    // Without items (no font): all groups alone.
    EXPECT_EQ(group_menu_contents({}, {}, std::nullopt, Lang::En), (std::vector<E>{{std::nullopt, "All groups", true}}));
}

TEST(SuspiciousChip, AWholePercentWhileMeasuringThenTheCount) {
    struct Case {
        SuspiciousCount count;
        Lang lang;
        const char* label;
    };
    const Case cases[] = {
        {{0, 912, 5}, Lang::En, "Suspicious · 0%"},
        {{911, 912, 5}, Lang::En, "Suspicious · 99%"},  // rounded down
        {{456, 912, 0}, Lang::Fr, "Suspectes · 50%"},
        {{912, 912, 1204}, Lang::En, "Suspicious · 1,204"},
        {{912, 912, 1204}, Lang::Fr, "Suspectes · 1\u00A0204"},
        {{0, 0, 0}, Lang::En, "Suspicious · 0"},  // nothing to measure
    };
    for (const Case& c : cases) {
        EXPECT_EQ(suspicious_chip_label(c.lang, c.count), c.label) << c.count.measured << " of " << c.count.total;
    }
}

}  // namespace nav_bar_test
}  // namespace control
