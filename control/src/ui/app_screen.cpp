/*
 * Draws the window's top bar and every panel below it for one frame with Dear ImGui, reading the
 * App's state and gathering what the user picked into HeaderChoices and BodyChoices rather than
 * acting on it. Both entry points recompute the frame layout from the window size and whether a
 * font is open, so they agree on the rectangles, and a panel the layout leaves out is not drawn.
 * The header holds the wordmark and a menu bar inside a fixed-width child window. The body draws
 * the navigation bar, item bar, side panel and status bar, then the central panel, which holds the
 * welcome screen without a font and the review body with one.
 */
#include "ui/app_screen.h"

#include <imgui.h>

#include <string>

#include "app/app.h"
#include "review/item_bar.h"
#include "review/nav_bar.h"
#include "source/background_compile.h"
#include "ui/fonts.h"
#include "ui/frame_layout.h"
#include "ui/menu_entry.h"
#include "ui/status_bar.h"
#include "ui/welcome.h"
#include "ui/widgets.h"
#include "ui/wordmark.h"
#include "view/review_body.h"

namespace control {

namespace {

// Each entry is ORed into its flag, so a flag already set this frame stays set; entries that need
// an open font are gated on has_font, while the View entries assign their value directly.
void menus(App& app, MenuActions& menu) {
    const Lang lang = app.lang;
    const bool has_font = app.font != nullptr;
    if (ImGui::BeginMenu(lang == Lang::Fr ? "Fichier" : "File")) {
        menu.open |= menu_entry(tr(lang, "Ouvrir…", "Open…").data(), "Ctrl+O");
        menu.open_ufo_folder |= menu_entry(tr(lang, "Ouvrir un dossier UFO…", "Open a UFO folder…").data(), "");
        menu.reload |= menu_entry_gated(has_font, tr(lang, "Recharger la fonte", "Reload the font").data(), "Ctrl+R");
        menu.close |= menu_entry_gated(has_font, tr(lang, "Fermer", "Close").data(), "Ctrl+W");
        menu.quit |= menu_entry(tr(lang, "Quitter", "Quit").data(), "Ctrl+Q");
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu(lang == Lang::Fr ? "Revue" : "Review")) {
        menu.approve |= menu_entry_gated(has_font, tr(lang, "Valider et suivant", "Approve and next").data(), "Espace");
        menu.toggle_fix |= menu_entry_gated(has_font, tr(lang, "À corriger", "To fix").data(), "X");
        menu.previous |= menu_entry_gated(has_font, tr(lang, "Précédent", "Previous").data(), "←");
        menu.clear_pass |= menu_entry_gated(has_font, tr(lang, "Effacer les statuts de cette passe", "Clear this pass's statuses").data(), "");
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu(lang == Lang::Fr ? "Affichage" : "View")) {
        // The label names the mode the click switches to (it reads "Glyphs" while joins are
        // shown), and menu.mode receives the opposite of app.joins.
        if (menu_entry(app.joins ? tr(lang, "Glyphes", "Glyphs").data() : tr(lang, "Liaisons", "Joins").data(), "L")) {
            menu.mode = !app.joins;
        }
        if (menu_entry(tr(lang, "Thème sombre", "Dark theme").data(), "")) menu.theme = Theme::Dark;
        if (menu_entry(tr(lang, "Thème clair", "Light theme").data(), "")) menu.theme = Theme::Light;
        if (menu_entry("Français", "")) menu.lang = Lang::Fr;
        if (menu_entry("English", "")) menu.lang = Lang::En;
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu(lang == Lang::Fr ? "Aide" : "Help")) {
        menu.help |= menu_entry(tr(lang, "Site web", "Website").data(), "");
        ImGui::EndMenu();
    }
}

// Without a font the font part stays nullopt, so the bar has only the language and the message to
// show.
StatusBarState status_state(App& app) {
    StatusBarState state{app.lang, app.message, std::nullopt};
    if (app.font) {
        StatusFont f;
        f.items = app.font->items.size();
        f.styles = app.font->styles.size();
        f.upm = app.font->upm;
        f.joins = app.joins;
        f.previous_loaded = app.previous != nullptr;
        // Only the first value of the measuring progress pair is reported.
        f.measured = app.measure_progress().first;
        f.visible_styles = app.visible_styles().size();
        // Polled on every frame, so the flag clears as soon as the background compile leaves the
        // Pending state.
        f.compiling = poll_compile_status(*app.font).state == CompileState::Pending;
        state.font = f;
    }
    return state;
}

}  // namespace

HeaderChoices show_header_panel(App& app, FrameContext& frame) {
    HeaderChoices choices;
    const FrameLayout layout = frame_layout(frame.window_w, frame.window_h, app.font != nullptr);
    const Rect& bar = layout.top_bar;
    const ThemePalette& palette = app.palette;
    begin_panel("##top-bar", bar, palette[k_panel_bg], 0, 0, PanelEdge::Bottom, palette[k_border]);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const float mid = bar.centre_y();
    float x = bar.min_x + 26;
    // The wordmark's drawn width plus a 28-pixel gap moves x to where the menus begin.
    x += paint_wordmark(painter, app.logo, palette, x, mid + 7.5f, 15) + 28;
    const float menu_height = ImGui::GetFrameHeight();
    // Placing the cursor half a frame height above the bar's middle centres the menu row
    // vertically.
    ImGui::SetCursorScreenPos(ImVec2(x, mid - menu_height / 2));
    // A transparent menu bar background and zero padding let the menus sit on the top bar's own
    // colour; both are popped after EndChild in reverse order.
    ImGui::PushStyleColor(ImGuiCol_MenuBarBg, 0u);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild("##menu-block", ImVec2(320, menu_height), false,
                      ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    if (ImGui::BeginMenuBar()) {
        menus(app, choices.menu);
        ImGui::EndMenuBar();
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    end_panel();
    return choices;
}

BodyChoices show_body_panels(App& app, FrameContext& frame) {
    BodyChoices choices;
    const bool has_font = app.font != nullptr;
    const FrameLayout layout = frame_layout(frame.window_w, frame.window_h, has_font);
    const ThemePalette& palette = app.palette;
    if (layout.nav_bar) {
        begin_panel("##nav-bar", *layout.nav_bar, palette[k_panel_bg], 0, 0, PanelEdge::Bottom, palette[k_border]);
        nav_bar(app, *layout.nav_bar);
        end_panel();
    }
    if (layout.item_bar) {
        begin_panel("##item-bar", *layout.item_bar, palette[k_panel_bg], 12, 0, PanelEdge::Top, palette[k_border]);
        // Only a returned word sets action_word; otherwise the choice keeps its default.
        if (auto word = item_bar(app, *layout.item_bar)) choices.action_word = *word;
        end_panel();
    }
    if (layout.side_panel) {
        begin_panel("##side-panel", *layout.side_panel, palette[k_panel_bg], 0, 0, PanelEdge::None, 0);
        end_panel();
    }
    // The status bar comes before the central panel, which is drawn last.
    show_status_bar(palette, status_state(app), layout.status_bar);
    begin_panel("##central", layout.central, palette[k_canvas_bg], 0, 0, PanelEdge::None, 0);
    if (!has_font) {
        const WelcomeState state{app.lang, &palette, app.settings.recent, app.logo};
        const WelcomeAction action = welcome_screen(state, layout.central);
        // Welcome screen buttons are turned into the same menu choices the File menu sets, so the
        // App handles them in one place.
        switch (action.kind) {
            case WelcomeAction::OpenFont: choices.menu.open = true; break;
            case WelcomeAction::OpenUfoFolder: choices.menu.open_ufo_folder = true; break;
            case WelcomeAction::OpenRecent:
                // An index outside the recent list is dropped and leaves recent unset.
                if (action.recent_index < app.settings.recent.size()) {
                    choices.menu.recent = app.settings.recent[action.recent_index];
                }
                break;
            case WelcomeAction::None: break;
        }
    } else {
        review_body(app, layout.central);
    }
    end_panel();
    return choices;
}

}  // namespace control
