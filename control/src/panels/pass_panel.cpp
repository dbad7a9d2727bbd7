/*
 * Builds the pass panel's texts and draws the panel in three sections: the current pass (scope,
 * creation date, status counts and export buttons), the next pass (an explanation and the button
 * that asks for a new pass from the items to fix), and the previous version (its stored files, the
 * comparison state and the compare buttons). Each text comes from a free function of language and
 * mode, so pass_panel only lays them out. Everything shown is read from the PassPanelState, and
 * every button row writes into one optional command that the panel returns.
 */
#include "panels/pass_panel.h"

#include <imgui.h>

#include <filesystem>

#include "base/data_dir.h"
#include "panels/export_buttons.h"
#include "ui/menu_entry.h"
#include "ui/panel_text.h"
#include "ui/widgets.h"

namespace control {

std::string_view item_noun(Lang lang, ReviewMode mode, std::uint64_t count) {
    // The plural starts at 2 in English as well, so a count of 0 gives "0 glyph".
    const bool plural = count >= 2;
    if (mode == ReviewMode::Joins) return plural ? tr(lang, "paires", "pairs") : tr(lang, "paire", "pair");
    return plural ? tr(lang, "glyphes", "glyphs") : tr(lang, "glyphe", "glyph");
}

std::string_view created_date(std::string_view created) {
    if (created.size() < 10) return {};
    // A byte whose top two bits are 10 is a UTF-8 continuation byte, so the ten-byte cut would
    // split a character; exactly ten bytes need no such check.
    if (created.size() > 10 && (static_cast<unsigned char>(created[10]) & 0xC0) == 0x80) return {};
    return created.substr(0, 10);
}

std::string pass_scope_text(Lang lang, ReviewMode mode, std::size_t pass_index) {
    if (pass_index == 0)
        return std::string(mode == ReviewMode::Joins ? tr(lang, "Toutes les paires", "Every pair")
                                                     : tr(lang, "Toute la fonte", "The whole font"));
    // A later pass points back to the one before it: pass_index 2 is headed "Pass 3" and reads
    // "from pass 2".
    std::string text(mode == ReviewMode::Joins
                         ? tr(lang, "Les paires à corriger de la passe", "The pairs to fix from pass")
                         : tr(lang, "Les glyphes à corriger de la passe", "The glyphs to fix from pass"));
    text += ' ';
    text += std::to_string(pass_index);  // the previous pass, counted from 1
    return text;
}

std::string pass_created_line(Lang lang, ReviewMode mode, std::string_view created, std::uint64_t total) {
    // A null pass reaches here as an empty text, so created_date yields nothing and only the label
    // and separators stay.
    std::string text(tr(lang, "créée le", "created"));
    text += ' ';
    text += created_date(created);
    text += " · ";
    text += format_count(total, lang);
    text += ' ';
    text += item_noun(lang, mode, total);
    return text;
}

std::string pass_status_line(Lang lang, const StatusCounts& counts) {
    // Unsigned subtraction, so ok plus fix must not exceed total: total 10, ok 3, fix 2 reads "3
    // validés · 2 à corriger · 5 à voir".
    const std::size_t left = counts.total - counts.ok - counts.fix;
    std::string text = format_count(counts.ok, lang);
    text += ' ';
    // The French adjective agrees in number (singular below 2); the English word never changes.
    text += lang == Lang::Fr ? (counts.ok < 2 ? "validé" : "validés") : "approved";
    text += " · ";
    text += format_count(counts.fix, lang);
    text += tr(lang, " à corriger · ", " to fix · ");
    text += format_count(left, lang);
    text += tr(lang, " à voir", " to see");
    return text;
}

std::string new_pass_button_label(Lang lang, ReviewMode mode, std::uint64_t fix) {
    std::string text(tr(lang, "Nouvelle passe", "New pass"));
    text += " (";
    // Raw digits from std::to_string, unlike the format_count lines: fix 3 in glyph mode gives
    // "New pass (3 glyphs)".
    text += std::to_string(fix);
    text += ' ';
    text += item_noun(lang, mode, fix);
    text += ')';
    return text;
}

std::string change_sentence(Lang lang, ReviewMode mode, std::uint64_t changed) {
    // Zero and one are whole sentences; from 2 on, the formatted count prefixes a plural sentence.
    if (changed == 0)
        return std::string(mode == ReviewMode::Joins
                               ? tr(lang, "Aucune paire de la passe n'a changé depuis cette version.",
                                    "No pair of this pass has changed since this version.")
                               : tr(lang, "Aucun glyphe de la passe n'a changé depuis cette version.",
                                    "No glyph of this pass has changed since this version."));
    if (changed == 1)
        return std::string(mode == ReviewMode::Joins
                               ? tr(lang, "Une paire de la passe a changé depuis cette version.",
                                    "One pair of this pass has changed since this version.")
                               : tr(lang, "Un glyphe de la passe a changé depuis cette version.",
                                    "One glyph of this pass has changed since this version."));
    std::string text = format_count(changed, lang);
    text += ' ';
    text += mode == ReviewMode::Joins ? tr(lang, "paires de la passe ont changé depuis cette version.",
                                           "pairs of this pass have changed since this version.")
                                      : tr(lang, "glyphes de la passe ont changé depuis cette version.",
                                           "glyphs of this pass have changed since this version.");
    return text;
}

std::optional<AppCommand> pass_panel(const ThemePalette& palette, const PassPanelState& s) {
    std::optional<AppCommand> action;
    const Lang lang = s.lang;
    // The heading counts passes from 1, while pass_index counts from 0.
    const std::uint64_t number = s.pass_index + 1;

    section_heading(palette, std::string(tr(lang, "Passe ", "Pass ")) + std::to_string(number));
    wrapped_label(pass_scope_text(lang, s.mode, s.pass_index), palette[11]);
    muted_label(palette, pass_created_line(lang, s.mode, s.pass ? std::string_view(s.pass->created) : "",
                                           s.counts.total));
    muted_label(palette, pass_status_line(lang, s.counts));
    ImGui::Dummy(ImVec2(0, 8));
    export_row(palette, lang, action);

    section_heading(palette, tr(lang, "Passe suivante", "Next pass"));
    wrapped_label(s.mode == ReviewMode::Joins
                      ? tr(lang,
                           "Corrigez les lettres des paires cochées dans votre éditeur, puis ouvrez une nouvelle "
                           "passe : seules elles reviennent, à côté de leur version d'avant.",
                           "Fix the letters of the flagged pairs in your editor, then open a new pass: only those "
                           "pairs come back, next to their previous version.")
                      : tr(lang,
                           "Corrigez les glyphes cochés dans votre éditeur, puis ouvrez une nouvelle passe : seuls "
                           "eux reviennent, à côté de leur version d'avant.",
                           "Fix the flagged glyphs in your editor, then open a new pass: only they come back, next "
                           "to their previous version."),
                  palette[12]);
    ImGui::Dummy(ImVec2(0, 6));
    // The button takes the accent colours only when at least one item is marked to fix; otherwise
    // it stays muted.
    const bool accent = s.counts.fix > 0;
    const Response new_pass = icon_button(palette, ActionIcon::History, new_pass_button_label(lang, s.mode, s.counts.fix),
                                          palette[accent ? 14 : 3], palette[accent ? 16 : 12], accent ? 0u : palette[7]);
    // Assigning here replaces any command that export_row left in action this frame.
    if (new_pass.clicked) action = cmd::NewPassFromFixes{};

    section_heading(palette, tr(lang, "Version d'avant", "Previous version"));
    // Also false for a null pass, which keeps the loop below from dereferencing it.
    const bool has_before = s.pass && !s.pass->before.empty();
    if (!has_before) {
        wrapped_label(tr(lang,
                         "Aucune. Une nouvelle passe garde une copie de la fonte telle qu'elle est ; ou choisissez un "
                         "fichier.",
                         "None. A new pass keeps a copy of the font as it is now; or pick a file."),
                      palette[12]);
    } else {
        // Only the file name is shown; hovering gives the whole stored path.
        for (const std::string& stored : s.pass->before) {
            muted_label(palette, path_text(std::filesystem::path(stored).filename()));
            tooltip_if_hovered(stored);
        }
        // One state is shown, by priority: a load error, then a running comparison, then the
        // computed count.
        if (!s.previous_error.empty()) {
            wrapped_label(s.previous_error, palette[19]);
        } else if (s.changes_running) {
            muted_label(palette, tr(lang, "comparaison en cours…", "comparing…"));
        } else if (s.changed) {
            wrapped_label(change_sentence(lang, s.mode, *s.changed), palette[12]);
        }
    }
    ImGui::Dummy(ImVec2(0, 6));
    // compare_row is told whether a previous version exists, so it can offer its buttons to match.
    compare_row(palette, lang, has_before, action);

    ImGui::Dummy(ImVec2(0, 8));
    wrapped_label(tr(lang, "La revue s'enregistre toute seule sur cette machine.", "The review saves itself on this machine."),
                  palette[13], proportional(11));
    return action;
}

}  // namespace control
