// Name and text helpers: ASCII slugs, alternate numbers, braced location keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/font.h"

namespace core {

/// The text reduced to ASCII letters and digits, in order and in their case;
/// common accented Latin letters are transliterated (É → E, æ → ae, Þ → Th),
/// everything else is dropped. May be empty; callers supply their own fallback.
std::string ascii_slug(std::string_view text);

/// The decimal number after the last ".alt" of a glyph name (the whole name
/// when it has none), with an optional leading "+"; 0 when that text is empty,
/// holds anything else or does not fit 32 bits.
std::uint32_t alt_number(std::string_view name);

/// The location written by a braced text such as "{wght=500, wdth=75}"; white
/// space around keys and values is allowed and empty pieces are skipped. None
/// when the text is not a well-formed braced location.
std::optional<Location> parse_braced_pairs(std::string_view text);

/// The braced text of a location in key order, without white space: whole
/// values as integers ("{wght=500}"), others in their shortest decimal form
/// without exponent. The key of an intermediate layer.
std::string join_map_entries(const Location& location);

/// The keys of the glyph's intermediate layers (those beginning with "{"), in key order.
std::vector<std::string> collect_glyph_layers(const Glyph& glyph);

}  // namespace core
