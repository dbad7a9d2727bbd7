// Reading the table directory of an SFNT file (or of the first font of a collection).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cff/big_endian.h"
#include "result.h"

namespace core {

struct TableRecord {
    Tag tag{};
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

/// One font's tables, viewing bytes owned elsewhere (the caller keeps them alive).
struct FontTables {
    Bytes file;
    std::uint32_t sfnt_version = 0;
    std::vector<TableRecord> records;

    /// The data of the first record with this tag, or nothing when the font has
    /// no such table or its record points outside the file.
    std::optional<Bytes> find(const Tag& tag) const;
};

/// The tables of an OpenType file; a collection ("ttcf") is opened at its first
/// font. Fails with the reader's English texts: "An offset was out of bounds",
/// "Invalid sfnt version 0x0000ABCD", "Invalid index 0 for font collection".
Result<FontTables> read_font_tables(Bytes file);

/// A tag as text: printable ASCII bytes as they are, any other byte as {0xNN}.
std::string tag_text(const Tag& tag);

}  // namespace core
