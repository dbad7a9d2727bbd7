// WOFF 1.0 and WOFF2 (untransformed tables only) decoding into plain SFNT data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cff/big_endian.h"
#include "result.h"

namespace core {

/// The most table bytes a decoded font may hold, whatever its directory declares.
constexpr std::size_t k_max_decoded_font_bytes = std::size_t{256} << 20;

/// The SFNT data of a WOFF 1.0 file; its metadata, private data and checksums are
/// dropped. A table may not inflate beyond its declared origLength, nor all tables
/// together beyond `max_bytes`. Fails with a French text ("pas un fichier WOFF",
/// "répertoire WOFF tronqué", "table WOFF hors du fichier", …) or zlib's.
Result<std::vector<std::uint8_t>> woff_to_sfnt(Bytes file, std::size_t max_bytes = k_max_decoded_font_bytes);

/// The SFNT data of a WOFF2 file whose tables are all stored untransformed; a
/// transformed table is refused by name. The Brotli stream may not decode beyond
/// the sum of the tables' lengths, nor that sum exceed `max_bytes`. Fails with a
/// French text ("pas un fichier WOFF2", "répertoire WOFF2 tronqué", …) or "Invalid Data".
Result<std::vector<std::uint8_t>> woff2_to_sfnt(Bytes file, std::size_t max_bytes = k_max_decoded_font_bytes);

/// One UIntBase128 number at `pos`, moving `pos` past the bytes read (on failure,
/// past those it did read). Fails with "UIntBase128 tronqué" or "UIntBase128 trop long".
Result<std::uint32_t> read_uint_base128(Bytes data, std::size_t& pos);

}  // namespace core
