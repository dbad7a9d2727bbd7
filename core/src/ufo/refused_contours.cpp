/*
 * Finds the contours of a UFO about to be compiled that the compiler's outline builder would
 * refuse, and gives the reason in French. refused_contour_reason walks one contour, counting
 * off-curve points since the last on-curve point, and judges each line or curve point by that
 * count. refused_contours_error runs it over every contour of every layer and gathers at most one
 * reason per glyph into a single message.
 */
#include "ufo/refused_contours.h"

#include <vector>

#include "ufo/plist_writer.h"

namespace core {

namespace {

std::string place(const UfoPoint& p) { return "(" + format_number(p.x) + ", " + format_number(p.y) + ")"; }

}  // namespace

std::optional<std::string> refused_contour_reason(const UfoContour& contour, bool variable) {
    const std::vector<UfoPoint>& points = contour.points;
    // The off-curve points before the first point: those at the end of a closed contour.
    std::size_t off = 0;
    if (contour.closed())
        for (auto p = points.rbegin(); p != points.rend() && p->type == UfoPointType::OffCurve; ++p) ++off;
    // This also holds for an empty contour, where both counts are zero.
    if (off == points.size()) return std::nullopt;  // no on-curve point: never written for a build
    for (const UfoPoint& p : points) {
        switch (p.type) {
        case UfoPointType::OffCurve: ++off; continue;
        case UfoPointType::Line:
            if (off > 0) return "le point de ligne en " + place(p) + " suit un point hors courbe";
            break;
        case UfoPointType::Curve:
            if (off < 2 || (variable && off > 2))
                return "la courbe qui finit en " + place(p) + " a " + std::to_string(off) +
                       " point(s) de contrôle au lieu de 2";
            break;
        case UfoPointType::Move:
        case UfoPointType::QCurve: break;
        }
        // Every on-curve point, move and qcurve included, starts a new run of off-curve points.
        off = 0;
    }
    return std::nullopt;
}

std::optional<std::string> refused_contours_error(const OutUfo& ufo, const std::string& master_name, bool variable) {
    constexpr std::size_t k_shown = 8;
    std::vector<std::string> entries;
    std::size_t refused = 0;
    for (const OutLayer& layer : ufo.layers) {
        const std::string& layer_name = &layer == &ufo.layers.front() ? master_name : layer.name;
        for (const auto& [name, glyph] : layer.glyphs) {
            for (const UfoContour& contour : glyph.contours) {
                const std::optional<std::string> reason = refused_contour_reason(contour, variable);
                if (!reason) continue;
                if (++refused <= k_shown) entries.push_back(name + " (" + layer_name + " : " + *reason + ")");
                // Only a glyph's first refused contour counts, so the total is of glyphs, not
                // contours. With 10 such glyphs, 8 are listed and the text ends with "…".
                break;
            }
        }
    }
    if (refused == 0) return std::nullopt;
    std::string text = std::to_string(refused) + " glyphe(s) au contour refusé par le compilateur : ";
    for (std::size_t i = 0; i < entries.size(); ++i) text += (i > 0 ? ", " : "") + entries[i];
    if (refused > k_shown) text += "…";
    return text;
}

}  // namespace core
