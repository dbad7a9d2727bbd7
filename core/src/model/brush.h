// The brush that inks a skeleton stroke, with the built-in presets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace core {

enum class Nib : std::uint8_t { Round = 0, Broad = 1 };

/// How a skeleton stroke becomes a filled outline. Widths and lengths are in
/// font units, `angle` in degrees.
struct Brush {
    std::string name;
    Nib nib = Nib::Round;
    double min = 0;
    double max = 0;
    double gamma = 1;
    double taper = 0;
    double angle = 0;
    double edge = 0;
    double smoothing = 0;
    double melt = 0;

    bool operator==(const Brush&) const = default;
};

/// The six presets, in their fixed order ("Feutre" … "Marqueur plat").
std::vector<Brush> brush_presets();

/// The "Pinceau" preset: supplies every value a brush in a file leaves out.
Brush default_brush();

}  // namespace core
