/*
 * Paints the welcome screen each frame straight into the current panel's draw list and returns the
 * command of any card or recent entry clicked in this frame. welcome_column fixes a centred
 * column; welcome_screen walks down it with a running y: wordmark, tagline, intro, the two cards,
 * the three steps, the recent list and the closing line. Each block's height is measured from its
 * wrapped text, so the next block starts below the longest text. Every label exists in French and
 * English and is picked with tr.
 */
#include "ui/welcome.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>

#include "platform/fonts.h"
#include "ui/icons.h"
#include "ui/path_names.h"
#include "ui/widgets.h"

namespace control {

namespace {

ImVec2 v(float x, float y) { return ImVec2(x, y); }

// The shortcut is painted only for the first card; the second card leaves it empty.
struct Card {
    std::string_view title_fr, title_en, shortcut, text_fr, text_en;
};

// The order matters: index 0 opens the font dialog and gets the picture icon, the shortcut and the
// accent border at rest; index 1 opens the UFO folder dialog.
constexpr Card k_cards[2] = {
    {"Ouvrir une fonte…", "Open a font…", "Ctrl+O",
     "Vellumar, Glyphs, UFO, designspace : tous les masters côte à côte. Ou un ou plusieurs TTF, OTF, WOFF : un "
     "fichier par style, une fonte variable avec ses instances.",
     "Vellumar, Glyphs, UFO, designspace: every master side by side. Or one or more TTF, OTF, WOFF files: one file "
     "per style, a variable font with its instances."},
    {"Ouvrir un dossier UFO…", "Open a UFO folder…", "",
     "Un .ufo est un dossier : choisissez-le ici. Un .designspace s'ouvre avec Ouvrir, ses UFO à côté de lui.",
     "A .ufo is a folder: pick it here. A .designspace opens with Open, its UFOs next to it."},
};

struct Step {
    std::string_view number, title_fr, title_en, text_fr, text_en;
};

constexpr Step k_steps[3] = {
    {"01", "Ouvrez la fonte", "Open the font",
     "Un .vellumar ou un .glyphs ouvre tous ses masters côte à côte. Plusieurs TTF ou OTF s'affichent comme autant "
     "de styles, un par colonne.",
     "A .vellumar or .glyphs file opens every master side by side. Several TTF or OTF files show as as many styles, "
     "one per column."},
    {"02", "Passez ou signalez", "Approve or flag",
     "Espace valide et passe au suivant. X marque le glyphe à corriger, N ajoute une note. La revue s'enregistre au "
     "fur et à mesure.",
     "Space approves and moves on. X marks the glyph to fix, N adds a note. The review saves as you go."},
    {"03", "Exportez la liste", "Export the list",
     "Un fichier JSON donne chaque glyphe à corriger, son code et votre note. Après les corrections, une nouvelle "
     "passe ne montre que ce qui a bougé.",
     "A JSON file gives each glyph to fix, its code and your note. After the fixes, a new pass shows only what "
     "moved."},
};

// The text is drawn with its top at y, and the rule's bottom edge sits at y + 21. Callers start
// their content at y + 32 for the steps and y + 20 for the recent rows.
void heading_with_rule(ImDrawList* painter, const ThemePalette& p, float x0, float w, float y, std::string_view text) {
    draw_text(painter, monospace(10), v(x0, y), p[12], text);
    hairline_above(painter, x0, x0 + w, y + 21, p[6]);
}

// Only the first path's folder is shown. An entry with no paths gives an empty string.
std::string recent_folder(const std::vector<std::string>& paths) {
    if (paths.empty()) return {};
    return std::filesystem::path(paths.front()).parent_path().string();
}

}  // namespace

// Example: a panel 1000 wide and 700 high gives width min(936, 760) = 760, x0 = centre − 380, and
// top = min_y + clamp(63, 28, 84) = min_y + 63. A panel 300 wide still gets width 320.
WelcomeColumn welcome_column(const Rect& panel) {
    WelcomeColumn c;
    c.width = std::max(std::min(panel.width() - 64, 760.0f), 320.0f);
    c.x0 = panel.centre_x() - c.width / 2;
    c.top = panel.min_y + std::clamp(0.09f * panel.height(), 28.0f, 84.0f);
    return c;
}

// state.palette is dereferenced, so it must be set.
std::optional<AppCommand> welcome_screen(const WelcomeState& state, const Rect& panel) {
    const ThemePalette& p = *state.palette;
    const Lang lang = state.lang;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const WelcomeColumn col = welcome_column(panel);
    const float x0 = col.x0, w = col.width, t = col.top;
    std::optional<AppCommand> action;

    paint_wordmark(painter, state.logo, p, x0, t + 40, 40);
    draw_text(painter, semibold(22), v(x0, t + 56), p[10],
              tr(lang, "Relisez vos fontes, glyphe par glyphe.", "Proofread your fonts, glyph by glyph."));
    const std::string_view intro =
        tr(lang,
           "Chaque glyphe s'affiche dans toutes ses graisses, entre ses lignes de métrique et dans un mot. Espace pour "
           "valider, X pour signaler. À la fin, un fichier JSON liste ce qui reste à corriger.",
           "Each glyph shows in every weight, between its metric lines and inside a word. Space to approve, X to flag. "
           "At the end, a JSON file lists what is left to fix.");
    draw_text(painter, proportional(15), v(x0, t + 90), p[12], intro, w);
    // The cards start 30 below the intro's wrapped height.
    float y = t + 90 + text_size(proportional(15), intro, w).y + 30;

    // The two cards, as tall as the taller description needs.
    const float c = (w - 16) / 2;
    const FontId card_text = proportional(13);
    float tallest = 0;
    for (const Card& card : k_cards) {
        tallest = std::max(tallest, text_size(card_text, tr(lang, card.text_fr, card.text_en), c - 32).y);
    }
    // The description starts at y + 68 and has 16 of padding below it, with 110 as the floor.
    // Example: a tallest text of 40 gives 124.
    const float h = std::max(68 + 16 + tallest, 110.0f);
    for (int i = 0; i < 2; ++i) {
        const Card& card = k_cards[i];
        const float x = x0 + float(i) * (c + 16);
        // The index keeps the two cards' ids apart under the same name.
        Response r = interact({x, y, x + c, y + h}, "welcome-card", i);
        painter->AddRectFilled(v(x, y), v(x + c, y + h), p[r.hovered ? 3 : 2], 6);
        // The first card keeps the accent border at rest; the second shows it only while hovered.
        const int border = i == 0 || r.hovered ? 14 : 7;
        stroke_inside(painter, {x, y, x + c, y + h}, p[border], 6);
        ImVec2 icon_min(x + 16, y + 14), icon_max(x + 34, y + 32);
        if (i == 0) {
            paint_icon(painter, icon_min, icon_max, IconKind::Picture, p[10]);
            // Align {2, 0} anchors the shortcut by its top-right corner, 16 in from the card's
            // right edge.
            paint_text_at(painter, x + c - 16, y + 16, {2, 0}, card.shortcut, monospace(11), p[12], c);
        } else {
            paint_action_icon(painter, icon_min, icon_max, ActionIcon::Folder, p[10]);
        }
        draw_text(painter, semibold(15), v(x + 16, y + 44), p[10], tr(lang, card.title_fr, card.title_en));
        draw_text(painter, card_text, v(x + 16, y + 68), p[12], tr(lang, card.text_fr, card.text_en), c - 32);
        if (r.clicked) {
            if (i == 0) action = cmd::OpenFontDialog{};
            else action = cmd::UfoFolderDialog{};
        }
    }
    y += h + 34;

    // How it works, in three columns.
    heading_with_rule(painter, p, x0, w, y, tr(lang, "COMMENT ÇA MARCHE", "HOW IT WORKS"));
    const float y1 = y + 32;
    // Three columns with two gaps of 16.
    const float k = (w - 32) / 3;
    float tallest_step = 0;
    for (int j = 0; j < 3; ++j) {
        const Step& step = k_steps[j];
        const float xj = x0 + float(j) * (k + 16);
        const std::string_view text = tr(lang, step.text_fr, step.text_en);
        draw_text(painter, monospace(11), v(xj, y1 + 1), p[14], step.number);
        draw_text(painter, semibold(13.5f), v(xj + 26, y1), p[10], tr(lang, step.title_fr, step.title_en));
        draw_text(painter, proportional(12), v(xj, y1 + 22), p[12], text, k);
        // Titles are assumed to take one line, since the text always starts 22 below them; only
        // the descriptions are measured.
        tallest_step = std::max(tallest_step, text_size(proportional(12), text, k).y);
    }
    y = y1 + 22 + tallest_step + 30;

    // The whole section, heading included, is left out when there are no recent entries.
    if (!state.recent.empty()) {
        heading_with_rule(painter, p, x0, w, y, tr(lang, "RÉCENTS", "RECENT"));
        y += 20;
        const std::size_t rows = std::min(state.recent.size(), k_welcome_recent_rows);
        for (std::size_t i = 0; i < rows; ++i) {
            const auto& entry = state.recent[i];
            // The id is built from the entry's paths rather than its row, so hover and click state
            // follow the entry when the list reorders.
            std::string id = "welcome-recent";
            for (const auto& path : entry) id += "\n" + path;
            Response r = interact({x0, y, x0 + w, y + 34}, id.c_str());
            if (r.hovered) painter->AddRectFilled(v(x0, y), v(x0 + w, y + 34), p[3]);
            hairline_above(painter, x0, x0 + w, y + 34, p[6]);
            // The names get at most half the column; the rectangle they return bounds the folder
            // text.
            Rect names = paint_text_at(painter, x0 + 10, y + 17, {0, 1}, joined_file_names(entry), proportional(13.5f), p[11],
                                       w / 2);
            // The folder is right-aligned 10 from the edge. It gets what remains left of the
            // names, less 40; paint_text_at raises that to at least 8.
            paint_text_at(painter, x0 + w - 10, y + 17, {2, 1}, recent_folder(entry), monospace(11), p[13],
                          (x0 + w) - names.max_x - 40);
            if (r.hovered) {
                std::string all;
                // The tooltip shows every path of the entry, one per line, where the row shows
                // only the file names.
                for (const auto& path : entry) all += (all.empty() ? "" : "\n") + path;
                ImGui::SetTooltip("%s", all.c_str());
            }
            // A click opens all of the entry's paths together.
            if (r.clicked) action = cmd::OpenFonts{std::vector<std::filesystem::path>(entry.begin(), entry.end())};
            y += 34;
        }
        y += 24;
    }

    draw_text(painter, proportional(13), v(x0, y), p[13],
              tr(lang, "Glissez une fonte sur la fenêtre pour l'ouvrir. Gratuit ; rien ne quitte votre machine.",
                 "Drop a font on the window to open it. Free; nothing leaves your machine."));
    return action;
}

}  // namespace control
