// Points of a font's design space as the caller gives them, and the tag rules they share with features.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cff/big_endian.h"

namespace core {

/// One coordinate of a design-space location, in user units (the units of `fvar`).
/// A location is a list of them; an empty list is the font's default location.
struct AxisSetting {
    std::string tag;  ///< 1 to 4 characters
    float value = 0;

    bool operator==(const AxisSetting&) const = default;
};

/// A typed tag padded with spaces to four bytes ("ss1" gives "ss1 "), or nothing
/// when it is not a tag: 1 to 4 bytes, the first from 0x21 to 0x7E, the others
/// from 0x20 to 0x7E, and nothing but spaces after a space.
std::optional<Tag> padded_tag(std::string_view text);

/// A variation axis as stored in `fvar`, in 16.16 fixed point.
struct RawAxis {
    Tag tag{};
    std::int32_t min = 0;
    std::int32_t default_ = 0;
    std::int32_t max = 0;
};

/// The design coordinates, one per axis, that a location asks for: each setting
/// with a valid tag, rounded to 16.16 and clamped to [min, max(min, max)], given
/// to every axis of that tag, later settings winning. Empty when no setting names
/// an axis, which is the default location.
std::vector<float> design_coordinates(const std::vector<RawAxis>& axes, const std::vector<AxisSetting>& location);

}  // namespace core
