/*
 * Reads hmtx advances as unsigned 16-bit numbers and puts them under HarfBuzz through a sub-font.
 * The sub-font's horizontal-advance callback first asks the parent font, then swaps the parent's
 * base for the unsigned one and keeps the variation delta. The HmtxAdvances is shared: each
 * sub-font holds a heap shared pointer as its font data and releases it in the destroy callback.
 */
#include "shaping/unsigned_advances.h"

#include <algorithm>

#include "cff/sfnt_reader.h"

namespace core {

std::optional<HmtxAdvances> HmtxAdvances::of(Bytes font) {
    auto tables = read_font_tables(font);
    if (!tables) return std::nullopt;
    auto hhea = tables->find(make_tag("hhea"));
    auto hmtx = tables->find(make_tag("hmtx"));
    auto maxp = tables->find(make_tag("maxp"));
    if (!hhea || hhea->size() < 36 || !hmtx || !maxp || maxp->size() < 6) return std::nullopt;
    // As the shaper reads them: the long metrics that fit, the last one standing for
    // every later glyph of the font.
    const auto long_metrics = static_cast<std::uint32_t>(std::min<std::uint64_t>(be16(*hhea, 34), hmtx->size() / 4));
    // Without a long metric there is no last advance to stand for later glyphs, and advance()
    // could not take m_advances.size() - 1.
    if (long_metrics == 0) return std::nullopt;
    HmtxAdvances table;
    table.m_advances.reserve(long_metrics);
    for (std::uint32_t i = 0; i < long_metrics; ++i) table.m_advances.push_back(be16(*hmtx, i * 4));
    table.m_glyphs = be16(*maxp, 4);
    return table;
}

std::optional<std::uint16_t> HmtxAdvances::advance(std::uint32_t glyph_id) const {
    if (glyph_id >= m_glyphs) return std::nullopt;
    // With 3 long metrics and 20 glyphs, glyph 10 takes entry 2.
    return m_advances[std::min<std::size_t>(glyph_id, m_advances.size() - 1)];
}

namespace {

void unsigned_h_advances(hb_font_t* font, void* data, unsigned count, const hb_codepoint_t* first_glyph,
                         unsigned glyph_stride, hb_position_t* first_advance, unsigned advance_stride,
                         void* /*user_data*/) {
    // The parent's advances come first: HarfBuzz's signed reading of the base, plus any delta.
    // They are then corrected in place.
    hb_font_get_glyph_h_advances(hb_font_get_parent(font), count, first_glyph, glyph_stride, first_advance,
                                 advance_stride);
    const auto& advances = **static_cast<const std::shared_ptr<const HmtxAdvances>*>(data);
    const auto* glyph = reinterpret_cast<const std::uint8_t*>(first_glyph);
    auto* advance = reinterpret_cast<std::uint8_t*>(first_advance);
    // The strides are in bytes, so the walk goes through byte pointers.
    for (unsigned i = 0; i < count; ++i, glyph += glyph_stride, advance += advance_stride) {
        auto& shaped = *reinterpret_cast<hb_position_t*>(advance);
        const auto base = advances.advance(*reinterpret_cast<const hb_codepoint_t*>(glyph));
        if (!base) continue;
        // The shaper's advance is the base plus the delta, cut to 16 bits; the cut
        // difference is the delta, which never comes near 32768 units.
        const auto delta = static_cast<std::int16_t>(static_cast<std::uint16_t>(
            static_cast<std::uint32_t>(shaped) - *base));
        // Example: base 40000 with delta 5 comes back from the parent as -25531. -25531 - 40000
        // wraps to 5 in 16 bits, and 40000 + 5 gives 40005.
        shaped = static_cast<hb_position_t>(*base) + delta;
    }
}

hb_font_funcs_t* unsigned_advance_funcs() {
    // A function-local static, so the callback table is made once, on the first call, and shared
    // by every sub-font.
    static hb_font_funcs_t* const funcs = [] {
        hb_font_funcs_t* f = hb_font_funcs_create();
        hb_font_funcs_set_glyph_h_advances_func(f, unsigned_h_advances, nullptr, nullptr);
        hb_font_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

}  // namespace

HbFont with_unsigned_advances(HbFont font, std::shared_ptr<const HmtxAdvances> advances) {
    // With no font or no advances the font comes back as it is, so callers may pass a null
    // HmtxAdvances.
    if (!font || !advances) return font;
    HbFont sub(hb_font_create_sub_font(font.get()));
    hb_font_set_funcs(sub.get(), unsigned_advance_funcs(), new std::shared_ptr<const HmtxAdvances>(std::move(advances)),
                      [](void* p) { delete static_cast<std::shared_ptr<const HmtxAdvances>*>(p); });
    hb_font_make_immutable(sub.get());
    return sub;
}

}  // namespace core
