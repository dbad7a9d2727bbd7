// Character groups: the 25-row table of scripts, symbol families and join kinds, and what a glyph stands for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace control {

/// One row of the group table: its French and English label.
struct CharGroup {
    std::string_view fr;
    std::string_view en;
};

inline constexpr std::size_t k_char_group_count = 25;
inline constexpr std::uint64_t k_first_join_group = 21;
/// The group of glyphs whose character could not be found.
inline constexpr std::uint64_t k_other_group = 20;

/// Rows 0 to 20 are glyph groups (`codepoint_group`), rows 21 to 24 join groups.
/// An index of 25 or more has no row and no label.
extern const std::array<CharGroup, k_char_group_count> CHAR_GROUPS;

/// The label of a group in the language asked for; none past the table.
std::optional<std::string_view> char_group_label(std::uint64_t group, bool english);

/// The glyph group (0 to 20) of a code point; every code point has exactly one.
std::uint64_t codepoint_group(std::uint32_t c);

/// Glyph name to the first of its own code points, for the glyphs that have one;
/// it views names held elsewhere (the glyph list it was made of), copying none.
using GlyphCodeMap = std::unordered_map<std::string_view, std::uint32_t>;

/// A glyph's own name and code points, as the font lists it.
struct NamedCodes {
    std::string name;
    std::vector<std::uint32_t> codes;

    bool operator==(const NamedCodes&) const = default;
};

/// What a glyph stands for and where it goes in the review order.
struct GlyphClass {
    std::uint64_t group = k_other_group;
    std::uint32_t key_char = 0x10FFFF;  ///< the code point it is ordered by
    bool no_own_codes = true;
    std::string name;
    std::vector<std::uint32_t> codes;       ///< its own code points, as listed
    std::string suffix;                     ///< after the first "." (not a leading one)
    std::vector<std::uint32_t> components;  ///< ligature parts, only when every part maps
    std::optional<std::uint32_t> base_char; ///< the character an unencoded glyph stands for

    bool operator==(const GlyphClass&) const = default;
};

/// A glyph name's first own code point, wherever the caller keeps it: a
/// GlyphCodeMap, or the index of a list whose names are all different.
using GlyphCodeLookup = std::function<std::optional<std::uint32_t>(std::string_view name)>;

/// The look-up of a map, which must outlive it.
GlyphCodeLookup code_lookup(const GlyphCodeMap& names);

/// What `classify_glyph_names` judges of one glyph, without copies of its name and
/// code points.
struct GlyphStanding {
    std::uint64_t group = k_other_group;
    std::uint32_t key_char = 0x10FFFF;
    bool no_own_codes = true;
    std::vector<std::uint32_t> components;
    std::optional<std::uint32_t> base_char;
};

/// The part of a glyph name after its first "." when that is not its first
/// character; empty without one.
std::string_view glyph_name_suffix(std::string_view name);

/// What one glyph stands for, as `classify_glyph_names` tells it.
GlyphStanding glyph_standing(std::string_view name, std::span<const std::uint32_t> codes,
                             const GlyphCodeLookup& names);

/// One classification per glyph, in the same order. An unencoded glyph stands for
/// its base name's character (through `names`, then the glyph-name knowledge),
/// else for its first ligature part; without one it goes to group 20.
std::vector<GlyphClass> classify_glyph_names(const std::vector<NamedCodes>& glyphs, const GlyphCodeMap& names);

/// The code point of one "_"-separated part of a ligature base name; a part
/// without its own script suffix borrows the base's ("lam" of "lam_alef-ar" is
/// looked up as "lam-ar"). None when nothing matches.
std::optional<std::uint32_t> component_codepoint(std::string_view part, std::string_view base,
                                                 const GlyphCodeMap& names);

}  // namespace control
