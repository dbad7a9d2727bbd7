// The review mode: the glyphs of a font one by one, or its letter joins two by two.
#pragma once

#include <cstdint>

namespace control {

/// What the items under review are: the font's glyphs, or its join pairs of letters. Each
/// mode keeps its own review of the same font.
enum class ReviewMode : std::uint8_t { Glyphs = 0, Joins = 1 };

/// The mode the L key switches to.
constexpr ReviewMode other_mode(ReviewMode mode) {
    return mode == ReviewMode::Joins ? ReviewMode::Glyphs : ReviewMode::Joins;
}

}  // namespace control
