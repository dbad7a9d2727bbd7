/*
 * Builds an SFNT font file in one buffer: the offset table, a table directory sorted by tag, then
 * each table's bytes in directory order, padded to four bytes. All sizes are known up front, so
 * the buffer is allocated once and zero-filled, which also supplies the padding. Each record's
 * checksum comes from its table's own bytes, with head's checkSumAdjustment word left out. Once
 * everything is written, that word is set so that the whole file sums to the magic constant.
 */
#include "cff/sfnt_assembly.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>

namespace core {

namespace {
constexpr std::size_t k_offset_table_size = 12;
constexpr std::size_t k_record_size = 16;
constexpr std::size_t k_adjustment_at = 8;  // checkSumAdjustment inside head
constexpr std::uint32_t k_checksum_magic = 0xB1B0AFBA;
constexpr Tag k_head = make_tag("head");

// Rounds up to a multiple of 4; for example, 13 becomes 16 and 16 stays 16.
std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }
}  // namespace

std::uint32_t sfnt_checksum(Bytes data) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    // Unsigned arithmetic makes the sum wrap modulo 2^32.
    for (; i + 4 <= data.size(); i += 4) sum += be32(data, i);
    // A 5-byte input adds one full word, then {b4, 0, 0, 0}.
    if (i < data.size()) {
        std::uint8_t last[4] = {0, 0, 0, 0};
        std::copy(data.begin() + static_cast<std::ptrdiff_t>(i), data.end(), last);
        sum += be32(Bytes(last, 4), 0);
    }
    return sum;
}

std::vector<std::uint8_t> assemble_sfnt(std::uint32_t flavor, const std::vector<SfntTable>& tables) {
    // order points into tables, so tables must not change while the file is built.
    std::vector<const SfntTable*> order(tables.size());
    std::transform(tables.begin(), tables.end(), order.begin(), [](const SfntTable& t) { return &t; });
    std::stable_sort(order.begin(), order.end(),
                     [](const SfntTable* a, const SfntTable* b) { return tag_value(a->tag) < tag_value(b->tag); });

    const auto num_tables = static_cast<std::uint16_t>(tables.size());
    // power ends as the largest power of two not above the table count, and selector as its log2.
    // For example, 10 tables give power 8, selector 3, searchRange 128 and rangeShift 160 − 128 =
    // 32.
    std::uint16_t power = 1, selector = 0;
    while (2u * power <= num_tables) {
        power = static_cast<std::uint16_t>(power * 2);
        ++selector;
    }
    const auto search_range = static_cast<std::uint16_t>(16u * power);

    const std::size_t data_start = k_offset_table_size + k_record_size * tables.size();
    const std::size_t total = std::accumulate(order.begin(), order.end(), data_start,
                                              [](std::size_t n, const SfntTable* t) { return n + padded(t->data.size()); });
    std::vector<std::uint8_t> out(total, 0);

    put32(&out[0], flavor);
    put16(&out[4], num_tables);
    put16(&out[6], search_range);
    put16(&out[8], selector);
    put16(&out[10], static_cast<std::uint16_t>(num_tables * 16u - search_range));

    std::size_t offset = data_start;
    std::optional<std::size_t> last_head_at;  // the last head decides the adjustment
    for (std::size_t i = 0; i < order.size(); ++i) {
        const SfntTable& t = *order[i];
        std::copy(t.data.begin(), t.data.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
        std::uint32_t checksum = sfnt_checksum(t.data);
        if (t.tag == k_head) {
            const bool holds_adjustment = t.data.size() >= k_adjustment_at + 4;
            // The word is 4-aligned, so leaving it out of the sum is the same as reading it as zero.
            if (holds_adjustment) checksum -= be32(t.data, k_adjustment_at);
            // A later head too short to hold the word clears the earlier position, so no
            // adjustment is written.
            last_head_at = holds_adjustment ? std::optional(offset) : std::nullopt;
        }
        // Record i describes order[i], so the directory and the data share the sorted order.
        std::uint8_t* record = &out[k_offset_table_size + k_record_size * i];
        std::copy(t.tag.begin(), t.tag.end(), record);
        put32(record + 4, checksum);
        put32(record + 8, static_cast<std::uint32_t>(offset));
        put32(record + 12, static_cast<std::uint32_t>(t.data.size()));
        offset += padded(t.data.size());
    }
    if (last_head_at) {
        // Zeroing the word first makes the file sum see it as 0, as the head record's checksum
        // did. Writing magic minus that sum then brings the full file's sum to the magic constant.
        put32(&out[*last_head_at + k_adjustment_at], 0);
        put32(&out[*last_head_at + k_adjustment_at], k_checksum_magic - sfnt_checksum(out));
    }
    return out;
}

}  // namespace core
