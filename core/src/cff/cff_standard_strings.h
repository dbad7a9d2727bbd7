// The CFF standard strings and the SIDs of the predefined Expert and ExpertSubset charsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace core {

constexpr std::size_t k_cff_standard_string_count = 391;

/// The standard string of a SID below 391, or "" for any other SID.
std::string_view cff_standard_string(std::size_t sid);

/// SIDs by glyph id (gid 0 is .notdef) of the predefined charsets 1 and 2; the
/// ISOAdobe charset (0) maps glyph id to the same SID, for ids 0 to 228.
std::span<const std::uint16_t> cff_expert_charset();
std::span<const std::uint16_t> cff_expert_subset_charset();

}  // namespace core
