/*
 * Tests load_shaping_font on fixture fonts and on hand-edited copies of them. The tests cover
 * whether the input buffer is kept and shared with the shaper face, and which error text each kind
 * of broken font gives. They also cover how collections, glyph names, feature lists, axes and the
 * character map come out of damaged or hand-built tables. Most edits go through edited_test_ttf:
 * it splits TestTTF into tables, lets a lambda change them, and writes them out again with
 * assemble_sfnt.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cff/sfnt_reader.h"
#include "io/file_bytes.h"
#include "core/font_test_support.h"
#include "test_files.h"
#include "shaping/font_queries.h"
#include "shaping/shaper_face.h"
#include "shaping/shaping_font.h"

using namespace core;
using namespace testing_fonts;

namespace {

// Returns the empty string when the font loads, or otherwise its error text, so each case compares
// a single string.
std::string load_error(std::vector<std::uint8_t> bytes) {
    auto r = load_shaping_font(std::move(bytes));
    return r ? "" : r.error();
}

std::vector<std::uint8_t> test_ttf() { return read_bytes(fixture("fonts/TestTTF.ttf")); }

/// TestTTF with its tables changed by `edit` and reassembled.
template <class Edit>
std::vector<std::uint8_t> edited_test_ttf(Edit edit) {
    // The lambda receives the table list by reference; whatever it leaves there is reassembled as
    // a version 0x00010000 sfnt.
    auto tables = tables_of(test_ttf());
    edit(tables);
    return assemble_sfnt(0x00010000, tables);
}

}  // namespace

TEST(ShapingFont, BytesAreKeptAndClonesShareTheFace) {
    const std::string path = fixture("fonts/MutatorSans-VF.ttf");
    const auto bytes = read_bytes(path);
    // A vector handed in and a file's buffer as read are kept as they are, never copied.
    std::vector<std::uint8_t> given = bytes;
    auto file = read_file_byte_vector(path);
    ASSERT_TRUE(file) << file.error();
    // Both addresses are taken before the buffers are moved in, so check can tell whether the
    // loader kept the very same storage.
    const std::uint8_t* const given_at = given.data();
    const std::uint8_t* const file_at = file->data();
    auto check = [&](Result<ShapingFont> font, const std::uint8_t* at, const char* source) {
        SCOPED_TRACE(source);
        ASSERT_TRUE(font) << font.error();
        ASSERT_TRUE(font->bytes);
        EXPECT_TRUE(std::ranges::equal(*font->bytes, bytes));
        // The same data pointer shows that the vector was moved in, not copied.
        EXPECT_EQ(font->bytes->data(), at);
        const ShapingFont clone = *font;
        // A copy of a ShapingFont holds the same face object, not a new one.
        EXPECT_EQ(clone.face, font->face);
        // One buffer: the shaper reads the very bytes the font keeps, and clones share them.
        EXPECT_EQ(&font->face->bytes(), font->bytes.get());
        EXPECT_EQ(clone.bytes, font->bytes);
        // MutatorSans' first axis is wdth, from 0 to 1000 with default 0; this checks that the
        // axes come through both load paths.
        EXPECT_EQ(font->axes[0], (FontAxis{"wdth", 0, 0, 1000}));
    };
    check(load_shaping_font(std::move(given)), given_at, "vector");
    check(load_shaping_font(std::move(*file)), file_at, "file");
}

TEST(ShapingFont, RefusedFontsGiveTheReaderText) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    auto head_cut = edited_test_ttf([](auto& t) { find_table(t, "head")->data.resize(53); });
    auto bad_version = test_ttf();
    put32(bad_version.data(), 0x12345678);
    auto cut_directory = test_ttf();
    // Keeps the 12-byte header and three 16-byte table records, so later records and all table
    // data lie past the end.
    cut_directory.resize(12 + 16 * 3);
    // maxp 1.0 needs 32 bytes; the shaper refuses the short one that the reader accepts.
    auto short_maxp = edited_test_ttf([](auto& t) {
        auto& maxp = find_table(t, "maxp")->data;
        put32(maxp.data(), 0x00010000);
        maxp.resize(6);
    });
    // All but the last case expect the reader's own error texts; the last expects the shaper's
    // text.
    const Case cases[] = {
        {"eleven bytes", std::vector<std::uint8_t>(11, 0), "An offset was out of bounds"},
        {"unknown version", bad_version, "Invalid sfnt version 0x12345678"},
        {"directory cut", cut_directory, "An offset was out of bounds"},
        {"no head", edited_test_ttf([](auto& t) { remove_table(t, "head"); }), "the head table is missing"},
        {"head of 53 bytes", head_cut, "An offset was out of bounds"},
        {"no maxp", edited_test_ttf([](auto& t) { remove_table(t, "maxp"); }), "the maxp table is missing"},
        {"maxp of 5 bytes", edited_test_ttf([](auto& t) { find_table(t, "maxp")->data.resize(5); }),
         "An offset was out of bounds"},
        {"maxp the shaper cannot read", short_maxp, "fonte illisible par le moteur de shaping"},
    };
    for (const Case& c : cases) EXPECT_EQ(load_error(c.bytes), c.error) << c.name;
}

TEST(ShapingFont, CollectionsOpenAtTheirFirstFont) {
    const auto single = test_ttf();
    // A collection header, then the font with its table offsets moved along.
    auto collection = [&](std::uint32_t num_fonts, std::uint32_t first_offset) {
        // Writes a 16-byte collection header (tag, version 1.0, font count, offset of the first
        // font) ahead of a copy of TestTTF.
        std::vector<std::uint8_t> c(16 + single.size(), 0);
        std::copy(single.begin(), single.end(), c.begin() + 16);
        std::copy_n("ttcf", 4, c.begin());
        put32(&c[4], 0x00010000);
        put32(&c[8], num_fonts);
        put32(&c[12], first_offset);
        // The table count sits at byte 4 of the font, and the offset field sits at byte 8 of each
        // 16-byte record after the 12-byte header. Every offset grows by 16 because the font now
        // starts 16 bytes later; a table at 300 moves to 316.
        for (std::size_t i = 0; i < be16(single, 4); ++i) {
            std::uint8_t* offset = &c[16 + 12 + 16 * i + 8];
            put32(offset, be32(Bytes(offset, 4), 0) + 16);
        }
        return c;
    };
    const auto ttc = collection(1, 16);
    auto font = load_shaping_font(ttc);
    ASSERT_TRUE(font) << font.error();
    // The font keeps the whole collection's bytes, header included, not just the first font.
    EXPECT_TRUE(std::ranges::equal(*font->bytes, ttc));
    EXPECT_EQ(font->glyph_names[5], "ellipsis");

    // With a font count of zero there is no font at index 0.
    EXPECT_EQ(load_error(collection(0, 16)), "Invalid index 0 for font collection");
    auto list_cut = collection(2, 16);
    list_cut.resize(16);
    // A count of 2 needs 8 bytes of offsets from byte 12, but only 4 remain after the cut, so
    // index 0 is refused as well.
    EXPECT_EQ(load_error(list_cut), "Invalid index 0 for font collection");
    // An offset 11 bytes before the end leaves less room than the 12-byte sfnt header.
    EXPECT_EQ(load_error(collection(1, static_cast<std::uint32_t>(ttc.size() - 11))), "An offset was out of bounds");
}

TEST(ShapingFont, GlyphNameSources) {
    // post 2.0 over TestTTF's six glyphs: a long name, a name that is not UTF-8, an
    // empty one, a missing string, a valid accented one, and a count short of maxp.
    auto post_v2 = [](std::uint16_t count) {
        // Builds post 2.0: a 32-byte header with version 2.0, then the glyph count. Five name
        // indices follow, where 0 is a standard name and 258 and up are custom strings. Four
        // length-prefixed strings come last.
        std::vector<std::uint8_t> post(32, 0);
        put32(post.data(), 0x00020000);
        post.push_back(0), post.push_back(static_cast<std::uint8_t>(count));
        // Indices 258, 259 and 260 name the first three custom strings; 265 points past the four
        // that exist.
        for (int index : {0, 258, 259, 260, 265}) post.push_back(static_cast<std::uint8_t>(index >> 8)), post.push_back(static_cast<std::uint8_t>(index));
        for (std::string s : {std::string(70, 'x'), std::string("\xC3\x28"), std::string(), std::string("\xC3\xA9t\xC3\xA9")}) {
            post.push_back(static_cast<std::uint8_t>(s.size()));
            post.insert(post.end(), s.begin(), s.end());
        }
        return post;
    };
    auto names_of = [](std::vector<std::uint8_t> bytes) {
        auto font = load_shaping_font(std::move(bytes));
        return font ? font->glyph_names : std::vector<std::string>{font.error()};
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names_of(edited_test_ttf([&](auto& t) { find_table(t, "post")->data = post_v2(5); })),
              (Names{".notdef", std::string(63, 'x'), "gid2", "gid3", "gid4", ""}));
    auto valid_last = post_v2(5);
    // The indices start at byte 34, two bytes each. This writes the low byte of the fifth index,
    // turning 265 into 261, the fourth custom string.
    valid_last[34 + 2 * 4 + 1] = 261 - 256;  // the fifth index now names "été"
    EXPECT_EQ(names_of(edited_test_ttf([&](auto& t) { find_table(t, "post")->data = valid_last; }))[4], "\xC3\xA9t\xC3\xA9");

    auto post_v3 = [](auto& t) {
        auto& post = find_table(t, "post")->data;
        post.resize(32);
        put32(post.data(), 0x00030000);
    };
    // post 3.0 carries no names, so every glyph gets a gidN name.
    EXPECT_EQ(names_of(edited_test_ttf(post_v3)), (Names{"gid0", "gid1", "gid2", "gid3", "gid4", "gid5"}));
    auto post_v1 = [](auto& t) {
        auto& post = find_table(t, "post")->data;
        post.resize(32);
        put32(post.data(), 0x00010000);
    };
    // post 1.0 gives the standard names in their standard order.
    EXPECT_EQ(names_of(edited_test_ttf(post_v1)), (Names{".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl"}));
    // A post 2.0 with a zero glyph count does not apply either.
    EXPECT_EQ(names_of(edited_test_ttf([&](auto& t) { find_table(t, "post")->data = post_v2(0); }))[1], "gid1");

    // Only names that no table gives are flagged as made up, "gid2" read from post included.
    auto made_up = [](std::vector<std::uint8_t> bytes) {
        auto font = load_shaping_font(std::move(bytes));
        EXPECT_TRUE(font) << font.error();
        return font && font->glyph_names_made_up;
    };
    // glyph_names_made_up stays false when post or a CFF charset supplies names, even if some were
    // filled in. It becomes true when no table gives names at all.
    EXPECT_FALSE(made_up(edited_test_ttf([&](auto& t) { find_table(t, "post")->data = post_v2(5); })));
    EXPECT_FALSE(made_up(edited_test_ttf(post_v1)));
    EXPECT_TRUE(made_up(edited_test_ttf(post_v3)));
    EXPECT_TRUE(made_up(edited_test_ttf([&](auto& t) { find_table(t, "post")->data = post_v2(0); })));
    EXPECT_FALSE(made_up(read_bytes(fixture("fonts/TestOTF.otf")))) << "named by its CFF charset";
}

TEST(ShapingFont, FeatureAndAxisTablesThatCannotBeRead) {
    const auto base = read_bytes(fixture("fonts/MutatorSans-VF.ttf"));
    // Each edit must still load; a failed load is reported and turned into an empty font, so the
    // checks below still run.
    auto edited = [&](auto edit) {
        auto tables = tables_of(base);
        edit(tables);
        auto font = load_shaping_font(assemble_sfnt(0x00010000, tables));
        EXPECT_TRUE(font) << font.error();
        return font ? std::move(font).value() : ShapingFont{};
    };
    // An fvar cut to 15 bytes, short of its 16-byte header, drops the axes but still lets the font
    // load.
    EXPECT_TRUE(edited([](auto& t) { find_table(t, "fvar")->data.resize(15); }).axes.empty());
    EXPECT_TRUE(edited([](auto& t) {
        auto& fvar = find_table(t, "fvar")->data;
        // be16 at byte 4 is the offset of the axis array; this keeps the first 20-byte record and
        // all but one byte of the second.
        fvar.resize(be16(fvar, 4) + 20 * 2 - 1);  // the second axis record is cut
    }).axes.empty());
    // An axis array offset of zero also leaves the font with no axes.
    EXPECT_TRUE(edited([](auto& t) { put16(find_table(t, "fvar")->data.data() + 4, 0); }).axes.empty());

    const ShapingFont gsub_cut = edited([](auto& t) { find_table(t, "GSUB")->data.resize(9); });
    // A GSUB cut to 9 bytes contributes no features, leaving only GPOS's kern.
    EXPECT_EQ(gsub_cut.features, (std::vector<std::string>{"kern"}));
    // The FeatureList offset at byte 6 set to 0xFFF0 points past the GPOS table, so only GSUB's
    // rvrn remains.
    const ShapingFont list_astray = edited([](auto& t) { put16(find_table(t, "GPOS")->data.data() + 6, 0xFFF0); });
    EXPECT_EQ(list_astray.features, (std::vector<std::string>{"rvrn"}));
    const ShapingFont odd_tags = edited([](auto& t) {
        auto& gsub = find_table(t, "GSUB")->data;
        // The feature list starts at that offset; after its 2-byte count, the first record's tag
        // follows, and its third and fourth bytes are rewritten.
        const std::size_t record = be16(gsub, 6) + 2u;
        gsub[record + 2] = 0x07;  // "rv\x07n"
        gsub[record + 3] = ' ';
    });
    // A byte outside printable text is shown as {0x07}, and the trailing space stays in the tag.
    EXPECT_EQ(odd_tags.features, (std::vector<std::string>{"kern", "rv{0x07} "}));
}

TEST(ShapingFont, CharacterMapPassesOverCodePointsThatMapToNoGlyph) {
    // One format 4 subtable: U+0041..U+0044 through the glyph array [2, 1, 3, 4] with a
    // delta of -1, so that U+0042 is listed yet maps to glyph 0; then U+0061 by delta.
    std::vector<std::uint8_t> cmap(12 + 16 + 4 * 6 + 4 * 2, 0);
    put16(cmap.data() + 2, 1);
    put16(cmap.data() + 4, 3), put16(cmap.data() + 6, 1), put32(cmap.data() + 8, 12);
    std::uint8_t* sub = cmap.data() + 12;
    const std::uint16_t segments = 3;
    // Sets format 4, the subtable length and segCountX2 6. For three segments, searchRange is 4,
    // entrySelector 1 and rangeShift 6 - 4 = 2.
    put16(sub, 4), put16(sub + 2, static_cast<std::uint16_t>(cmap.size() - 12)), put16(sub + 6, 2 * segments);
    put16(sub + 8, 4), put16(sub + 10, 1), put16(sub + 12, 2);
    const std::uint16_t ends[] = {0x44, 0x61, 0xFFFF}, starts[] = {0x41, 0x61, 0xFFFF};
    // The first segment's range offset of 6 reaches from its own slot to the glyph array, three
    // slots on. There the delta 0xFFFF acts as -1: A gives 2-1=1, B gives 1-1=0, C gives 2 and D
    // gives 3. In the second segment, 0x61 + (5 - 0x61) = 5. The closing 0xFFFF segment's delta of
    // 1 wraps it to glyph 0.
    const std::uint16_t deltas[] = {0xFFFF, static_cast<std::uint16_t>(5 - 0x61), 1}, offsets[] = {2 * segments, 0, 0};
    const std::uint16_t glyph_array[] = {2, 1, 3, 4};
    for (std::uint16_t i = 0; i < segments; ++i) {
        put16(sub + 14 + 2 * i, ends[i]);
        put16(sub + 16 + 2 * segments + 2 * i, starts[i]);
        put16(sub + 16 + 4 * segments + 2 * i, deltas[i]);
        put16(sub + 16 + 6 * segments + 2 * i, offsets[i]);
    }
    for (std::size_t k = 0; k < 4; ++k) put16(sub + 16 + 8 * segments + 2 * k, glyph_array[k]);

    auto font = load_shaping_font(edited_test_ttf([&](auto& t) { find_table(t, "cmap")->data = cmap; }));
    ASSERT_TRUE(font) << font.error();
    using Map = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // Pairs are code point and glyph. U+0042 and the closing 0xFFFF are absent because both map to
    // glyph 0.
    EXPECT_EQ(character_map(*font), (Map{{0x41, 1}, {0x43, 2}, {0x44, 3}, {0x61, 5}}));
}
