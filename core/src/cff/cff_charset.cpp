/*
 * Reads the glyph names of the first font in a CFF table. It walks the header, then the Name, Top
 * DICT and String INDEXes in turn, each starting where the one before ends. The first Top DICT is
 * scanned only for the charset and CharStrings offsets and for ROS, which marks a CID-keyed font
 * and stops the reading. The CharStrings INDEX gives the glyph count, the charset maps each glyph
 * id to a SID, and each SID resolves to a standard string or to an object of the String INDEX. Any
 * broken structure gives nothing; a charset that stops early just gives fewer names.
 */
#include "cff/cff_charset.h"

#include <cstddef>

#include "cff/cff_standard_strings.h"

namespace core {

namespace {

/// A CFF INDEX: `count` objects whose bytes are found through the offset array.
struct CffIndex {
    // The offset array therefore starts at data[1], right after the offSize byte.
    Bytes data;  // from the offSize byte on, up to the end of the index
    std::uint32_t count = 0;
    std::uint8_t off_size = 0;
    std::size_t end = 0;  // absolute position just after the index

    // Offset i is the big-endian value of off_size bytes; for example, with off_size 2, offset 1
    // is built from data[3] and data[4]. Valid i runs from 0 to count, which read_index has
    // checked fits in data.
    std::uint32_t offset(std::uint32_t i) const {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < off_size; ++k) v = v << 8 | data[1 + i * off_size + k];
        return v;
    }
    /// The bytes of object i; nothing when its offsets are out of order or out of the data.
    std::optional<Bytes> object(std::uint32_t i) const {
        // Object i spans from offset i to offset i + 1, so callers must keep i below count. For
        // example, with count 2 and off_size 1, base is 3 and an offset of 1 points at data[4],
        // the first byte after the offsets.
        const std::uint32_t first = offset(i), last = offset(i + 1);
        const std::size_t base = 1 + std::size_t{count + 1} * off_size - 1;  // offsets count from 1
        if (first == 0 || last < first) return std::nullopt;
        return sub_bytes(data, base + first, last - first);
    }
};

// An INDEX with count 0 is just its two count bytes, with no offSize. Otherwise it needs an
// offSize of 1 to 4, offsets that fit and a last offset whose object data fits. For example, count
// 1, off_size 1 and offsets 1 and 5 give 4 data bytes and an end 9 bytes past at.
std::optional<CffIndex> read_index(Bytes cff, std::size_t at) {
    auto count = read16(cff, at);
    if (!count) return std::nullopt;
    if (*count == 0) return CffIndex{{}, 0, 0, at + 2};
    // With no byte left for offSize, the INDEX is truncated.
    if (at + 2 >= cff.size()) return std::nullopt;
    const std::uint8_t off_size = cff[at + 2];
    if (off_size < 1 || off_size > 4) return std::nullopt;
    const std::uint64_t offsets_size = std::uint64_t{*count + 1u} * off_size;
    auto head = sub_bytes(cff, at + 2, 1 + offsets_size);
    if (!head) return std::nullopt;
    CffIndex index{*head, *count, off_size, 0};
    const std::uint32_t last = index.offset(*count);
    // The objects' bytes are part of the index; check that they fit once, here.
    auto whole = sub_bytes(cff, at + 2, 1 + offsets_size + (last == 0 ? 0 : last - 1));
    // A last offset of 0 cannot be valid, because offsets count from 1.
    if (!whole || last == 0) return std::nullopt;
    index.data = *whole;
    index.end = at + 2 + whole->size();
    return index;
}

struct TopDict {
    // These hold the last operand before the charset (15) and CharStrings (17) operators; they are
    // absent when the operator is missing.
    std::optional<double> charset;
    std::optional<double> char_strings;
    bool cid_keyed = false;
};

/// Reads the operators that the names need; nothing on a malformed operand.
std::optional<TopDict> read_top_dict(Bytes dict) {
    // Operands pile up until an operator byte (0 to 21) uses them and clears them.
    TopDict top;
    std::vector<double> operands;
    std::size_t i = 0;
    while (i < dict.size()) {
        const std::uint8_t b0 = dict[i];
        if (b0 <= 21) {
            std::uint16_t op = b0;
            // Byte 12 escapes a second byte x into operator 1200 + x, so ROS (12 30) becomes 1230.
            if (b0 == 12) {
                if (++i >= dict.size()) return std::nullopt;
                op = static_cast<std::uint16_t>(1200 + dict[i]);
            }
            ++i;
            if (op == 15 && !operands.empty()) top.charset = operands.back();
            if (op == 17 && !operands.empty()) top.char_strings = operands.back();
            if (op == 1230) top.cid_keyed = true;  // ROS
            operands.clear();
        } else if (b0 == 28) {
            auto v = read16(dict, i + 1);
            if (!v) return std::nullopt;
            operands.push_back(static_cast<std::int16_t>(*v));
            i += 3;
        } else if (b0 == 29) {
            auto v = read32(dict, i + 1);
            if (!v) return std::nullopt;
            operands.push_back(static_cast<std::int32_t>(*v));
            i += 5;
        } else if (b0 == 30) {
            // A real number: its value is never an offset, so skip its nibbles.
            ++i;
            while (i < dict.size() && (dict[i] & 0x0F) != 0x0F && (dict[i] >> 4) != 0x0F) ++i;
            // When no byte ends in a 0xF nibble, the real number runs off the end and the dict is
            // refused. The pushed 0 only keeps the operand count right.
            if (i++ >= dict.size()) return std::nullopt;
            operands.push_back(0);
        } else if (b0 >= 32 && b0 <= 246) {
            // A single byte stands for −107 to 107; for example, 139 is 0.
            operands.push_back(b0 - 139);
            ++i;
        } else if (b0 >= 247 && b0 <= 254) {
            if (i + 1 >= dict.size()) return std::nullopt;
            // Two bytes stand for ±108 to ±1131; for example, 247 0 gives 108 and 251 0 gives
            // −108.
            const int w = (b0 - (b0 <= 250 ? 247 : 251)) * 256 + dict[i + 1] + 108;
            operands.push_back(b0 <= 250 ? w : -w);
            i += 2;
        } else {
            return std::nullopt;  // 22 to 27, 31, 255 are reserved
        }
    }
    return top;
}

/// Glyph id to SID, for the glyphs the charset covers.
std::vector<std::uint16_t> charset_sids(Bytes cff, std::uint32_t offset, std::uint32_t num_glyphs) {
    // Charset offsets 0, 1 and 2 name the predefined charsets, not positions in the file.
    std::vector<std::uint16_t> sids;
    auto from_table = [&](std::span<const std::uint16_t> table) {
        for (std::uint32_t g = 0; g < num_glyphs && g < table.size(); ++g) sids.push_back(table[g]);
    };
    if (offset == 0) {
        // ISOAdobe maps glyph id to the same SID, for up to 229 glyphs.
        for (std::uint32_t g = 0; g < num_glyphs && g < 229; ++g) sids.push_back(static_cast<std::uint16_t>(g));
        return sids;
    }
    if (offset == 1 || offset == 2) {
        from_table(offset == 1 ? cff_expert_charset() : cff_expert_subset_charset());
        return sids;
    }
    // An unknown format gives only the implied .notdef.
    if (offset >= cff.size() || num_glyphs == 0) return sids;
    const std::uint8_t format = cff[offset];
    std::size_t at = offset + 1;
    sids.push_back(0);  // .notdef is implied
    if (format == 0) {
        while (sids.size() < num_glyphs) {
            auto sid = read16(cff, at);
            if (!sid) break;
            sids.push_back(*sid);
            at += 2;
        }
    } else if (format == 1 || format == 2) {
        // Formats 1 and 2 hold ranges: a first SID plus a count of further SIDs, 1 or 2 bytes
        // wide. For example, first 100 with 2 left covers SIDs 100, 101 and 102.
        const std::size_t left_size = format == 1 ? 1 : 2;
        while (sids.size() < num_glyphs) {
            auto first = read16(cff, at);
            // A truncated range ends the charset with the SIDs read so far.
            if (!first || at + 2 + left_size > cff.size()) break;
            const std::uint32_t left = left_size == 1 ? cff[at + 2] : be16(cff, at + 2);
            at += 2 + left_size;
            // A range can run past num_glyphs; the extra SIDs are dropped.
            for (std::uint32_t k = 0; k <= left && sids.size() < num_glyphs; ++k)
                sids.push_back(static_cast<std::uint16_t>(*first + k));
        }
    }
    return sids;
}

}  // namespace

std::optional<std::vector<std::string>> cff_glyph_names(Bytes cff) {
    if (cff.size() < 4 || cff[0] != 1) return std::nullopt;
    // cff[2] is the header size, so the Name INDEX starts right after the header.
    auto names = read_index(cff, cff[2]);
    if (!names) return std::nullopt;
    auto top_dicts = read_index(cff, names->end);
    if (!top_dicts || top_dicts->count == 0) return std::nullopt;
    auto strings = read_index(cff, top_dicts->end);
    if (!strings) return std::nullopt;
    auto top_bytes = top_dicts->object(0);
    if (!top_bytes) return std::nullopt;
    auto top = read_top_dict(*top_bytes);
    if (!top || top->cid_keyed || !top->char_strings) return std::nullopt;
    const double cs_at = *top->char_strings, charset_at = top->charset.value_or(0);
    // The offsets come from the dict as doubles, so they are checked against the table size before
    // the cast. Values 0 to 2 pass the check and select predefined charsets.
    if (cs_at < 0 || cs_at >= cff.size() || charset_at < 0 || charset_at >= cff.size()) return std::nullopt;
    auto char_strings = read_index(cff, static_cast<std::size_t>(cs_at));
    if (!char_strings) return std::nullopt;

    std::vector<std::string> result;
    for (std::uint16_t sid : charset_sids(cff, static_cast<std::uint32_t>(charset_at), char_strings->count)) {
        if (sid < k_cff_standard_string_count) {
            result.emplace_back(cff_standard_string(sid));
        } else if (auto s = sid - k_cff_standard_string_count < strings->count
                                ? strings->object(static_cast<std::uint32_t>(sid - k_cff_standard_string_count))
                                : std::nullopt) {
            result.emplace_back(s->begin(), s->end());
        } else {
            result.emplace_back();
        }
    }
    return result;
}

}  // namespace core
