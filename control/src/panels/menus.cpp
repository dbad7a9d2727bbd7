/*
 * Draws the top bar's four menus with Dear ImGui and turns each choice into an AppCommand appended
 * to the caller's list. File and Review are built as data, MenuLine lists derived from the view,
 * and drawn by one loop, so their enabling rules can be read without drawing. View and Help are
 * drawn directly because they hold check boxes, choice submenus and a painted shortcut table.
 * Nothing is carried out here; the caller acts on the commands.
 */
#include "panels/menus.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/fonts.h"
#include "ui/menu_entry.h"
#include "ui/path_names.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace control {

namespace {

// Label and shortcut are string_views stored in the line, so the text they point to must outlive
// the line.
MenuLine entry(std::string_view label, std::string_view shortcut, bool enabled, AppCommand command) {
    return {MenuLine::Entry, label, shortcut, enabled, std::move(command)};
}

// show_lines draws a separator without reading its command, so the OpenFontDialog it carries is
// never asked for.
MenuLine separator() { return {MenuLine::Separator, {}, {}, true, cmd::OpenFontDialog{}}; }

// Menus hold at least their width whatever their entries; the toolkit drops the constraint
// when the menu is closed.
bool begin_menu(std::string_view title, float min_width) {
    // Set just before BeginMenu so that it applies to this menu's popup window and to no other.
    ImGui::SetNextWindowSizeConstraints(ImVec2(min_width, 0), ImVec2(FLT_MAX, FLT_MAX));
    return ImGui::BeginMenu(title.data());
}

// Escape closes the open menu, and its open submenu with it, as a click beside it would.
void end_menu() {
    // Called before EndMenu, while the menu's popup is still the current window.
    close_popup_on_escape();
    ImGui::EndMenu();
}

// A check box that stays in its open menu when ticked; true when clicked. A greyed one shows
// no tick: what it would show (the previous outline, say) is not there to show.
bool menu_check(std::string_view label, bool value, bool enabled) {
    // Pushed around this one item only, so the other entries of the same menu still close it when
    // chosen.
    ImGui::PushItemFlag(ImGuiItemFlags_SelectableDontClosePopup, true);
    // ticked is a local copy, so MenuItem's flip of it goes nowhere; the caller asks for a toggle
    // instead. A disabled box is shown unticked whatever value is.
    bool ticked = enabled && value;
    bool changed = ImGui::MenuItem(label.data(), nullptr, &ticked, enabled);
    ImGui::PopItemFlag();
    return changed;
}

// A submenu of one-word choices (Dark, Light): its tick column is set further from the names
// than the toolkit's item spacing, which leaves the tick almost touching the longest name.
bool begin_choice_menu(std::string_view title) {
    const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing.x * 2, spacing.y));
    const bool open = ImGui::BeginMenu(title.data());
    ImGui::PopStyleVar();
    return open;
}

void recent_menu(const MenuView& view, std::vector<AppCommand>& asked) {
    // With no recent fonts, the submenu shows one greyed line (palette slot 12) instead of
    // entries.
    if (view.recent.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, (*view.palette)[12]);
        ImGui::TextUnformatted(tr(view.lang, "Aucun fichier récent", "No recent file").data());
        ImGui::PopStyleColor();
        return;
    }
    for (std::size_t i = 0; i < view.recent.size(); ++i) {
        const std::vector<std::string>& paths = view.recent[i];
        // A recent entry is a set of paths, the files of one opening. The label joins their file
        // names and the tooltip lists the full paths.
        const std::string label = joined_file_names(paths);
        // The entry's index is its ID, since two entries can show the same joined label for files
        // in different folders.
        ImGui::PushID(int(i));
        const bool chosen = ImGui::MenuItem(label.c_str());
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path_lines(paths).c_str());
        ImGui::PopID();
        if (chosen) asked.emplace_back(cmd::OpenFonts{std::vector<std::filesystem::path>(paths.begin(), paths.end())});
    }
}

void show_lines(const std::vector<MenuLine>& lines, const MenuView& view, std::vector<AppCommand>& asked) {
    for (const MenuLine& line : lines) {
        switch (line.kind) {
            case MenuLine::Separator: ImGui::Separator(); break;
            case MenuLine::RecentSubmenu:
                // The Recent line's own command is never read; the submenu issues OpenFonts
                // commands itself.
                if (ImGui::BeginMenu(line.label.data())) {
                    recent_menu(view, asked);
                    ImGui::EndMenu();
                }
                break;
            case MenuLine::Entry:
                // The command is copied because lines is const and, from menu_bar, a temporary
                // built for this frame.
                if (menu_entry_gated(line.enabled, line.label.data(), line.shortcut.data())) asked.push_back(line.command);
                break;
        }
    }
}

void view_menu(const MenuView& view, const ViewToggles& toggles, std::vector<AppCommand>& asked) {
    const Lang lang = view.lang;
    const ViewMenuRules rules = view_menu_rules(view);
    bool ticked = view.mode == ReviewMode::Joins;  // the toolkit's check mark
    // The mode switch reloads the items: it closes the menu, and the frame update does it.
    if (ImGui::MenuItem(tr(lang, "Liaisons des lettres (L)", "Letter joins (L)").data(), nullptr, &ticked, rules.joins)) {
        // ticked starts as the current mode and MenuItem flips it on a click. A click in Glyphs
        // mode therefore asks for Joins, and a click in Joins asks for Glyphs.
        asked.emplace_back(cmd::SetReviewMode{ticked ? ReviewMode::Joins : ReviewMode::Glyphs});
    }
    ImGui::Separator();
    // Points and Context are always enabled. Previous outline and Show the previous version need a
    // previous version loaded, as view_menu_rules decides.
    if (menu_check(tr(lang, "Points et poignées (P)", "Points and handles (P)"), toggles.points, true))
        asked.emplace_back(cmd::TogglePoints{});
    if (menu_check(tr(lang, "Ligne de contexte", "Context line"), toggles.context, true))
        asked.emplace_back(cmd::ToggleContext{});
    if (menu_check(tr(lang, "Filigrane d'avant (G)", "Previous outline (G)"), toggles.ghost, rules.ghost))
        asked.emplace_back(cmd::ToggleGhost{});
    if (menu_check(tr(lang, "Montrer la version d'avant (A)", "Show the previous version (A)"), toggles.show_old,
                   rules.show_old))
        asked.emplace_back(cmd::ToggleShowOld{});
    // The styles submenu is listed only while a font is open. A style is named to
    // ToggleStyleHidden by its index in view.styles.
    if (rules.styles) {
        ImGui::Separator();
        if (ImGui::BeginMenu(tr(lang, "Styles affichés", "Styles shown").data())) {
            for (std::size_t i = 0; i < view.styles.size(); ++i) {
                bool visible = view.styles[i].visible;
                // Each style's index is its ID, so styles with the same name still get separate
                // check boxes.
                ImGui::PushID(int(i));
                if (menu_check(view.styles[i].name, visible, true)) asked.emplace_back(cmd::ToggleStyleHidden{i});
                ImGui::PopID();
            }
            ImGui::EndMenu();
        }
    }
    ImGui::Separator();
    if (begin_choice_menu(tr(lang, "Thème", "Theme"))) {
        // Choosing the theme already shown still reinstalls it (and saves the settings).
        if (ImGui::MenuItem(tr(lang, "Sombre", "Dark").data(), nullptr, view.theme == Theme::Dark)) {
            asked.emplace_back(cmd::SetTheme{Theme::Dark});
        }
        if (ImGui::MenuItem(tr(lang, "Clair", "Light").data(), nullptr, view.theme == Theme::Light)) {
            asked.emplace_back(cmd::SetTheme{Theme::Light});
        }
        ImGui::EndMenu();
    }
    if (begin_choice_menu(tr(lang, "Langue", "Language"))) {
        // The language names stay in their own language whatever the current one, so they are not
        // passed through tr.
        if (ImGui::MenuItem("Français", nullptr, lang == Lang::Fr)) asked.emplace_back(cmd::SetLanguage{Lang::Fr});
        if (ImGui::MenuItem("English", nullptr, lang == Lang::En)) asked.emplace_back(cmd::SetLanguage{Lang::En});
        ImGui::EndMenu();
    }
}

struct HelpRow {
    std::string_view key_fr, key_en, fr, en;
};

// Both the key column's width and the drawn table read these rows, so a longer key added here
// widens the column.
constexpr HelpRow k_help_rows[] = {
    {"Espace", "Space", "valider et passer au suivant", "approve and go to the next"},
    {"X", "X", "à corriger", "to fix"},
    {"N", "N", "note", "note"},
    {"←", "←", "précédent", "previous"},
    {"P", "P", "points et poignées", "points and handles"},
    {"A", "A", "avant / après", "before / after"},
    {"G", "G", "filigrane d'avant", "previous outline"},
    {"R", "R", "repère : un clic pose un cercle et sa note", "mark: a click drops a circle and its note"},
    {"Ctrl + molette", "Ctrl + wheel", "zoomer (ou pincer, + et −)", "zoom (or pinch, + and −)"},
    {"0", "0", "dessin entier", "fit the drawing"},
    {"L", "L", "liaisons : les lettres deux à deux", "joins: letters two by two"},
    {"/", "/", "aller à un glyphe ou une paire", "go to a glyph or a pair"},
};

}  // namespace

float help_key_cell_width(Lang lang) {
    // The keys' cells are 56 wide, or as wide as the widest key ("Ctrl + molette"), so that no
    // key is cut by the menu's edge or runs into its description.
    float widest = 56;
    for (const HelpRow& row : k_help_rows) {
        // ceil keeps the cell on whole points. For example, a widest key measuring 92.3 gives a
        // 93-wide cell. The language decides which key is widest.
        widest = std::max(widest, std::ceil(text_size(monospace(11), tr(lang, row.key_fr, row.key_en)).x));
    }
    return widest;
}

namespace {

void help_menu(const MenuView& view, std::vector<AppCommand>& asked) {
    const Lang lang = view.lang;
    const ThemePalette& p = *view.palette;
    ImGui::PushStyleColor(ImGuiCol_Text, p[12]);
    ImGui::TextUnformatted(tr(lang, "Gratuit. Tout reste sur votre machine.", "Free. Everything stays on your machine.").data());
    ImGui::PopStyleColor();
    ImGui::Separator();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const FontId key_font = monospace(11);
    const FontId text_font = text_style_font(TextStyle::Body);
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const float cell = help_key_cell_width(lang);
    for (const HelpRow& row : k_help_rows) {
        // One row: the key centred in its cell, the description beside it, both centred on the cell.
        const std::string_view text = tr(lang, row.fr, row.en);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // Dummy reserves the row in the layout, because the painter draws outside it: the key
        // cell, the gap and then the text, 18 high. Both texts are painted on the row's middle, 9
        // down.
        ImGui::Dummy(ImVec2(cell + gap + text_size(text_font, text).x, 18));
        // The key is centred on the cell's middle and the description is left-aligned after the
        // gap. A width of 1e9 clips neither of them.
        paint_text_at(painter, at.x + cell / 2, at.y + 9, {1, 1}, tr(lang, row.key_fr, row.key_en), key_font, p[10],
                      1e9f);
        paint_text_at(painter, at.x + cell + gap, at.y + 9, {0, 1}, text, text_font, p[11], 1e9f);
    }
    ImGui::Separator();
    // The page depends on the language, so the address is built when the entry is chosen.
    if (menu_entry(tr(lang, "Site de Vellumar", "Vellumar website").data(), "")) asked.emplace_back(cmd::OpenHelpPage{help_page_url(lang)});
}

}  // namespace

// Entries that need a font are disabled while none is open; Open, Open a UFO folder, Recent and
// Quit stay enabled. Stop comparing also needs the current pass to name a previous version's
// files.
std::vector<MenuLine> file_menu_lines(const MenuView& v) {
    const Lang l = v.lang;
    const bool font = v.font_open;
    return {
        entry(tr(l, "Ouvrir…", "Open…"), "Ctrl+O", true, cmd::OpenFontDialog{}),
        entry(tr(l, "Ouvrir un dossier UFO…", "Open a UFO folder…"), "", true, cmd::UfoFolderDialog{}),
        {MenuLine::RecentSubmenu, tr(l, "Récents", "Recent"), {}, true, cmd::OpenFontDialog{}},
        entry(tr(l, "Recharger la fonte", "Reload the font"), "Ctrl+R", font, cmd::ReloadFont{}),
        separator(),
        entry(tr(l, "Comparer avec une version précédente…", "Compare with a previous version…"), "", font, cmd::PreviousVersionDialog{}),
        entry(tr(l, "Ne plus comparer", "Stop comparing"), "", font && v.pass_has_before, cmd::StopComparing{}),
        separator(),
        entry(tr(l, "Exporter la revue (JSON)…", "Export the review (JSON)…"), "Ctrl+E", font, cmd::ExportReview{}),
        entry(tr(l, "Importer une revue (JSON)…", "Import a review (JSON)…"), "Ctrl+I", font, cmd::ImportReviewDialog{}),
        entry(tr(l, "Copier la liste à corriger", "Copy the list to fix"), "Ctrl+Shift+C", font, cmd::CopyFixList{}),
        separator(),
        entry(tr(l, "Fermer la fonte", "Close the font"), "Ctrl+W", font, cmd::CloseFont{}),
        entry(tr(l, "Quitter", "Quit"), "Ctrl+Q", true, cmd::Quit{}),
    };
}

// Every entry needs an open font. Deleting is also disabled on the first pass (index 0), so that
// pass cannot be deleted from this menu.
std::vector<MenuLine> review_menu_lines(const MenuView& v) {
    const Lang l = v.lang;
    const bool font = v.font_open;
    return {
        entry(tr(l, "Valider et passer au suivant", "Approve and go to the next"), tr(l, "Espace", "Space"), font,
              cmd::ApproveNext{}),
        entry(tr(l, "À corriger", "To fix"), "X", font, cmd::ToggleFix{}),
        entry(tr(l, "Écrire une note", "Write a note"), "N", font, cmd::FocusNote{}),
        entry(tr(l, "Glyphe précédent", "Previous glyph"), "←", font, cmd::StepBack{}),
        separator(),
        entry(tr(l, "Nouvelle passe avec les glyphes à corriger", "New pass with the glyphs to fix"), "", font,
              cmd::NewPassFromFixes{}),
        entry(tr(l, "Supprimer cette passe…", "Delete this pass…"), "", font && v.current_pass > 0, cmd::ConfirmDeletePass{}),
        entry(tr(l, "Effacer les statuts de cette passe…", "Clear this pass's statuses…"), "", font, cmd::ConfirmClearPass{}),
    };
}

ViewMenuRules view_menu_rules(const MenuView& v) {
    // Positional, in ViewMenuRules' declared order: joins, ghost, show_old, styles.
    return {v.font_open, v.previous_loaded, v.previous_loaded, v.font_open};
}

std::string help_page_url(Lang lang) {
    // Only one slash is added, since the site address has no trailing slash.
    return std::string(k_site_address) + "/" + std::string(tr(lang, "outils.html", "en/outils.html"));
}

// Each menu gets its minimum width before it opens and is closed by end_menu, which also handles
// Escape; only open menus add commands.
void menu_bar(const MenuView& view, const ViewToggles& toggles, std::vector<AppCommand>& asked) {
    const Lang lang = view.lang;
    if (begin_menu(tr(lang, "Fichier", "File"), k_file_menu_width)) {
        show_lines(file_menu_lines(view), view, asked);
        end_menu();
    }
    if (begin_menu(tr(lang, "Revue", "Review"), k_review_menu_width)) {
        show_lines(review_menu_lines(view), view, asked);
        end_menu();
    }
    if (begin_menu(tr(lang, "Affichage", "View"), k_view_menu_width)) {
        view_menu(view, toggles, asked);
        end_menu();
    }
    if (begin_menu(tr(lang, "Aide", "Help"), k_help_menu_width)) {
        help_menu(view, asked);
        end_menu();
    }
}

}  // namespace control
