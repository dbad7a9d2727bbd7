// Letter pairs of the joins mode: their names and the short texts shaped to get their joining forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace control {

/// A pair of letters whose join is reviewed; `group` is a join row (21 to 24) of
/// the character-group table.
struct JoinPair {
    std::uint64_t group = 21;
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    bool operator==(const JoinPair&) const = default;
};

/// Whether the font under review maps a code point to a glyph.
using MapsChar = std::function<bool(std::uint32_t)>;

/// The UTF-8 text shaped for a pair; the first letter occupies the bytes
/// [start, second_start), the second [second_start, end).
struct PairText {
    std::string text;
    std::size_t start = 0;
    std::size_t second_start = 0;
    std::size_t end = 0;

    bool operator==(const PairText&) const = default;
};

/// "a→n": the two letters with an arrow between them.
std::string pair_name(std::uint32_t first, std::uint32_t second);

/// The pair between companion letters (n, m, u, i; for Arabic ب, ن, ت, س: the
/// first the font maps that is neither letter), so that each letter takes the
/// form it has inside a word. The leading companion only before a lowercase or
/// Arabic first letter, the trailing one only after a letter that joins onwards.
PairText pair_shaping_text(const JoinPair& pair, const MapsChar& maps);

}  // namespace control
