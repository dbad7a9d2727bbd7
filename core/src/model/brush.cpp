/*
 * Holds the built-in brush presets, each listed in the field order of Brush.
 */
#include "model/brush.h"

namespace core {

std::vector<Brush> brush_presets() {
    return {
        {"Feutre", Nib::Round, 56, 72, 1.0, 0, 0, 0, 0.5, 0},
        {"Crayon", Nib::Round, 14, 34, 1.2, 20, 0, 0, 0.35, 0},
        {"Pinceau", Nib::Round, 8, 130, 1.4, 90, 0, 0, 0.6, 0},
        {"Pointe souple", Nib::Round, 10, 95, 2.2, 40, 0, 0, 0.45, 0},
        {"Plume biseautée", Nib::Broad, 90, 120, 1.0, 0, 30, 14, 0.5, 0},
        {"Marqueur plat", Nib::Broad, 150, 150, 1.0, 0, 90, 40, 0.5, 0},
    };
}

// Index 2 is "Pinceau", so reordering the presets changes the default.
Brush default_brush() { return brush_presets()[2]; }

}  // namespace core
