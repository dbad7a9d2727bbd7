/*
 * Checks the values a new font, glyph and brush start with. Also checks how find_glyph_index
 * behaves when the name index is current, empty or out of date.
 */
#include <gtest/gtest.h>

#include "model/brush.h"
#include "model/font.h"

using namespace core;

TEST(FontDocument, DefaultDocumentHasOneDefaultMaster) {
    Font f = default_font();
    EXPECT_EQ(f.format, "vellumar/1");
    ASSERT_EQ(f.masters.size(), 1u);
    EXPECT_EQ(f.masters[0].id, "m01");
    EXPECT_EQ(f.masters[0].name, "Regular");
    EXPECT_EQ(f.info.family, "Sans titre");
    EXPECT_EQ(f.info.vendor_id, "NONE");
    EXPECT_TRUE(f.glyph_index.empty());
}

TEST(FontDocument, FindGlyphIndexFreshAndStale) {
    Font f = default_font();
    // Both glyphs are named a, and the rebuilt index maps the name to the later one, at 1.
    f.glyphs = {new_glyph("a", std::nullopt), new_glyph("a", 0x61)};
    rebuild_glyph_index(f);
    EXPECT_EQ(find_glyph_index(f, "a"), 1u);
    f.glyph_index.clear();
    // With the index empty the lookup still finds the name, returning the first match, 0.
    EXPECT_EQ(find_glyph_index(f, "a"), 0u);
    EXPECT_EQ(find_glyph_index(f, "b"), std::nullopt);
    rebuild_glyph_index(f);
    // The stored entry, 1, now points past the end and is not returned; the lookup finds a at 0
    // instead.
    f.glyphs.erase(f.glyphs.begin());  // index now points past the end
    EXPECT_EQ(find_glyph_index(f, "a"), 0u);
}

TEST(FontDocument, NewGlyphIsExported) {
    Glyph g = new_glyph("x", std::nullopt);
    EXPECT_TRUE(g.exported);
    EXPECT_TRUE(g.unicodes.empty());
    EXPECT_EQ(new_glyph("x", 0x78).unicodes, std::vector<std::uint32_t>{0x78});
}

TEST(Brush, DefaultIsPinceau) {
    Brush b = default_brush();
    EXPECT_EQ(b.name, "Pinceau");
    EXPECT_EQ(b.max, 130);
    // There are six presets; the fifth, at index 4, has a broad nib.
    EXPECT_EQ(brush_presets().size(), 6u);
    EXPECT_EQ(brush_presets()[4].nib, Nib::Broad);
}
