// The status filters of the item list, in the order of their numbers 0 to 5.
#pragma once

#include <cstdint>

namespace control {

enum class StatusFilter : std::uint8_t { All, NotSeen, ToFix, Approved, Changed, Suspicious };

}  // namespace control
