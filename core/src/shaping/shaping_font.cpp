/*
 * Turns SFNT bytes into a ShapingFont. It reads the table directory, checks head and maxp, and
 * takes units per em, glyph names, the GSUB and GPOS feature tags and the fvar axes. It then hands
 * the bytes to ShaperFace::create. Every table view points into the caller's buffer, so all
 * reading ends before that buffer moves into the shared pointer that both the face and the font
 * keep.
 */
#include "shaping/shaping_font.h"

#include <algorithm>

#include "cff/cff_charset.h"
#include "cff/sfnt_reader.h"
#include "shaping/glyph_names.h"
#include "shaping/shaper_face.h"

namespace core {

namespace {

// The whole head table; unitsPerEm sits at offset 18.
constexpr std::size_t k_head_size = 54;
// Enough of maxp to reach numGlyphs at offset 4.
constexpr std::size_t k_maxp_size = 6;
constexpr std::size_t k_fvar_header_size = 16;
constexpr std::size_t k_axis_record_size = 20;
// A GSUB or GPOS header, with its FeatureList offset at byte 6.
constexpr std::size_t k_layout_header_size = 10;

/// The tags of a GSUB or GPOS FeatureList, in record order; none when the table is
/// short or its list does not fit.
void append_feature_tags(std::optional<Bytes> table, std::vector<std::string>& tags) {
    if (!table || table->size() < k_layout_header_size) return;
    const std::uint16_t list_at = be16(*table, 6);
    auto count = read16(*table, list_at);
    if (list_at == 0 || !count) return;
    // Each FeatureRecord is a 4-byte tag and a 2-byte offset. The count is widened first so that
    // count × 6 cannot overflow before the bounds check.
    auto records = sub_bytes(*table, list_at + 2u, std::uint64_t{*count} * 6);
    if (!records) return;
    for (std::size_t i = 0; i < *count; ++i) tags.push_back(tag_text(tag_at(*records, i * 6)));
}

/// The axes of fvar, or none when the table is short or its axes array does not fit.
std::vector<RawAxis> read_axes(std::optional<Bytes> fvar) {
    if (!fvar || fvar->size() < k_fvar_header_size) return {};
    // The fvar header holds the axes array offset at byte 4 and the axis count at byte 8. Records
    // are taken 20 bytes apart: a tag, then min, default and max as 16.16 Fixed.
    const std::uint16_t array_at = be16(*fvar, 4);
    const std::uint16_t count = be16(*fvar, 8);
    auto records = sub_bytes(*fvar, array_at, std::uint64_t{count} * k_axis_record_size);
    if (array_at == 0 || !records) return {};
    std::vector<RawAxis> axes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = i * k_axis_record_size;
        axes.push_back({tag_at(*records, at), be32s(*records, at + 4), be32s(*records, at + 8), be32s(*records, at + 12)});
    }
    return axes;
}

// Converts 16.16 Fixed: 0x00010000 gives 1.0, and 400 × 65536 gives 400.0.
float fixed_to_float(std::int32_t v) { return static_cast<float>(v / 65536.0); }

}  // namespace

Result<ShapingFont> load_shaping_font(FontData bytes) {
    auto tables = read_font_tables(bytes);
    if (!tables) return tables.failure();
    auto head = tables->find(make_tag("head"));
    if (!head) return fail("the head table is missing");
    if (head->size() < k_head_size) return fail("An offset was out of bounds");
    auto maxp = tables->find(make_tag("maxp"));
    if (!maxp) return fail("the maxp table is missing");
    if (maxp->size() < k_maxp_size) return fail("An offset was out of bounds");
    const std::uint16_t num_glyphs = be16(*maxp, 4);

    ShapingFont font;
    font.units_per_em = be16(*head, 18);
    if (auto own = font_glyph_names(*tables, num_glyphs)) {
        font.glyph_names = std::move(*own);
    } else {
        font.glyph_names = glyph_names(*tables, num_glyphs);
        font.glyph_names_made_up = true;
    }

    append_feature_tags(tables->find(make_tag("GSUB")), font.features);
    append_feature_tags(tables->find(make_tag("GPOS")), font.features);
    // Sorting and then unique leave each tag once, even when it appears in both GSUB and GPOS or
    // in several records.
    std::sort(font.features.begin(), font.features.end());
    font.features.erase(std::unique(font.features.begin(), font.features.end()), font.features.end());

    std::vector<RawAxis> axes = read_axes(tables->find(make_tag("fvar")));
    for (const RawAxis& a : axes)
        font.axes.push_back({tag_text(a.tag), fixed_to_float(a.min), fixed_to_float(a.default_), fixed_to_float(a.max)});

    // The tables read above point into `bytes`; the face takes the buffer itself.
    auto shared = std::make_shared<const FontData>(std::move(bytes));
    font.face = ShaperFace::create(shared, std::move(axes), num_glyphs);
    if (!font.face) return fail("fonte illisible par le moteur de shaping");
    font.bytes = std::move(shared);
    return font;
}

}  // namespace core
