/*
 * Builds the status bar's texts from a StatusBarState and paints them. status_left chooses the
 * message, a drop hint or the key legend; loading_banner lists the font's counts and any work
 * under way. show_status_bar draws the banner pieces from the right edge leftwards, then fits the
 * left text into the room they leave. Each piece carries a palette slot for its colour, and its
 * words come in French or English through tr.
 */
#include "ui/status_bar.h"

#include <imgui.h>

#include <charconv>

#include "platform/fonts.h"
#include "record/passes.h"
#include "ui/frame_layout.h"
#include "ui/menu_entry.h"
#include "ui/widgets.h"

namespace control {

namespace {

constexpr FontId k_status_font = monospace(11);
constexpr std::string_view k_legend_separator = "  ·  ";
constexpr std::string_view k_close_legend_separator = " · ";

std::string shortest(double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars without a format writes the shortest text that reads back as the same double: 1000
    // gives "1000", and 2048.5 gives "2048.5".
    return std::string(buffer, result.ptr);
}

std::string legend(Lang lang, ReviewMode mode, bool previous_loaded, std::string_view separator) {
    struct Entry {
        std::string_view key_fr, key_en, fr, en;
    };
    std::vector<Entry> entries = {
        {"Espace", "Space", "valider", "approve"},
        {"X", "X", "à corriger", "to fix"},
        {"N", "N", "note", "note"},
        {"←", "←", "retour", "back"},
        {"P", "P", "points", "points"},
        {"R", "R", "repère", "mark"},
        {"Ctrl", "Ctrl", "molette zoom", "wheel zoom"},
        {"/", "/", "aller à", "go to"},
        {"L", "L", mode == ReviewMode::Joins ? "glyphes" : "liaisons", mode == ReviewMode::Joins ? "glyphs" : "joins"},
    };
    // The before/after and outline keys appear only when previous_loaded is set.
    if (previous_loaded) {
        entries.push_back({"A", "A", "avant / après", "before / after"});
        entries.push_back({"G", "G", "filigrane", "outline"});
    }
    std::string text;
    for (const Entry& e : entries) {
        if (!text.empty()) text += separator;
        text += tr(lang, e.key_fr, e.key_en);
        text += ' ';
        text += tr(lang, e.fr, e.en);
    }
    return text;
}

}  // namespace

StatusPiece status_left(const StatusBarState& state) {
    // A message takes priority over everything else and uses slot 10; without a font the drop hint
    // shows, otherwise the legend, both in slot 12.
    if (state.message) return {*state.message, 10};
    if (!state.font) return {std::string(tr(state.lang, "Glissez une fonte sur la fenêtre", "Drop a font on the window")), 12};
    return {legend(state.lang, state.font->mode, state.font->previous_loaded, k_legend_separator), 12};
}

StatusPiece fit_status_left(const StatusBarState& state, float room) {
    StatusPiece piece = status_left(state);
    const bool legend_shown = state.font && !state.message;
    // Only the legend is refitted; a message or the drop hint is returned unchanged, even when too
    // wide.
    if (!legend_shown || text_size(k_status_font, piece.text).x <= room) return piece;
    // Closed-up separators keep every key and its word in view. A smaller size would gain
    // nothing: the monospace letters of 10 and 11 points fall on the same whole-pixel advance.
    piece.text = legend(state.lang, state.font->mode, state.font->previous_loaded, k_close_legend_separator);
    return piece;
}

std::vector<StatusPiece> loading_banner(const StatusBarState& state) {
    const Lang lang = state.lang;
    std::vector<StatusPiece> pieces;
    // Kept in view while it holds, unlike the message line, which fades.
    if (state.review_unsaved) pieces.push_back({std::string(tr(lang, "revue non enregistrée", "review not saved")), k_to_fix});
    if (!state.font) {
        pieces.push_back({"Vellumar Dizuduz " VELLUMAR_VERSION, 13});
        return pieces;
    }
    const StatusFont& f = *state.font;
    // Zero and one take the singular noun.
    const bool plural = f.items > 1;
    std::string_view noun = f.mode == ReviewMode::Joins
                                ? (plural ? tr(lang, "paires", "pairs") : tr(lang, "paire", "pair"))
                                : (plural ? tr(lang, "glyphes", "glyphs") : tr(lang, "glyphe", "glyph"));
    pieces.push_back({format_count(f.items, lang) + " " + std::string(noun) + " · " + std::to_string(f.styles) +
                          " style(s) · UPM " + shortest(f.upm),
                      12});
    const std::uint64_t total = f.items * f.visible_styles;
    // The percentage is truncated: 37 of 120 measured gives 30%. A zero total fails the comparison
    // for any non-negative count, so the division never divides by zero.
    if (f.mode == ReviewMode::Joins && f.measured < total) {
        pieces.push_back({std::string(tr(lang, "mesure des jonctions", "measuring joins")) + " " +
                              std::to_string(f.measured * 100 / total) + "%",
                          14});
    }
    if (f.pass_under_way) pieces.push_back({pass_under_way_text(lang, f.pass_under_way, f.pass_reading), 14});
    if (f.compiling) pieces.push_back({std::string(tr(lang, "préparation du contexte…", "preparing the context…")), 14});
    return pieces;
}

void show_status_bar(const ThemePalette& palette, const StatusBarState& state, const Rect& rect) {
    // Bar background from slot 0, separator along the top edge in slot 7, 12-point horizontal
    // margins.
    begin_panel("##status-bar", rect, palette[0], 12, 0, PanelEdge::Top, palette[7]);
    const FontId font = k_status_font;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const float mid = rect.centre_y();
    const float left = rect.min_x + 12, right = rect.max_x - 12;
    const float spacing = 18;
    float x = right;
    // Pieces are placed right to left in list order, so the unsaved-review warning, first in the
    // list, sits at the right edge. Each next piece ends 18 points left of the previous one's box,
    // and the huge width sets no practical limit.
    for (const StatusPiece& piece : loading_banner(state)) {
        Rect box = paint_text_at(painter, x, mid, {2, 1}, piece.text, font, palette[piece.slot], 1e9f);
        x = box.min_x - spacing;
    }
    // The left part gives way to the banner rather than running under it.
    const StatusPiece left_piece = fit_status_left(state, x - left);
    paint_text_at(painter, left, mid, {0, 1}, left_piece.text, font, palette[left_piece.slot], x - left);
    end_panel();
}

}  // namespace control
