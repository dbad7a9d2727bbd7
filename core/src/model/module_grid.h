// The module grid of a modular font, and the per-document spacing settings.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace core {

struct ModuleStyle {
    std::array<double, 4> shape{2.0, 2.0, 2.0, 2.0};
    std::array<double, 4> size{1.0, 1.0, 1.0, 1.0};

    bool operator==(const ModuleStyle&) const = default;
};

struct ModuleGrid {
    std::uint64_t cols = 5;
    std::uint64_t rows = 8;
    std::uint64_t below = 2;
    double cell = 0.0;
    double bridge = 1.0;
    bool diagonals = true;
    double fillet = 0.0;
    ModuleStyle style;
    std::map<std::string, ModuleStyle> per_master;

    bool operator==(const ModuleGrid&) const = default;
};

/// A glyph's cell in the module grid: column, row.
using ModuleCell = std::array<std::uint8_t, 2>;

struct SpacingParams {
    double space = 60.0;
    double depth = 15.0;

    bool operator==(const SpacingParams&) const = default;
};

}  // namespace core
