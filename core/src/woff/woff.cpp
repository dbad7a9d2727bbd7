/*
 * Converts WOFF and WOFF2 files back into sfnt font bytes. Each decoder reads its header and table
 * directory, checks that the stored data lies inside the file, decompresses through the bounded
 * decoders so that the tables together never exceed `max_bytes`, and hands the tables in directory
 * order to `assemble_sfnt`. WOFF inflates each table separately; WOFF2 decodes one Brotli stream
 * and slices it by the declared lengths, and refuses collections and transformed tables.
 */
#include "woff/woff.h"

#include <array>
#include <string>

#include "cff/sfnt_assembly.h"
#include "cff/sfnt_reader.h"
#include "cff/utf8.h"
#include "woff/decompress.h"

namespace core {

namespace {

constexpr std::size_t k_woff_header_size = 44;
constexpr std::size_t k_woff_entry_size = 20;
constexpr std::size_t k_woff2_header_size = 48;

// Shows the bound in mebibytes, rounded down: 67108864 bytes gives "64".
std::string too_big_text(std::size_t max_bytes) {
    return "fonte décompressée trop grande (plus de " + std::to_string(max_bytes >> 20) + " Mio)";
}

// The WOFF2 specification's table of known tags, in its order (index 63 means
// that an explicit tag follows the flags byte).
constexpr std::array<const char*, 63> k_known_tags = {
    "cmap", "head", "hhea", "hmtx", "maxp", "name", "OS/2", "post", "cvt ", "fpgm", "glyf", "loca", "prep",
    "CFF ", "VORG", "EBDT", "EBLC", "gasp", "hdmx", "kern", "LTSH", "PCLT", "VDMX", "vhea", "vmtx", "BASE",
    "GDEF", "GPOS", "GSUB", "EBSC", "JSTF", "MATH", "CBDT", "CBLC", "COLR", "CPAL", "SVG ", "sbix", "acnt",
    "avar", "bdat", "bloc", "bsln", "cvar", "fdsc", "feat", "fmtx", "fvar", "gvar", "hsty", "just", "lcar",
    "mort", "morx", "opbd", "prop", "trak", "Zapf", "Silf", "Glat", "Gloc", "Feat", "Sill"};

/// The tag's bytes read as UTF-8, invalid sequences shown as U+FFFD.
std::string tag_as_utf8(const Tag& tag) {
    const std::string_view bytes(reinterpret_cast<const char*>(tag.data()), tag.size());
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        // A length of zero marks an invalid sequence at `i`; one byte is replaced and skipped, so
        // the loop always advances.
        const std::size_t len = utf8_sequence_length(bytes, i);
        out += len ? bytes.substr(i, len) : "\xEF\xBF\xBD";
        i += len ? len : 1;
    }
    return out;
}

}  // namespace

Result<std::vector<std::uint8_t>> woff_to_sfnt(Bytes file, std::size_t max_bytes) {
    // The size is checked before any field is read, so the header reads below stay inside the
    // file.
    if (file.size() < k_woff_header_size || tag_at(file, 0) != make_tag("wOFF")) return fail("pas un fichier WOFF");
    const std::uint32_t flavor = be32(file, 4);
    const std::uint16_t num_tables = be16(file, 12);
    // For a 100-byte file, (100 - 44) / 20 = 2 entries fit; the loop fails on the first entry past
    // that count, so every 20-byte entry read lies inside the file.
    const std::size_t entries_that_fit = (file.size() - k_woff_header_size) / k_woff_entry_size;

    std::vector<SfntTable> tables;
    std::size_t total = 0;
    for (std::size_t i = 0; i < num_tables; ++i) {
        if (i == entries_that_fit) return fail("répertoire WOFF tronqué");
        const std::size_t at = k_woff_header_size + i * k_woff_entry_size;
        const Tag tag = tag_at(file, at);
        const std::uint32_t offset = be32(file, at + 4), comp_length = be32(file, at + 8),
                            orig_length = be32(file, at + 12);
        auto stored = sub_bytes(file, offset, comp_length);
        if (!stored) return fail("table WOFF hors du fichier");
        // `total` never exceeds `max_bytes`, because each table is refused once it would pass
        // `room`, so this subtraction cannot wrap.
        const std::size_t room = max_bytes - total;

        SfntTable table{tag, {}};
        // A stored length below the original length means the table is compressed; otherwise its
        // bytes are copied as they are.
        if (comp_length < orig_length) {
            // When the declared length passes the remaining room, the decoder is bounded by the
            // room and fails with the size message; otherwise it is bounded by the declared
            // length, so a stream that runs longer fails with its own message.
            const bool capped = orig_length > room;
            auto data = inflate_bounded(*stored, capped ? room : orig_length,
                                        capped ? too_big_text(max_bytes)
                                               : "table WOFF " + tag_text(tag) +
                                                     " : la décompression dépasse la longueur annoncée");
            if (!data) return data.failure();
            table.data = std::move(data).value();
        } else {
            if (comp_length > room) return fail(too_big_text(max_bytes));
            table.data.assign(stored->begin(), stored->end());
        }
        // The bytes actually produced, not the declared length, count toward the total.
        total += table.data.size();
        tables.push_back(std::move(table));
    }
    return assemble_sfnt(flavor, tables);
}

// Reads a big-endian number in 7-bit groups, a set high bit meaning more follow, five bytes at
// most: 0x81 0x00 gives 1 << 7 | 0 = 128.
Result<std::uint32_t> read_uint_base128(Bytes data, std::size_t& pos) {
    std::uint32_t value = 0;
    for (int i = 0; i < 5; ++i) {
        if (pos >= data.size()) return fail("UIntBase128 tronqué");
        const std::uint8_t b = data[pos++];
        value = value << 7 | (b & 0x7F);
        if ((b & 0x80) == 0) return value;
    }
    return fail("UIntBase128 trop long");
}

Result<std::vector<std::uint8_t>> woff2_to_sfnt(Bytes file, std::size_t max_bytes) {
    if (file.size() < k_woff2_header_size || tag_at(file, 0) != make_tag("wOF2")) return fail("pas un fichier WOFF2");
    const std::uint32_t flavor = be32(file, 4);
    const std::uint16_t num_tables = be16(file, 12);
    const std::uint32_t compressed_size = be32(file, 20);
    // A collection's directory follows the table directory; reading it as the
    // Brotli stream would only give a baffling decoder error.
    if (flavor == tag_value(make_tag("ttcf"))) return fail("collection WOFF2 : ce décodeur ne lit que les fontes seules");

    struct Entry {
        Tag tag;
        std::uint32_t length;
    };
    std::vector<Entry> entries;
    std::size_t pos = k_woff2_header_size;
    // The 64-bit sum cannot wrap, even with 65535 lengths of 32 bits each.
    std::uint64_t declared = 0;
    for (std::size_t i = 0; i < num_tables; ++i) {
        if (pos >= file.size()) return fail("répertoire WOFF2 tronqué");
        const std::uint8_t flags = file[pos++];
        Tag tag{};
        // The low six bits index `k_known_tags`; 63 means four tag bytes follow, so the else
        // branch only sees indexes 0 to 62, all inside the array.
        if ((flags & 63) == 63) {
            if (file.size() - pos < 4) return fail("répertoire WOFF2 tronqué");
            tag = tag_at(file, pos);
            pos += 4;
        } else {
            const char* known = k_known_tags[flags & 63];
            tag = {static_cast<std::uint8_t>(known[0]), static_cast<std::uint8_t>(known[1]),
                   static_cast<std::uint8_t>(known[2]), static_cast<std::uint8_t>(known[3])};
        }
        auto length = read_uint_base128(file, pos);
        if (!length) return length.failure();
        // The top two bits give the transform version; the untransformed form is version 3 for
        // glyf and loca and version 0 for every other table, and any other value is refused.
        const unsigned version = flags >> 6;
        const bool glyf_or_loca = tag == make_tag("glyf") || tag == make_tag("loca");
        if (version != (glyf_or_loca ? 3u : 0u)) {
            auto transform_length = read_uint_base128(file, pos);
            if (!transform_length) return transform_length.failure();
            return fail("table " + tag_as_utf8(tag) +
                        " transformée : ce décodeur ne lit que les WOFF2 sans transformation de glyf");
        }
        entries.push_back({tag, *length});
        declared += *length;
    }
    // The Brotli stream starts right after the directory and spans `compressed_size` bytes.
    auto stream = sub_bytes(file, pos, compressed_size);
    if (!stream) return fail("données WOFF2 hors du fichier");
    // The declared total is checked before decoding and then used as the decoder's bound, so a
    // stream producing more than the directory declares fails.
    if (declared > max_bytes) return fail(too_big_text(max_bytes));
    auto decoded = brotli_decode_bounded(*stream, static_cast<std::size_t>(declared),
                                         "flux WOFF2 plus long que le répertoire");
    if (!decoded) return decoded.failure();

    std::vector<SfntTable> tables;
    std::size_t at = 0;
    for (const Entry& e : entries) {
        // Written as a subtraction so that `at + e.length` cannot wrap; `at` never passes the
        // decoded size.
        if (e.length > decoded->size() - at) return fail("flux WOFF2 plus court que le répertoire");
        const auto first = decoded->begin() + static_cast<std::ptrdiff_t>(at);
        tables.push_back({e.tag, std::vector<std::uint8_t>(first, first + e.length)});
        at += e.length;
    }
    return assemble_sfnt(flavor, tables);
}

}  // namespace core
