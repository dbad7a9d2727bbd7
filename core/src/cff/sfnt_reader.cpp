/*
 * Parses the offset table and table directory of an SFNT file, or of the first font in a TrueType
 * collection. It keeps each record's tag, offset and length without checking them against the
 * file. FontTables::find checks a record's byte range only when that table is asked for. Errors
 * come back as messages through fail().
 */
#include "cff/sfnt_reader.h"

#include <cstdio>

namespace core {

namespace {
constexpr std::uint32_t k_truetype = 0x00010000;
constexpr std::uint32_t k_otto = tag_value(make_tag("OTTO"));
constexpr std::uint32_t k_true = tag_value(make_tag("true"));
constexpr std::uint32_t k_ttcf = tag_value(make_tag("ttcf"));
constexpr std::size_t k_offset_table_size = 12;
constexpr std::size_t k_record_size = 16;

const char* const k_out_of_bounds = "An offset was out of bounds";
}  // namespace

// The first record with the tag decides: if its range lies outside the file, the result is
// nothing, even when a later record has the same tag.
std::optional<Bytes> FontTables::find(const Tag& tag) const {
    for (const TableRecord& r : records)
        if (r.tag == tag) return sub_bytes(file, r.offset, r.length);
    return std::nullopt;
}

Result<FontTables> read_font_tables(Bytes file) {
    if (file.size() < k_offset_table_size) return fail(k_out_of_bounds);
    std::size_t start = 0;
    // In a collection, numFonts sits at byte 8 and the font offsets start at byte 12; only font 0
    // is read.
    if (be32(file, 0) == k_ttcf) {
        const std::uint32_t num_fonts = be32(file, 8);
        // This requires every font offset to fit within the file, not just the first.
        if (num_fonts == 0 || (file.size() - 12) / 4 < num_fonts) return fail("Invalid index 0 for font collection");
        start = be32(file, 12);
        if (start > file.size() || file.size() - start < k_offset_table_size) return fail(k_out_of_bounds);
    }
    const std::uint32_t version = be32(file, start);
    if (version != k_truetype && version != k_otto && version != k_true) {
        char text[40];
        std::snprintf(text, sizeof text, "Invalid sfnt version 0x%08X", static_cast<unsigned>(version));
        return fail(text);
    }
    const std::uint16_t num_tables = be16(file, start + 4);
    // The directory size is computed in 64 bits, and all its records must fit before any is read.
    auto directory = sub_bytes(file, start + k_offset_table_size, std::uint64_t{k_record_size} * num_tables);
    if (!directory) return fail(k_out_of_bounds);

    FontTables tables{file, version, {}};
    tables.records.reserve(num_tables);
    for (std::size_t i = 0; i < num_tables; ++i) {
        const std::size_t at = i * k_record_size;
        // Each record holds the tag at 0, the offset at 8 and the length at 12; the checksum at 4
        // is not kept.
        tables.records.push_back({tag_at(*directory, at), be32(*directory, at + 8), be32(*directory, at + 12)});
    }
    return tables;
}

// Printable ASCII bytes are kept as they are and others are written as {0xNN}; for example, byte 0
// becomes "{0x00}".
std::string tag_text(const Tag& tag) {
    std::string text;
    for (std::uint8_t b : tag) {
        if (b >= 0x20 && b <= 0x7E) {
            text += static_cast<char>(b);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "{0x%02X}", static_cast<unsigned>(b));
            text += hex;
        }
    }
    return text;
}

}  // namespace core
