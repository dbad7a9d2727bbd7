// Liquid strokes of a glyph and the liquid style that renders them.
#pragma once

#include <vector>

namespace core {

struct LiquidNode {
    double x = 0;
    double y = 0;
    double r = 0;

    bool operator==(const LiquidNode&) const = default;
};

struct LiquidStroke {
    std::vector<LiquidNode> nodes;

    bool operator==(const LiquidStroke&) const = default;
};

struct LiquidStyle {
    double mass = 1.0;
    double melt = 40.0;
    double tension = 0.0;
    double wobble = 0.0;
    double smooth = 0.5;
    bool mirror = false;
    double step = 6.0;
    double radius = 60.0;

    bool operator==(const LiquidStyle&) const = default;
};

}  // namespace core
