// A font with discrete axes split into the parts that interpolate, one per combination of discrete values.
#pragma once

#include <cstddef>
#include <vector>

#include "model/font.h"
#include "result.h"

namespace core {

/// The masters at one value of every discrete axis, as a font of their own.
struct DiscreteSubspace {
    Location at;  ///< each discrete axis's tag and user value
    /// Only those masters (their discrete coordinates dropped), their layers and
    /// the intermediate layers at those values, the continuous axes, the rules
    /// with their conditions on discrete axes decided, the instances there.
    Font font;
    std::vector<std::size_t> masters;  ///< the kept masters' positions in the whole font

    bool operator==(const DiscreteSubspace&) const = default;
};

/// Whether some axis of the font is discrete (has `values`).
bool has_discrete_axis(const Font& font);

/// The most parts `discrete_subspaces` gives: each is a compilation of its own.
inline constexpr std::size_t k_max_discrete_parts = 64;

/// One part per combination of discrete values (axis order, values in their
/// order, a repeated value counted once) that holds at least one master, as the
/// compiler splits a designspace into its variable fonts: sources at one
/// discrete value never act on another, and a master or layer off every
/// discrete value belongs to no part. A location without a discrete axis's tag
/// sits at its default. A font without discrete axes gives no part; one whose
/// masters ask for more than `k_max_discrete_parts` parts is refused.
Result<std::vector<DiscreteSubspace>> discrete_subspaces(const Font& font);

}  // namespace core
