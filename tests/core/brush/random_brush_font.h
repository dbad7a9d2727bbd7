// Random brush layers and fonts drawn from a seeded stream, for the inking and compile tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "model/font.h"
#include "model/glyph.h"

namespace ink_testing {

using namespace core;

/// A seeded stream of numbers, alike on every platform.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : m_engine(seed) {}
    double uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(m_engine()) / 4294967296.0); }
    bool chance(double p) { return uniform(0, 1) < p; }
    int below(int n) { return static_cast<int>(m_engine() % static_cast<std::uint32_t>(n)); }

private:
    std::mt19937 m_engine;
};

/// One to three random strokes, and at times a square with a counter, under one of the six
/// presets (every third with some melt), chosen by `index`.
Layer random_layer(Dice& d, std::size_t index);

/// A font of random brush glyphs: one master inked with the layers' own (preset) brushes, or
/// two or three masters along wght (Regular 400, Bold 700, then Black 900), each a little
/// moved from the first and inked with a heavier round brush.
Font random_font(Dice& d, std::size_t glyphs, std::size_t masters, bool caps = true);

}  // namespace ink_testing
