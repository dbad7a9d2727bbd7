// The product name, version line and usage text printed by --version and --help.
#pragma once

#include <string_view>

namespace control {

inline constexpr std::string_view k_product_name = "Vellumar Dizuduz";

/// "Vellumar Dizuduz 1.2.0" followed by a line feed.
std::string_view version_line();

/// The three usage lines that follow the version line in --help.
std::string_view usage_text();

}  // namespace control
