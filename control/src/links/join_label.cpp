/*
 * Builds the short label of a join measure by checking, in order, the skip flag, a gap, the
 * absence of crossings and then the corner with its optional knot, with every number formatted by
 * fixed_text.
 */
#include "links/join_label.h"

#include <charconv>
#include <cmath>

namespace control {

std::string fixed_text(double value, int decimals) {
    // to_chars rounds the exact binary value to nearest, ties to even, whatever the locale.
    char buffer[400];
    // With 0 decimals, 34.5 is exact in binary and gives "34" by ties to even, while 35.5 gives
    // "36".
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // When the text does not fit the buffer, the label shows "nan" for a NaN and "inf" for
    // anything else.
    if (r.ec != std::errc()) return std::isnan(value) ? "nan" : "inf";
    return std::string(buffer, r.ptr);
}

std::string join_label(const JoinMeasure& m, bool english) {
    if (m.skip) return "ligature";
    // A gap is tested before the crossings, since measure_join sets a gap only when there is no
    // crossing.
    if (m.gap) return std::string(english ? "gap " : "écart ") + fixed_text(m.gap->distance);
    if (m.crossings.empty()) return english ? "blended join" : "raccord fondu";
    std::string label = std::string(english ? "join " : "raccord ") + fixed_text(m.corner_angle) + "\u00B0";
    if (m.knot) label += std::string(english ? " \u00B7 knot " : " \u00B7 n\u0153ud ") + fixed_text(m.knot->size);
    return label;
}

}  // namespace control
