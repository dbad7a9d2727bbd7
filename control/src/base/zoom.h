// The zoom of the review's drawing: how far it goes, and one change of it, which the
// application object carries out.
#pragma once

#include <optional>
#include <utility>

namespace control {

inline constexpr float k_min_zoom = 1;
inline constexpr float k_max_zoom = 40;

/// A zoom change: the new factor, whether the drawing goes back to the centre, and the font
/// point to put at the centre of the drawing (applied after the recentring; none keeps it).
struct ZoomStep {
    ZoomStep(float zoom = 1, bool recentre = false, std::optional<std::pair<double, double>> centre = std::nullopt)
        : zoom(zoom), recentre(recentre), centre(centre) {}

    float zoom;
    bool recentre;
    std::optional<std::pair<double, double>> centre;
    bool operator==(const ZoomStep&) const = default;
};

}  // namespace control
