// Letter pairs of the joins mode: which pairs a font gets, their names, and the texts shaped to show their joins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

/// The join groups, rows of the character-group table.
inline constexpr std::uint64_t k_join_lowercase = 21;
inline constexpr std::uint64_t k_join_capital = 22;
inline constexpr std::uint64_t k_join_accented = 23;
inline constexpr std::uint64_t k_join_arabic = 24;

/// A pair with a letter in U+0600 to U+06FF.
bool is_arabic_pair(const JoinPair& pair);

/// The pairs of the letters the font maps, in four groups in this order: every
/// lowercase letter before every lowercase letter (a to z, doubles included); every
/// capital before every lowercase letter; each accented letter with its companion
/// (the first of n, m, u, i that the font maps, companion first, then the letter
/// first); and, when the font maps at least 10 of the 28 Arabic letters, every
/// joining Arabic letter before every Arabic letter.
std::vector<JoinPair> join_pair_alphabet(const MapsChar& maps);

/// A line of three runs of the pair, as proofed around it: the pair alone, then
/// framed by letters that show how it sits in a word (n…n and o…o after a lowercase
/// letter, …n and …o after a capital, ب…ب and س…س for Arabic), two spaces apart.
/// A frame letter the font does not map is left out.
struct ProofLine {
    std::string text;
    /// Per run, the bytes [start, end) of the pair's two letters.
    std::vector<std::pair<std::size_t, std::size_t>> pair_ranges;

    bool operator==(const ProofLine&) const = default;
};

ProofLine pair_proof_line(const JoinPair& pair, const MapsChar& maps);

/// "a→n": the two letters with an arrow between them.
std::string pair_name(std::uint32_t first, std::uint32_t second);

/// The pair between companion letters (n, m, u, i; for Arabic ب, ن, ت, س: the
/// first the font maps that is neither letter), so that each letter takes the
/// form it has inside a word. The leading companion only before a lowercase or
/// Arabic first letter, the trailing one only after a letter that joins onwards.
PairText pair_shaping_text(const JoinPair& pair, const MapsChar& maps);

}  // namespace control
