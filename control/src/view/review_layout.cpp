/*
 * Turns review-screen facts into layout numbers and label strings through pure functions that
 * share no state. The empty-list sentence is chosen by the end of the list first, then by an empty
 * pass, then by the filter. The layout functions chain through their parameters: style_columns
 * gives the width and context height that drawing_height and base_scale take, and content_box
 * gives the box that base_scale fits into the column. The remaining helpers format mark labels,
 * axis labels, whole numbers and scaled colours.
 */
#include "view/review_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace control {

std::string_view empty_list_reason(const EmptyListFacts& f, Lang lang) {
    if (f.at_end) return tr(lang, "Fin de la liste pour ce filtre.", "End of the list for this filter.");
    if (f.no_items) {
        return f.mode == ReviewMode::Joins
                   ? tr(lang, "Cette passe ne contient aucune paire de la fonte.", "This pass holds no pair of the font.")
                   : tr(lang, "Cette passe ne contient aucun glyphe de la fonte.", "This pass holds no glyph of the font.");
    }
    switch (f.filter) {
        case StatusFilter::All:
            return f.mode == ReviewMode::Joins ? tr(lang, "Aucune paire dans ce groupe.", "No pair in this group.")
                                               : tr(lang, "Aucun glyphe dans ce groupe.", "No glyph in this group.");
        case StatusFilter::NotSeen:
            return tr(lang, "Plus rien à voir dans ce filtre.", "Nothing left to see in this filter.");
        case StatusFilter::ToFix:
            return tr(lang, "Rien à corriger dans ce filtre.", "Nothing to fix in this filter.");
        case StatusFilter::Approved:
            return tr(lang, "Rien de validé dans ce filtre.", "Nothing approved in this filter.");
        case StatusFilter::Changed:
            return f.mode == ReviewMode::Joins ? tr(lang, "Aucune paire modifiée depuis la version d'avant.",
                                                    "No pair changed since the previous version.")
                                               : tr(lang, "Aucun glyphe modifié depuis la version d'avant.",
                                                    "No glyph changed since the previous version.");
        case StatusFilter::Suspicious:
            return f.measuring_done
                       ? tr(lang, "Aucune paire suspecte : les jonctions mesurées n'ont ni coin ni écart.",
                            "No suspicious pair: the measured joins have no corner and no gap.")
                       : tr(lang, "Mesure des jonctions en cours…", "Measuring the joins…");
    }
    // Reached only for a filter value outside the listed cases, which yields an empty sentence.
    return {};
}

StyleColumns style_columns(float content_width, std::size_t visible, bool context_on) {
    // Zero visible styles count as one column, so the width is never divided by zero; for example,
    // 600 points over 3 styles gives (600 − 24) / 3 = 192 per column.
    const float k = float(std::max<std::size_t>(visible, 1));
    StyleColumns columns;
    columns.width = (content_width - 12 * (k - 1)) / k;
    // The strip is 0.17 of the column width, kept between 44 and 76: a 192-point column gets 32.6,
    // which is raised to 44.
    columns.context_height = context_on ? std::clamp(0.17f * columns.width, 44.0f, 76.0f) : 0;
    return columns;
}

namespace {

// Comparisons that pass over values that are not numbers.
void lower(double& bound, double v) {
    if (v < bound) bound = v;
}
void raise(double& bound, double v) {
    if (v > bound) bound = v;
}

}  // namespace

ContentBox content_box(std::span<const FrameInput> styles, double upm) {
    ContentBox b;
    for (const FrameInput& s : styles) {
        raise(b.x1, s.advance);
        lower(b.y0, s.metrics.descender);
        raise(b.y1, s.metrics.ascender);
        raise(b.y1, s.metrics.cap_height);
    }
    for (const FrameInput& s : styles) {
        // Both the current and the previous outline bounds widen the box, so one frame holds
        // either version's drawing.
        for (const auto& r : {s.current, s.previous}) {
            if (!r) continue;
            lower(b.x0, r->x0);
            lower(b.y0, r->y0);
            raise(b.x1, r->x1);
            raise(b.y1, r->y1);
        }
    }
    // A box narrower than half an em is recentred to exactly half an em: with upm 1000 and x from
    // 0 to 200, the centre 100 gives −250 to 250, and the 70-unit pad then makes −320 to 320.
    if (b.x1 - b.x0 < 0.5 * upm) {
        const double centre = (b.x0 + b.x1) / 2;
        b.x0 = centre - 0.25 * upm;
        b.x1 = centre + 0.25 * upm;
    }
    const double pad = 0.07 * upm;
    return {b.x0 - pad, b.y0 - pad, b.x1 + pad, b.y1 + pad};
}

float drawing_height(float panel_max_y, float y, float context_height) {
    // A shown context strip brings an 8-point gap with it; for example, max_y 800, y 100 and a
    // 44-point strip give 784 − 100 − 22 − 52 = 610.
    const float strip = context_height > 0 ? context_height + 8 : 0;
    return std::max((panel_max_y - 16) - y - 22 - strip, 120.0f);
}

float base_scale(float column_width, float draw_height, const ContentBox& box) {
    // The smaller ratio keeps the whole box inside the column with 12 points on each side; a
    // degenerate box that divides to infinity or NaN fails isfinite and gets 0.01, and a negative
    // fit is raised to 0.01.
    const double fit = std::min((column_width - 24) / (box.x1 - box.x0), (draw_height - 24) / (box.y1 - box.y0));
    return std::isfinite(fit) ? std::max(float(fit), 0.01f) : 0.01f;
}

ImVec2 mark_note_field_at(ImVec2 mark, float column_right, float draw_top, float draw_bottom) {
    // The field starts 21 points right of the mark unless its right end (mark + 21 + 240) would
    // pass column_right − 6; it then starts 261 points left, so it ends 21 points short of the
    // mark.
    const float x = mark.x + 261 > column_right - 6 ? mark.x - 261 : mark.x + 21;
    // The drawing may be lower than the field: the top margin wins, as a clamp would not say.
    const float y = std::max(std::min(mark.y - 14, draw_bottom - 34), draw_top + 6);
    return ImVec2(x, y);
}

std::vector<std::string> mark_labels(std::span<const Mark> marks, std::size_t first) {
    std::vector<std::string> labels;
    labels.reserve(marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // Numbers are not zero-padded, and an empty n leaves the bare number.
        std::string label = std::to_string(first + i);
        if (!marks[i].n.empty()) label += " " + marks[i].n;
        labels.push_back(std::move(label));
    }
    return labels;
}

std::string join_texts(std::span<const std::string> texts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The separator goes only between texts, so an empty span gives an empty string and a
        // single text comes back unchanged.
        if (i > 0) out += separator;
        out += texts[i];
    }
    return out;
}

std::vector<std::string> location_labels(std::span<const core::AxisSetting> location) {
    std::vector<std::string> labels;
    for (const core::AxisSetting& axis : location) {
        char number[48];
        // The leading space separates the tag from the value; %.0f rounds, so an axis at 399.6
        // reads as "wght 400".
        std::snprintf(number, sizeof number, " %.0f", double(axis.value));
        labels.push_back(axis.tag + number);
    }
    return labels;
}

std::uint32_t scaled_colour(Rgba8 straight, float k) {
    const Rgba8 p = premultiply(straight);
    auto scale = [k](std::uint8_t c) {
        // Scaling in premultiplied form dims colour and alpha together; a k above 1 saturates at
        // 255 and a negative k clamps to 0, before the result is unpremultiplied again.
        return static_cast<std::uint8_t>(std::clamp(std::lround(double(c) * k), 0L, 255L));
    };
    return packed(unpremultiply({scale(p.r), scale(p.g), scale(p.b), scale(p.a)}));
}

std::string whole(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

}  // namespace control
