// Decimal text of floating-point numbers as the JSON files and the reader's messages write them.
#pragma once

#include <string>

namespace core::json {

/// Appends the shortest decimal text that reads back to `v`: plain notation with
/// ".0" after a whole value of ordinary size (1380.0, 0.001), exponent notation
/// outside that range (1e16, 1.5e-7). `v` must be finite.
void append_f64(std::string& out, double v);

/// The same for a 32-bit value: its own shortest digits, plain notation for
/// magnitudes from 1e-6 up to 1e13.
void append_f32(std::string& out, float v);

std::string format_f64(double v);

}  // namespace core::json
