// Writing a complete SFNT (OpenType/TrueType) file in memory from a flavor and its tables.
#pragma once

#include <cstdint>
#include <vector>

#include "cff/big_endian.h"

namespace core {

/// One table of an SFNT file being assembled: its tag as stored (head is the
/// bytes h, e, a, d) and its unpadded bytes.
struct SfntTable {
    Tag tag{};
    std::vector<std::uint8_t> data;

    bool operator==(const SfntTable&) const = default;
};

/// The sum modulo 2^32 of the big-endian 32-bit words of `data`, a last partial
/// word completed with zero bytes.
std::uint32_t sfnt_checksum(Bytes data);

/// The SFNT file: offset table, table records sorted by tag (stable, so equal tags
/// keep their order), each table padded to 4 bytes, and the whole-font checksum
/// adjustment in the last `head` when it is at least 12 bytes long (a shorter
/// `head` is written as it is, without adjustment). Never fails.
std::vector<std::uint8_t> assemble_sfnt(std::uint32_t flavor, const std::vector<SfntTable>& tables);

}  // namespace core
