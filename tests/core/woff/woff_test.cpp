/*
 * Checks the WOFF and WOFF2 decoders against files built by hand. Tables are compressed with zlib
 * or Brotli, and a header and directory are written with put16 and put32. woff_to_sfnt and
 * woff2_to_sfnt must give either the exact error text or the sfnt that assemble_sfnt builds from
 * the same tables. A size cap passed to the decoder limits the total decompressed size. Further
 * cases cover the UIntBase128 reader, and real fixture files are compared table by table with the
 * fonts they came from.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "cff/sfnt_assembly.h"
#include "cff/sfnt_reader.h"
#include "core/font_test_support.h"
#include "test_files.h"
#include "woff/woff.h"

namespace woff_test {

using namespace core;
using namespace testing_fonts;

namespace {

std::vector<std::uint8_t> zlib_of(const std::vector<std::uint8_t>& data) {
    // compressBound gives the worst-case size; compress2 updates size to the real length, and the
    // buffer is shrunk to it.
    uLongf size = compressBound(data.size());
    std::vector<std::uint8_t> out(size);
    compress2(out.data(), &size, data.data(), data.size(), 9);
    out.resize(size);
    return out;
}

/// zlib data for `n` zero bytes, made without holding them all.
std::vector<std::uint8_t> zlib_of_zeros(std::size_t n) {
    // Feeds the same 1 MiB zero buffer again and again, so 8 MiB of input needs only 1 MiB in
    // memory.
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<std::uint8_t> zeros(1 << 20, 0), out;
    std::vector<std::uint8_t> chunk(1 << 16);
    for (std::size_t left = n;;) {
        const std::size_t now = std::min(left, zeros.size());
        left -= now;
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(now);
        // Z_FINISH is sent only with the last piece. For n = 0 the first pass already finishes,
        // giving an empty stream.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status;
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            status = deflate(&z, flush);
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        } while (z.avail_out == 0);
        if (status == Z_STREAM_END) break;
    }
    deflateEnd(&z);
    return out;
}

std::vector<std::uint8_t> brotli_of(const std::vector<std::uint8_t>& data) {
    // BrotliEncoderCompress rewrites size with the bytes it produced.
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
    std::vector<std::uint8_t> out(size);
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(), data.data(),
                          &size, out.data());
    out.resize(size);
    return out;
}

// The stored bytes go into the file as given, whether compressed or not; orig_length is the length
// the directory declares.
struct WoffEntry {
    std::string tag;
    std::vector<std::uint8_t> stored;
    std::uint32_t orig_length;
    std::optional<std::uint32_t> offset = {};  // to point astray
};

// The 44-byte header holds the signature, flavor at 4, total length at 8 and table count at 12;
// all other header fields stay zero. Each 20-byte record holds tag, offset, stored length and
// declared length, with the checksum left zero. Table data follows the directory in entry order,
// with no padding.
std::vector<std::uint8_t> make_woff(const std::vector<WoffEntry>& entries, std::optional<std::uint16_t> num_tables = {}) {
    std::vector<std::uint8_t> out(44 + 20 * entries.size(), 0);
    std::copy_n("wOFF", 4, out.begin());
    put32(&out[4], 0x00010000);
    put16(&out[12], num_tables.value_or(static_cast<std::uint16_t>(entries.size())));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const WoffEntry& e = entries[i];
        std::uint8_t* rec = &out[44 + 20 * i];
        std::copy_n(e.tag.begin(), 4, rec);
        put32(rec + 4, e.offset.value_or(static_cast<std::uint32_t>(out.size())));
        put32(rec + 8, static_cast<std::uint32_t>(e.stored.size()));
        put32(rec + 12, e.orig_length);
        out.insert(out.end(), e.stored.begin(), e.stored.end());
    }
    put32(&out[8], static_cast<std::uint32_t>(out.size()));
    return out;
}

// Emits 7-bit groups, most significant first, with the high bit set on all but the last. For
// example, 300 gives 0x82 0x2C.
void put_base128(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n--) out.push_back(static_cast<std::uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

struct Woff2Entry {
    std::string tag;  // a known tag is written as its index
    std::uint32_t length;
    unsigned version = 0;  // glyf and loca default to 3 below
};

// The 48-byte header holds signature, flavor, table count at 12 and compressed stream size at 20.
// Each directory entry is a flags byte, holding a known table index or 63 (then the four tag
// bytes) with the transform version in its top two bits, and then the length in base-128. A
// transform length of 10 follows whenever the version is not the untransformed one for that table.
std::vector<std::uint8_t> make_woff2(const std::vector<Woff2Entry>& entries, const std::vector<std::uint8_t>& stream,
                                     std::uint32_t flavor = 0x00010000) {
    static const std::map<std::string, int> known = {{"cmap", 0}, {"head", 1}, {"hmtx", 3}, {"maxp", 4},
                                                     {"glyf", 10}, {"loca", 11}, {"GSUB", 28}};
    std::vector<std::uint8_t> out(48, 0);
    std::copy_n("wOF2", 4, out.begin());
    put32(&out[4], flavor);
    put16(&out[12], static_cast<std::uint16_t>(entries.size()));
    put32(&out[20], static_cast<std::uint32_t>(stream.size()));
    for (const Woff2Entry& e : entries) {
        const bool glyf_loca = e.tag == "glyf" || e.tag == "loca";
        // Glyf and loca left at 0 become 3, the untransformed form for those two. A requested 4
        // becomes 0, so {"glyf", 50, 4} is written as transformed.
        const unsigned version = glyf_loca && e.version == 0 ? 3 : e.version == 4 ? 0 : e.version;
        auto k = known.find(e.tag);
        out.push_back(static_cast<std::uint8_t>((k == known.end() ? 63 : k->second) | version << 6));
        if (k == known.end()) out.insert(out.end(), e.tag.begin(), e.tag.begin() + 4);
        put_base128(out, e.length);
        if (version != (glyf_loca ? 3u : 0u)) put_base128(out, 10);
    }
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

std::vector<std::uint8_t> bytes_of(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

/// A file to decode, the error text it must give ("" for none) and the size cap.
struct DecodeCase {
    const char* name;
    std::vector<std::uint8_t> file;
    std::string error;
    std::size_t cap = k_max_decoded_font_bytes;
};

// An empty string stands for success, so a case expecting "" asserts that decoding works.
std::string error_of(const Result<std::vector<std::uint8_t>>& r) { return r ? "" : r.error(); }

}  // namespace

TEST(Woff, ErrorsAndBounds) {
    const auto ten = bytes_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    auto cut_zlib = zlib_of(ten);
    // Dropping the last three bytes cuts into the stream's end, and overwriting the first byte
    // damages the zlib header.
    cut_zlib.resize(cut_zlib.size() - 3);
    auto bad_zlib = zlib_of(ten);
    bad_zlib[0] = 0x77;
    // Three tables are announced but the file is cut to two records, which drops all table data
    // too. 0xFFFFFFF0 places a table far past the end. 5000 bytes inflate against a declared 4999.
    // 8 MiB of zeros declared as 0xFFFFFFFF must stop at the 1 MiB cap rather than trust the
    // declared length. Two tables of 700 KiB each pass the cap alone but not together.
    const DecodeCase cases[] = {
        {"under 44 bytes", std::vector<std::uint8_t>(43, 0), "pas un fichier WOFF"},
        {"wrong signature", [] { auto f = make_woff({}); f[3] = 'X'; return f; }(), "pas un fichier WOFF"},
        {"three tables announced, two written",
         [&] { auto f = make_woff({{"aaaa", ten, 10, 0}, {"bbbb", ten, 10, 0}}, 3); f.resize(44 + 40); return f; }(),
         "répertoire WOFF tronqué"},
        {"table past the end", make_woff({{"aaaa", ten, 10, 0xFFFFFFF0u}}), "table WOFF hors du fichier"},
        {"damaged zlib", make_woff({{"aaaa", bad_zlib, 100}}), "corrupt deflate stream"},
        {"zlib cut short", make_woff({{"aaaa", cut_zlib, 100}}), "incomplete deflate stream"},
        {"inflates past origLength", make_woff({{"ab c", zlib_of(std::vector<std::uint8_t>(5000, 7)), 4999}}),
         "table WOFF ab c : la décompression dépasse la longueur annoncée"},
        {"bomb under a huge origLength", make_woff({{"aaaa", zlib_of_zeros(8 << 20), 0xFFFFFFFFu}}),
         "fonte décompressée trop grande (plus de 1 Mio)", 1 << 20},
        {"two tables past the cap together",
         make_woff({{"aaaa", zlib_of_zeros(700 << 10), 700 << 10}, {"bbbb", zlib_of_zeros(700 << 10), 700 << 10}}),
         "fonte décompressée trop grande (plus de 1 Mio)", 1 << 20},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(error_of(woff_to_sfnt(c.file, c.cap)), c.error) << c.name;
}

TEST(Woff, StoredCompressedAndEmptyTables) {
    const auto ten = bytes_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    std::vector<std::uint8_t> pattern(1000);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i % 7);
    // When the stored length is not below the declared one, the bytes are taken raw. "cccc"
    // inflates to 3 bytes against 100 declared, and the output keeps 3 bytes.
    const auto out = woff_to_sfnt(make_woff({{"dddd", zlib_of(pattern), 1000},
                                             {"cccc", zlib_of(bytes_of({1, 2, 3})), 100},  // fewer bytes than announced
                                             {"bbbb", ten, 10},
                                             {"bbbc", ten, 4},  // stored bytes longer than announced: kept whole
                                             {"aaaa", {}, 0}}));
    ASSERT_TRUE(out) << out.error();
    const auto want = assemble_sfnt(0x00010000, {{make_tag("dddd"), pattern},
                                                 {make_tag("cccc"), bytes_of({1, 2, 3})},
                                                 {make_tag("bbbb"), ten},
                                                 {make_tag("bbbc"), ten},
                                                 {make_tag("aaaa"), {}}});
    EXPECT_EQ(*out, want);

    const auto none = woff_to_sfnt(make_woff({}));
    ASSERT_TRUE(none);
    // With no tables the sfnt is a 12-byte header: numTables 0, searchRange 16, entrySelector 0
    // and rangeShift 0·16 − 16 as uint16, that is 0xFFF0.
    EXPECT_EQ(*none, bytes_of({0, 1, 0, 0, 0, 0, 0, 16, 0, 0, 0xFF, 0xF0}));
}

TEST(Woff2, ErrorsAndBounds) {
    const std::vector<std::uint8_t> data(100, 5);
    const auto stream = brotli_of(data);
    // The cmap entry takes 2 bytes (flags, then 50), so cutting at 48+2 removes the head entry
    // whole.
    auto cut_directory = make_woff2({{"cmap", 50}, {"head", 50}}, {});
    cut_directory.resize(48 + 2);
    // Keeps the flags byte 63 and only two of the four explicit tag bytes.
    auto cut_tag = make_woff2({{"zzzz", 100}}, {});
    cut_tag.resize(48 + 3);
    // 300 is written 0x82 0x2C; the cut keeps 0x82 alone, a base-128 value with no final byte.
    auto cut_length = make_woff2({{"cmap", 300}}, {});
    cut_length.resize(48 + 2);
    auto stream_past_end = make_woff2({{"cmap", 100}}, stream);
    // Dropping one byte leaves the header's stream size pointing past the file's end.
    stream_past_end.pop_back();
    // The stream holds 100 bytes, so directory lengths summing to 101 or 99 fail either way. Two
    // lengths of 0xFFFFFFFF exceed the default cap, which the message shows as 256 Mio. In the
    // non-UTF-8 tag, the 0xFF byte shows as the replacement character.
    const DecodeCase cases[] = {
        {"under 48 bytes", std::vector<std::uint8_t>(47, 0), "pas un fichier WOFF2"},
        {"WOFF signature", make_woff({}), "pas un fichier WOFF2"},
        {"directory cut", cut_directory, "répertoire WOFF2 tronqué"},
        {"explicit tag cut", cut_tag, "répertoire WOFF2 tronqué"},
        {"length cut", cut_length, "UIntBase128 tronqué"},
        {"usual glyf transform",
         make_woff2({{"cmap", 50}, {"glyf", 50, 4}}, stream),
         "table glyf transformée : ce décodeur ne lit que les WOFF2 sans transformation de glyf"},
        {"hmtx transform", make_woff2({{"hmtx", 100, 1}}, stream),
         "table hmtx transformée : ce décodeur ne lit que les WOFF2 sans transformation de glyf"},
        {"transformed tag that is not UTF-8", make_woff2({{"\xFF" "ab ", 100, 2}}, stream),
         "table \xEF\xBF\xBD" "ab  transformée : ce décodeur ne lit que les WOFF2 sans transformation de glyf"},
        {"stream past the end", stream_past_end, "données WOFF2 hors du fichier"},
        {"not Brotli", make_woff2({{"cmap", 100}}, std::vector<std::uint8_t>(20, 0xFF)), "Invalid Data"},
        {"Brotli cut short", make_woff2({{"cmap", 100}}, std::vector<std::uint8_t>(stream.begin(), stream.end() - 2)),
         "Invalid Data"},
        {"stream shorter than the directory", make_woff2({{"cmap", 60}, {"head", 41}}, stream),
         "flux WOFF2 plus court que le répertoire"},
        {"stream longer than the directory", make_woff2({{"cmap", 60}, {"head", 39}}, stream),
         "flux WOFF2 plus long que le répertoire"},
        {"tables past the cap", make_woff2({{"cmap", 0xFFFFFFFFu}, {"head", 0xFFFFFFFFu}}, stream),
         "fonte décompressée trop grande (plus de 256 Mio)"},
        {"collection", make_woff2({{"cmap", 100}}, stream, 0x74746366),
         "collection WOFF2 : ce décodeur ne lit que les fontes seules"},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(error_of(woff2_to_sfnt(c.file, c.cap)), c.error) << c.name;
}

TEST(Woff2, TablesAreCutFromTheStreamInDirectoryOrder) {
    std::vector<std::uint8_t> stream_data;
    for (int i = 0; i < 90; ++i) stream_data.push_back(static_cast<std::uint8_t>(i));
    // Lengths 6, 40, 0 and 44 sum to the 90-byte stream, so the tables start at 0, 6, 46 and 46.
    const auto file = make_woff2({{"maxp", 6}, {"glyf", 40}, {"loca", 0}, {"Zzz!", 44}}, brotli_of(stream_data));
    const auto out = woff2_to_sfnt(file);
    ASSERT_TRUE(out) << out.error();
    auto slice = [&](std::size_t from, std::size_t n) {
        return std::vector<std::uint8_t>(stream_data.begin() + from, stream_data.begin() + from + n);
    };
    EXPECT_EQ(*out, assemble_sfnt(0x00010000, {{make_tag("maxp"), slice(0, 6)},
                                               {make_tag("glyf"), slice(6, 40)},
                                               {make_tag("loca"), {}},
                                               {make_tag("Zzz!"), slice(46, 44)}}));
    const auto empty = woff2_to_sfnt(make_woff2({}, brotli_of({})));
    ASSERT_TRUE(empty) << empty.error();
    // An empty directory with an empty Brotli stream yields only the 12-byte sfnt header.
    EXPECT_EQ(empty->size(), 12u);
}

TEST(Woff2, UIntBase128) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t value;
        std::string error;
        std::size_t end;
    };
    // A leading 0x80 group is read as value 1, and reading stops after two bytes. Bits above 32 in
    // a five-byte value are dropped. A sixth byte is an error with pos left at 5. pos always ends
    // where reading stopped, even on error.
    const Case cases[] = {
        {{0x3F}, 63, "", 1},
        {{0x81, 0x00}, 128, "", 2},
        {{0x80, 0x01, 0x55}, 1, "", 2},
        {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFF, "", 5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFF, "", 5},  // bits above 31 are lost
        {{0x81, 0x81, 0x81, 0x81, 0x81, 0x01}, 0, "UIntBase128 trop long", 5},
        {{0x81}, 0, "UIntBase128 tronqué", 1},
        {{}, 0, "UIntBase128 tronqué", 0},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        auto r = read_uint_base128(c.bytes, pos);
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(r ? "" : r.error(), c.error);
        if (r) {
            EXPECT_EQ(*r, c.value);
        }
        EXPECT_EQ(pos, c.end);
    }
}

TEST(WoffFiles, DecodeToTheTablesOfTheOriginal) {
    struct Case {
        std::string decoded, original;
        bool woff2;
    };
    const Case cases[] = {
        {fixture("fonts/TestWOFF.woff"), fixture("fonts/TestOTF.otf"), false},
        {fixture("sfnt/MutatorSans-VF.woff"), fixture("fonts/MutatorSans-VF.ttf"), false},
        {fixture("sfnt/MutatorSans-VF.untransformed.woff2"), fixture("fonts/MutatorSans-VF.ttf"), true},
        {fixture("sfnt/GreatVibes-Regular.untransformed.woff2"), corpus("great-vibes/GreatVibes-Regular.ttf"), true},
    };
    for (const Case& c : cases) {
        // Cases whose original font is not on disk are skipped; present_or_noted decides.
        if (!testfiles::present_or_noted(c.original)) continue;
        SCOPED_TRACE(c.decoded);
        const auto file = read_bytes(c.decoded);
        auto sfnt = c.woff2 ? woff2_to_sfnt(file) : woff_to_sfnt(file);
        ASSERT_TRUE(sfnt) << sfnt.error();
        // This is the OpenType whole-file sum that a correctly set head checksumAdjustment gives.
        EXPECT_EQ(sfnt_checksum(*sfnt), 0xB1B0AFBAu);
        auto original = tables_of(read_bytes(c.original));
        auto decoded = tables_of(*sfnt);
        // The encoders drop DSIG and mark head as changed: compare the rest.
        for (auto* list : {&original, &decoded}) {
            remove_table(*list, "DSIG");
            remove_table(*list, "head");
            // Tables are sorted by tag so that differences in table order do not count.
            std::sort(list->begin(), list->end(), [](auto& a, auto& b) { return tag_value(a.tag) < tag_value(b.tag); });
        }
        ASSERT_EQ(decoded.size(), original.size());
        for (std::size_t i = 0; i < decoded.size(); ++i)
            EXPECT_TRUE(decoded[i] == original[i]) << tag_text(original[i].tag);
    }
}

TEST(WoffFiles, TransformedWoff2OfTheCorpusIsRefusedByName) {
    // Both files use the glyf transform and must be refused with the glyf message, not decoded
    // wrongly.
    for (const std::string& path : {fixture("fonts/TestWOFF2.woff2"), corpus("great-vibes/GreatVibes-Regular.woff2")}) {
        if (!testfiles::present_or_noted(path)) continue;
        EXPECT_EQ(error_of(woff2_to_sfnt(read_bytes(path))),
                  "table glyf transformée : ce décodeur ne lit que les WOFF2 sans transformation de glyf")
            << path;
    }
    EXPECT_EQ(error_of(woff2_to_sfnt(read_bytes(fixture("sfnt/TestTTF.hmtx-transform.woff2")))),
              "table hmtx transformée : ce décodeur ne lit que les WOFF2 sans transformation de glyf");
}

}  // namespace woff_test
