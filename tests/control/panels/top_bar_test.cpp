#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "../ui/toolkit_fixture.h"
#include "platform/backend.h"
#include "panels/document_bar.h"
#include "panels/menus.h"
#include "platform/fonts.h"
#include "ui/frame_layout.h"
#include "ui/path_names.h"
#include "ui/theme.h"

namespace control {
namespace {

std::vector<AppCommand> enabled_commands(const std::vector<MenuLine>& lines) {
    std::vector<AppCommand> out;
    for (const MenuLine& line : lines) {
        if (line.kind == MenuLine::Entry && line.enabled) out.push_back(line.command);
    }
    return out;
}

TEST(MenuRules, WithoutAFontOnlyOpeningRecentAndQuitCanBeUsed) {
    MenuView view;
    namespace C = cmd;
    EXPECT_EQ(enabled_commands(file_menu_lines(view)), (std::vector<AppCommand>{C::OpenFontDialog{}, C::UfoFolderDialog{}, C::Quit{}}));
    EXPECT_TRUE(enabled_commands(review_menu_lines(view)).empty());
    EXPECT_EQ(view_menu_rules(view), (ViewMenuRules{false, false, false, false}));
    bool recent_enabled = false;
    for (const MenuLine& line : file_menu_lines(view)) {
        if (line.kind == MenuLine::RecentSubmenu) recent_enabled = line.enabled;
    }
    EXPECT_TRUE(recent_enabled);
}

TEST(MenuRules, AFontOpensTheRestButStopComparingAndDeletePassNeedTheirState) {
    namespace C = cmd;
    MenuView view;
    view.font_open = true;
    const std::vector<AppCommand> file = enabled_commands(file_menu_lines(view));
    EXPECT_EQ(file, (std::vector<AppCommand>{C::OpenFontDialog{}, C::UfoFolderDialog{}, C::ReloadFont{}, C::PreviousVersionDialog{}, C::ExportReview{},
                                    C::ImportReviewDialog{}, C::CopyFixList{}, C::CloseFont{}, C::Quit{}}));
    EXPECT_EQ(enabled_commands(review_menu_lines(view)),
              (std::vector<AppCommand>{C::ApproveNext{}, C::ToggleFix{}, C::FocusNote{}, C::StepBack{}, C::NewPassFromFixes{}, C::ConfirmClearPass{}}));
    EXPECT_EQ(view_menu_rules(view), (ViewMenuRules{true, false, false, true}));

    view.pass_has_before = true;
    view.current_pass = 1;
    view.previous_loaded = true;
    auto has = [](const std::vector<AppCommand>& list, const AppCommand& c) { return std::find(list.begin(), list.end(), c) != list.end(); };
    EXPECT_TRUE(has(enabled_commands(file_menu_lines(view)), C::StopComparing{}));
    EXPECT_TRUE(has(enabled_commands(review_menu_lines(view)), C::ConfirmDeletePass{}));
    EXPECT_EQ(view_menu_rules(view), (ViewMenuRules{true, true, true, true}));
}

TEST(MenuRules, ShortcutTextsFollowTheLanguage) {
    MenuView view;
    view.font_open = true;
    view.lang = Lang::En;
    EXPECT_EQ(review_menu_lines(view)[0].shortcut, "Space");
    EXPECT_EQ(review_menu_lines(view)[0].label, "Approve and go to the next");
    view.lang = Lang::Fr;
    EXPECT_EQ(review_menu_lines(view)[0].shortcut, "Espace");
    EXPECT_EQ(file_menu_lines(view)[10].shortcut, "Ctrl+Shift+C");
}

TEST(HelpPage, OneAddressPerLanguage) {
    EXPECT_EQ(help_page_url(Lang::Fr), "https://vellumar.org/outils.html");
    EXPECT_EQ(help_page_url(Lang::En), "https://vellumar.org/en/outils.html");
}

TEST(PathNames, FileNamesInARowAndFullPathsOnLines) {
    const std::vector<std::string> paths{"/fonts/Sans-Regular.ttf", "/fonts/Sans-Bold.ttf", "/"};
    EXPECT_EQ(joined_file_names(paths), "Sans-Regular.ttf, Sans-Bold.ttf");
    EXPECT_EQ(path_lines(paths), "/fonts/Sans-Regular.ttf\n/fonts/Sans-Bold.ttf\n/");
    EXPECT_EQ(path_lines(std::span<const std::string>{}), "");
}

TEST(PassLabel, WholeFontOrTheCountOfItsList) {
    EXPECT_EQ(pass_label(0, PassTab{}, Lang::Fr), "Passe 1 · tout");
    EXPECT_EQ(pass_label(0, PassTab{}, Lang::En), "Pass 1 · all");
    EXPECT_EQ(pass_label(1, PassTab{1204}, Lang::En), "Pass 2 · 1,204 to review");
    EXPECT_EQ(pass_label(2, PassTab{1204}, Lang::Fr), "Passe 3 · 1\u00A0204 à revoir");
}

// A top bar in a toolkit with no window, its commands gathered over the frames run; the view
// switches flip as the application would flip them.
struct TopBar {
    testing::Toolkit toolkit{1380, 880};
    ThemePalette palette = theme_palette(Theme::Dark);
    std::vector<std::string> paths{"/fonts/Proof-Regular.ttf", "/fonts/Proof-Bold.ttf"};
    std::vector<PassTab> passes{PassTab{}, PassTab{12}};
    std::vector<std::vector<std::string>> recent{{"/a/One.ufo"}};
    bool font_open = true;
    bool points = false, context = true, ghost = false, show_old = false;
    DocumentBarView view;
    std::vector<AppCommand> seen;

    TopBar() {
        view.palette = &palette;
        view.menu.palette = &palette;
        view.tabs.palette = &palette;
        view.menu.recent = recent;
    }
    std::function<void()> body() {
        return [this] {
            view.font_paths = font_open ? std::optional<std::span<const std::string>>(paths) : std::nullopt;
            view.menu.font_open = font_open;
            view.tabs.passes = passes;
            const Rect rect = frame_layout(1380, 880, font_open).top_bar;
            begin_panel("##top-bar", rect, palette[2], 0, 0, PanelEdge::Bottom, palette[7]);
            view.toggles = {points, context, ghost, show_old};
            std::vector<AppCommand> asked = document_bar(view, rect);
            end_panel();
            for (AppCommand& c : asked) {
                if (std::holds_alternative<cmd::TogglePoints>(c)) points = !points;
                if (std::holds_alternative<cmd::ToggleContext>(c)) context = !context;
                if (std::holds_alternative<cmd::ToggleGhost>(c)) ghost = !ghost;
                if (std::holds_alternative<cmd::ToggleShowOld>(c)) show_old = !show_old;
                seen.push_back(std::move(c));
            }
        };
    }
    void click(float x, float y) { toolkit.click(body(), ImVec2(x, y)); }
    std::vector<AppCommand> take() { return std::exchange(seen, std::vector<AppCommand>{}); }
};

TEST(DocumentBar, TheMenuBlockIsNarrowerInEnglishByFortyTwo) {
    TopBar bar;  // the fonts of the fixture give the wordmark its width
    const Rect row{0, 0, 1380, 50};
    const DocumentBarLayout fr = document_bar_layout(Lang::Fr, row);
    const DocumentBarLayout en = document_bar_layout(Lang::En, row);
    EXPECT_EQ(fr.wordmark.min_x, 26);
    EXPECT_EQ(fr.divider_x, fr.wordmark.max_x + 2 + 16);
    EXPECT_EQ(fr.menu_block.min_x, fr.divider_x + 26);
    EXPECT_EQ(fr.menu_block.width(), 238);
    EXPECT_EQ(fr.menu_block.height(), 50);
    EXPECT_EQ(fr.menu_block.min_x, en.menu_block.min_x);
    EXPECT_EQ(fr.tab_x - en.tab_x, 42);
}

TEST(DocumentBar, TheTabTextIsElidedToItsRoomButKeepsThreeCharacters) {
    TopBar bar;
    const FontId font = proportional(12.5f);
    const std::string names = "Proof-Regular.ttf, Proof-Bold.ttf, Proof-Black.ttf";
    EXPECT_EQ(document_tab_max_width(1000), 300);
    EXPECT_EQ(document_tab_max_width(500), 140);
    EXPECT_EQ(document_tab_max_width(600), 180);

    EXPECT_EQ(document_tab_text(names, 1000), names);
    const std::string narrow = document_tab_text(names, 140);
    EXPECT_TRUE(narrow.ends_with("…"));
    EXPECT_TRUE(names.starts_with(narrow.substr(0, narrow.size() - std::string("…").size())));
    EXPECT_LE(text_size(font, narrow).x, 96);
    // One character more would not have fitted.
    const std::string longer = names.substr(0, narrow.size() - std::string("…").size() + 1) + "…";
    EXPECT_GT(text_size(font, longer).x, 96);

    EXPECT_EQ(document_tab_text(names, 10), "Pro…");
    EXPECT_EQ(document_tab_text("ÉÀÔX", 10), "ÉÀÔ…");  // whole characters, never a part of one
    EXPECT_EQ(document_tab_text("abc", 10), "abc");
}

TEST(DocumentBar, ModeTabsReadGlyphsJoinsPassesPlusFromTheLeft) {
    TopBar bar;
    for (int i = 0; i < 3; ++i) bar.toolkit.frame(bar.body());
    // Click along the bar's middle from the document tab to the right end and note what each
    // click asked for, merging runs of the same answer.
    std::vector<std::string> regions;
    for (float x = document_bar_layout(Lang::Fr, {0, 0, 1380, 50}).tab_x; x < 1380; x += 3) {
        bar.click(x, 25);
        std::string what;
        for (const AppCommand& c : bar.take()) {
            if (const auto* mode = std::get_if<cmd::SetReviewMode>(&c))
                what = mode->mode == ReviewMode::Joins ? "joins" : "glyphs";
            if (const auto* pass = std::get_if<cmd::SelectPass>(&c)) what = "pass " + std::to_string(pass->index + 1);
            if (std::holds_alternative<cmd::NewPassFromFixes>(c)) what = "new pass";
            if (std::holds_alternative<cmd::CloseFont>(c)) what = "close";
        }
        if (!what.empty() && (regions.empty() || regions.back() != what)) regions.push_back(what);
    }
    // Glyphs mode is on: its own button asks for nothing.
    EXPECT_EQ(regions, (std::vector<std::string>{"close", "joins", "pass 1", "pass 2", "new pass"}));
}

TEST(DocumentBar, WithoutAFontTheBarEndsAfterTheMenus) {
    TopBar bar;
    bar.font_open = false;
    for (int i = 0; i < 3; ++i) bar.toolkit.frame(bar.body());
    for (float x = 600; x < 1380; x += 10) bar.click(x, 25);
    EXPECT_EQ(bar.take(), std::vector<AppCommand>{});
}

// Opens a menu by its title and clicks down its popup, reopening it after each click; answers
// the commands each click gave, in order, one per entry that answered.
std::vector<std::vector<AppCommand>> click_down_menu(TopBar& bar, float title_x) {
    const float mid = 25;
    std::vector<std::vector<AppCommand>> answers;
    auto popup = [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size > 0; };
    bar.click(title_x, mid);
    if (!popup()) return answers;
    ImGuiWindow* window = ImGui::GetCurrentContext()->OpenPopupStack[0].Window;
    const ImRect rect = window->Rect();
    for (float y = rect.Min.y + 2; y < rect.Max.y; y += 3) {
        if (!popup()) bar.click(title_x, mid);
        bar.click(rect.Min.x + 30, y);
        std::vector<AppCommand> r = bar.take();
        if (!r.empty() && (answers.empty() || answers.back() != r)) answers.push_back(std::move(r));
    }
    return answers;
}

TEST(Menus, AClickedEntryReportsItsCommandAndDisabledOnesStaySilent) {
    TopBar bar;
    bar.font_open = false;
    for (int i = 0; i < 3; ++i) bar.toolkit.frame(bar.body());
    const DocumentBarLayout layout = document_bar_layout(Lang::Fr, {0, 0, 1380, 50});
    const std::vector<std::vector<AppCommand>> answers = click_down_menu(bar, layout.menu_block.min_x + 12);
    EXPECT_EQ(answers, (std::vector<std::vector<AppCommand>>{
                           {cmd::OpenFontDialog{}}, {cmd::UfoFolderDialog{}}, {cmd::Quit{}}}));
}

TEST(Menus, TheReviewMenuAnswersWithAFontOpen) {
    TopBar bar;
    for (int i = 0; i < 3; ++i) bar.toolkit.frame(bar.body());
    const DocumentBarLayout layout = document_bar_layout(Lang::Fr, {0, 0, 1380, 50});
    // "Revue" follows "Fichier" in the menu bar.
    const float review_x = layout.menu_block.min_x + text_size(proportional(12.5f), "Fichier").x + 30;
    const std::vector<std::vector<AppCommand>> answers = click_down_menu(bar, review_x);
    // Delete-pass is off on the first pass.
    EXPECT_EQ(answers, (std::vector<std::vector<AppCommand>>{{cmd::ApproveNext{}},
                                                             {cmd::ToggleFix{}},
                                                             {cmd::FocusNote{}},
                                                             {cmd::StepBack{}},
                                                             {cmd::NewPassFromFixes{}},
                                                             {cmd::ConfirmClearPass{}}}));
}

// The menu row has no margin of its own, but each menu opened from it, and each submenu, keeps
// the theme's inner margin of 4: the first letter of an entry stands clear of the border.
TEST(Menus, EveryMenuAndSubmenuKeepsTheThemesInnerMargin) {
    TopBar bar;
    apply_theme(bar.toolkit.context(), Theme::Dark);
    for (int i = 0; i < 3; ++i) bar.toolkit.frame(bar.body());
    const DocumentBarLayout layout = document_bar_layout(Lang::Fr, {0, 0, 1380, 50});
    const FontId font = proportional(12.5f);
    // The titles follow each other with the toolkit's spacing of a menu bar (twice 6).
    float x = layout.menu_block.min_x + 6;
    auto open_popups = [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size; };
    for (const char* title : {"Fichier", "Revue", "Affichage", "Aide"}) {
        const float width = text_size(font, title).x;
        bar.click(x + width / 2, 25);
        ASSERT_EQ(open_popups(), 1) << title;
        const ImGuiWindow* menu = ImGui::GetCurrentContext()->OpenPopupStack[0].Window;
        ASSERT_NE(menu, nullptr);
        EXPECT_FLOAT_EQ(menu->WindowPadding.x, 4) << title;
        EXPECT_FLOAT_EQ(menu->WindowPadding.y, 4) << title;
        // Its first entry starts 4 inside the popup's edge.
        EXPECT_GE(menu->ContentRegionRect.Min.x - menu->Pos.x, 4) << title;
        EXPECT_GE(menu->ContentRegionRect.Min.y - menu->Pos.y, 4) << title;
        bar.click(1300, 600);  // closes it
        x += width + 12;
    }
    // The Recent submenu of File opens under the pointer with the same margin.
    bar.click(layout.menu_block.min_x + 20, 25);
    ASSERT_EQ(open_popups(), 1);
    const ImRect file = ImGui::GetCurrentContext()->OpenPopupStack[0].Window->Rect();
    for (float y = file.Min.y + 4; y < file.Max.y && open_popups() < 2; y += 2) {
        for (int i = 0; i < 3; ++i) bar.toolkit.frame(bar.body(), ImVec2(file.Min.x + 40, y));
    }
    ASSERT_EQ(open_popups(), 2);
    const ImGuiWindow* recent = ImGui::GetCurrentContext()->OpenPopupStack[1].Window;
    ASSERT_NE(recent, nullptr);
    EXPECT_FLOAT_EQ(recent->WindowPadding.x, 4);
    EXPECT_FLOAT_EQ(recent->WindowPadding.y, 4);
}

// The keys of the Help menu's table fit their column: none is cut by the menu's edge or runs
// into its description.
TEST(Menus, TheHelpKeysFitTheirColumn) {
    testing::Toolkit toolkit;
    struct Case {
        Lang lang;
        const char* key;
    };
    for (const Case& c : {Case{Lang::Fr, "Ctrl + molette"}, Case{Lang::En, "Ctrl + wheel"}, Case{Lang::Fr, "Espace"},
                          Case{Lang::En, "Space"}}) {
        const float cell = help_key_cell_width(c.lang);
        EXPECT_GE(cell, 56);
        EXPECT_LE(text_size(monospace(11), c.key).x, cell) << c.key;
    }
}

// A point on the View menu's title in the bar.
float view_menu_title_x(Lang lang) {
    const DocumentBarLayout layout = document_bar_layout(lang, {0, 0, 1380, 50});
    const FontId font = proportional(12.5f);
    float x = layout.menu_block.min_x + 6;
    for (const char* title : {lang == Lang::Fr ? "Fichier" : "File", lang == Lang::Fr ? "Revue" : "Review"}) {
        x += text_size(font, title).x + 12;
    }
    return x + 10;
}

// The open View menu of the bar, opened by a click on its title; null when it did not open.
ImGuiWindow* open_view_menu(TopBar& bar, Lang lang) {
    bar.click(view_menu_title_x(lang), 25);
    ImGuiContext& g = bar.toolkit.context();
    return g.OpenPopupStack.Size == 1 ? g.OpenPopupStack[0].Window : nullptr;
}

// The View menu's joins entry asks for the mode that is not shown: Joins from the glyphs,
// the glyphs from Joins.
TEST(Menus, TheJoinsEntryAsksForTheOtherMode) {
    for (const ReviewMode shown : {ReviewMode::Glyphs, ReviewMode::Joins}) {
        SCOPED_TRACE(shown == ReviewMode::Joins ? "in Joins" : "in Glyphs");
        TopBar bar;
        bar.view.menu.mode = shown;
        for (int i = 0; i < 3; ++i) bar.toolkit.frame(bar.body());
        std::vector<ReviewMode> asked;
        for (const std::vector<AppCommand>& answer : click_down_menu(bar, view_menu_title_x(Lang::Fr)))
            for (const AppCommand& c : answer)
                if (const auto* mode = std::get_if<cmd::SetReviewMode>(&c)) asked.push_back(mode->mode);
        EXPECT_EQ(asked, std::vector{shown == ReviewMode::Joins ? ReviewMode::Glyphs : ReviewMode::Joins});
    }
}

// The pieces a window drew with the toolkit's white pixel in the text colour, ticks among
// them, apart from its letters (drawn from the font's glyphs).
struct DrawnInk {
    float letters_right = -1;  ///< right edge of the letters on the rows of the ticks
    float tick_left = 1e9f;
    int tick_vertices = 0;
    int plain_vertices = 0;  ///< everything drawn with the white pixel, greyed ticks too
};
DrawnInk drawn_ink(const ImGuiWindow& window) {
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    DrawnInk ink;
    float tick_top = 1e9f, tick_bottom = -1e9f;
    const ImDrawList& list = *window.DrawList;
    for (const ImDrawVert& v : list.VtxBuffer) {
        ink.plain_vertices += v.uv.x == white.x && v.uv.y == white.y;
        if (v.uv.x == white.x && v.uv.y == white.y && v.col == text) {
            ++ink.tick_vertices;
            ink.tick_left = std::min(ink.tick_left, v.pos.x);
            tick_top = std::min(tick_top, v.pos.y);
            tick_bottom = std::max(tick_bottom, v.pos.y);
        }
    }
    for (const ImDrawVert& v : list.VtxBuffer) {
        const bool letter = !(v.uv.x == white.x && v.uv.y == white.y) && v.col == text;
        if (letter && v.pos.y >= tick_top - 4 && v.pos.y <= tick_bottom + 4)
            ink.letters_right = std::max(ink.letters_right, v.pos.x);
    }
    return ink;
}

// With no previous version loaded, the greyed "Previous outline (G)" shows no tick, even
// with the switch set: the greyed View menu draws as much as with it cleared.
TEST(Menus, AGreyedSwitchShowsNoTick) {
    TopBar bar;
    apply_theme(bar.toolkit.context(), Theme::Dark);
    for (int i = 0; i < 3; ++i) bar.toolkit.frame(bar.body());
    auto ticks = [&](bool ghost, bool previous) {
        bar.ghost = ghost;
        bar.points = bar.context = bar.show_old = false;
        bar.view.menu.previous_loaded = previous;
        bar.view.menu.pass_has_before = previous;
        ImGuiWindow* menu = open_view_menu(bar, Lang::En);
        EXPECT_NE(menu, nullptr);
        const int drawn = menu ? drawn_ink(*menu).plain_vertices : -1;
        bar.click(1300, 600);  // closes it
        return drawn;
    };
    EXPECT_GT(ticks(true, true), ticks(false, true)) << "an enabled switch that is set shows its tick";
    EXPECT_EQ(ticks(true, false), ticks(false, false)) << "a greyed switch shows a tick";
}

// The tick of the theme shown stands clear of its name in the Theme submenu: a letter's
// height (12.5) away at least.
TEST(Menus, TheThemeTickStandsClearOfItsName) {
    for (Lang lang : {Lang::En, Lang::Fr}) {
        TopBar bar;
        bar.view.menu.lang = lang;
        bar.view.menu.theme = Theme::Light;
        apply_theme(bar.toolkit.context(), Theme::Dark);
        for (int i = 0; i < 3; ++i) bar.toolkit.frame(bar.body());
        ImGuiWindow* menu = open_view_menu(bar, lang);
        ASSERT_NE(menu, nullptr);
        const ImRect rect = menu->Rect();
        ImGuiContext& g = bar.toolkit.context();
        // Up the menu from its end: the second submenu that opens under the pointer is the
        // Theme submenu, above Language (the menu is opened again in between, so that the
        // first submenu does not linger).
        ImGuiWindow* theme = nullptr;
        float y = rect.Max.y - 4;
        for (int found = 0; found < 2 && y > rect.Min.y; y -= 2) {
            for (int i = 0; i < 3; ++i) bar.toolkit.frame(bar.body(), ImVec2(rect.Min.x + 30, y));
            if (g.OpenPopupStack.Size < 2) continue;
            if (++found == 2) {
                theme = g.OpenPopupStack[1].Window;
                break;
            }
            bar.click(1300, 600);
            ASSERT_NE(open_view_menu(bar, lang), nullptr);
            y -= 14;
        }
        ASSERT_NE(theme, nullptr);
        const DrawnInk ink = drawn_ink(*theme);
        ASSERT_GT(ink.tick_vertices, 0);
        EXPECT_GE(ink.tick_left - ink.letters_right, 12.5f) << (lang == Lang::En ? "en" : "fr")
            << ": the tick at " << ink.tick_left << ", the name ends at " << ink.letters_right;
    }
}

// Escape closes an open menu, and the submenu open in it, so that the next click on another
// menu opens that one. While a menu is open it holds the keyboard, and the single-key
// shortcuts leave Escape to it.
TEST(Menus, EscapeClosesTheOpenMenuAndItsSubmenu) {
    TopBar bar;
    ImGuiIO& io = ImGui::GetIO();
    constexpr int k_escape = 256;
    io.KeyMap[ImGuiKey_Escape] = k_escape;
    for (int i = 0; i < 3; ++i) bar.toolkit.frame(bar.body());
    const DocumentBarLayout layout = document_bar_layout(Lang::Fr, {0, 0, 1380, 50});
    const float file_x = layout.menu_block.min_x + 20;
    const float review_x = layout.menu_block.min_x + text_size(proportional(12.5f), "Fichier").x + 30;
    auto open_popups = [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size; };
    auto press_escape = [&](ImVec2 pointer) {
        io.KeysDown[k_escape] = true;
        bar.toolkit.frame(bar.body(), pointer);
        io.KeysDown[k_escape] = false;
        bar.toolkit.frame(bar.body(), pointer);
    };
    EXPECT_FALSE(toolkit_holds_keyboard());

    bar.click(file_x, 25);
    ASSERT_EQ(open_popups(), 1);
    EXPECT_TRUE(toolkit_holds_keyboard());
    press_escape(ImVec2(file_x, 25));
    EXPECT_EQ(open_popups(), 0) << "the File menu stays open";
    EXPECT_FALSE(toolkit_holds_keyboard());

    // With the Recent submenu open under the pointer, both close.
    bar.click(file_x, 25);
    ASSERT_EQ(open_popups(), 1);
    const ImRect file = ImGui::GetCurrentContext()->OpenPopupStack[0].Window->Rect();
    ImVec2 over_recent(-1, -1);
    for (float y = file.Min.y + 4; y < file.Max.y && open_popups() < 2; y += 2) {
        over_recent = ImVec2(file.Min.x + 40, y);
        for (int i = 0; i < 3; ++i) bar.toolkit.frame(bar.body(), over_recent);
    }
    ASSERT_EQ(open_popups(), 2);
    press_escape(over_recent);
    EXPECT_EQ(open_popups(), 0) << "a menu stays open with its submenu";

    // The next click on another menu opens it at once.
    bar.click(review_x, 25);
    ASSERT_EQ(open_popups(), 1);
    EXPECT_TRUE(bar.toolkit.context().OpenPopupStack[0].Window->Rect().Contains(ImVec2(review_x, 60)));
}

}  // namespace
}  // namespace control
