/*
 * Tests building an sfnt file from tagged tables: the header's search fields, table records sorted
 * by tag, data padded to four bytes, table and file checksums, and the handling of head's checksum
 * adjustment. A 54-byte head filled with 0x11 carries a chosen adjustment at offset 8, so the
 * tests can see whether the assembler rewrites it.
 */
#include <gtest/gtest.h>

#include "cff/sfnt_assembly.h"

using namespace core;

namespace {

SfntTable table(const char (&tag)[5], std::vector<std::uint8_t> data) { return {make_tag(tag), std::move(data)}; }

std::vector<std::uint8_t> head_with_adjustment(std::uint32_t adjustment) {
    std::vector<std::uint8_t> head(54, 0x11);
    put32(&head[8], adjustment);
    return head;
}

}  // namespace

// searchRange is 16 times the largest power of two not above the table count, entrySelector is
// that power's log2, and rangeShift is count·16 − searchRange. For example, 3 tables give 32, 1
// and 16. With 0 tables, 0 − 16 wraps to 0xFFF0.
TEST(SfntAssembly, SearchFieldsFollowTheTableCount) {
    struct Case {
        std::size_t tables;
        std::uint16_t search_range, entry_selector, range_shift;
    };
    const Case cases[] = {{0, 16, 0, 0xFFF0}, {1, 16, 0, 0},  {2, 32, 1, 0},
                          {3, 32, 1, 16},     {16, 256, 4, 0}, {17, 256, 4, 16}};
    for (const Case& c : cases) {
        std::vector<SfntTable> tables(c.tables, table("abcd", {1, 2, 3, 4}));
        const auto out = assemble_sfnt(0x00010000, tables);
        SCOPED_TRACE(c.tables);
        // Each table adds a 16-byte record and 4 bytes of data, already a multiple of four.
        ASSERT_EQ(out.size(), 12 + 20 * c.tables);
        EXPECT_EQ(be32(out, 0), 0x00010000u);
        EXPECT_EQ(be16(out, 4), c.tables);
        EXPECT_EQ(be16(out, 6), c.search_range);
        EXPECT_EQ(be16(out, 8), c.entry_selector);
        EXPECT_EQ(be16(out, 10), c.range_shift);
    }
}

TEST(SfntAssembly, RecordsSortedByTagWithPaddedDataAndChecksums) {
    const std::vector<SfntTable> tables = {table("name", {1, 2, 3, 4, 5}), table("head", head_with_adjustment(7)),
                                           table("OS/2", {9, 9, 9, 9}), table("cmap", {})};
    const auto out = assemble_sfnt(0x4F54544F, tables);
    // Tags sort by their bytes, and uppercase comes before lowercase in ASCII, so "OS/2" comes
    // first.
    const char* order[] = {"OS/2", "cmap", "head", "name"};
    std::uint32_t expected_offset = 12 + 16 * 4;
    for (int i = 0; i < 4; ++i) {
        const std::size_t rec = 12 + 16 * i;
        EXPECT_EQ(std::string(out.begin() + rec, out.begin() + rec + 4), order[i]);
        EXPECT_EQ(be32(out, rec + 8), expected_offset);
        // Adding 3 and clearing the low two bits rounds each length up to a multiple of four, for
        // example 5 to 8.
        expected_offset += (be32(out, rec + 12) + 3) & ~3u;
    }
    EXPECT_EQ(out.size(), expected_offset);
    // name: 5 bytes, recorded as 5, followed by 3 zero bytes, its fifth byte the high byte of a word.
    const std::size_t name_rec = 12 + 16 * 3;
    const std::uint32_t name_at = be32(out, name_rec + 8);
    EXPECT_EQ(be32(out, name_rec + 12), 5u);
    // The 5-byte name is summed as two big-endian words, 0x01020304 and 0x05000000, the fifth byte
    // padded with zeros.
    EXPECT_EQ(be32(out, name_rec + 4), 0x01020304u + 0x05000000u);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + name_at + 5, out.begin() + name_at + 8),
              (std::vector<std::uint8_t>{0, 0, 0}));
    // The whole file sums to 0xB1B0AFBA once head's adjustment is set, which is the value sfnt
    // checksums are balanced to.
    EXPECT_EQ(sfnt_checksum(out), 0xB1B0AFBAu);
    EXPECT_EQ(tables[1].data, head_with_adjustment(7)) << "input tables are left alone";
}

TEST(SfntAssembly, HeadChecksumIgnoresTheAdjustmentItBroughtIn) {
    // Whatever adjustment a head brings in, the output is the same.
    const auto a = assemble_sfnt(0x00010000, {table("head", head_with_adjustment(0)), table("maxp", {0, 0, 0, 5})});
    const auto b = assemble_sfnt(0x00010000, {table("head", head_with_adjustment(0xDEADBEEF)), table("maxp", {0, 0, 0, 5})});
    EXPECT_EQ(a, b);
    EXPECT_EQ(sfnt_checksum(a), 0xB1B0AFBAu);
}

TEST(SfntAssembly, OnlyTheLastOfSeveralHeadsIsAdjusted) {
    const auto out = assemble_sfnt(0x00010000, {table("head", head_with_adjustment(1)), table("head", head_with_adjustment(2))});
    const std::uint32_t first_at = be32(out, 12 + 8), second_at = be32(out, 28 + 8);
    EXPECT_EQ(be32(out, first_at + 8), 1u) << "equal tags keep their order; the first head stays as it came";
    EXPECT_EQ(be32(out, 12 + 4), be32(out, 28 + 4)) << "both record checksums leave the adjustment out";
    EXPECT_EQ(sfnt_checksum(out), 0xB1B0AFBAu);
    // Only the second head's adjustment is rewritten.
    EXPECT_NE(be32(out, second_at + 8), 2u);
}

TEST(SfntAssembly, ShortHeadIsWrittenAsItIs) {
    const std::vector<std::uint8_t> short_head = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const auto out = assemble_sfnt(0x00010000, {table("head", short_head), table("zzzz", {0xAA, 0xBB, 0xCC, 0xDD})});
    const std::uint32_t head_at = be32(out, 12 + 8), z_at = be32(out, 28 + 8);
    // The 11-byte head is copied unchanged and then padded with a zero byte. The next table still
    // starts on a four-byte boundary.
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + head_at, out.begin() + head_at + 11), short_head);
    EXPECT_EQ(out[head_at + 11], 0);
    EXPECT_EQ(be32(out, z_at), 0xAABBCCDDu);
}
