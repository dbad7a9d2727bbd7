/*
 * Wraps one font's bytes in an immutable HarfBuzz face and hands out fonts at design locations.
 * ShaperFace::create builds the face and checks that HarfBuzz finds tables and the expected glyph
 * count before it constructs anything. The constructor then gives FontsByLocation the font's hmtx
 * advances, so each shaping font reports unsigned base advances. font_at turns axis settings into
 * design coordinates for FontsByLocation::shaping_at. The cubic outlines are searched for on the
 * first call to cubic() and kept in mutable members behind a once flag.
 */
#include "shaping/shaper_face.h"

#include <algorithm>

namespace core {

namespace {

/// A face over bytes that the blob keeps alive by holding one more reference.
HbFace face_over(std::shared_ptr<const FontData> bytes) {
    // The shaper refuses data of 2 GiB or more anyway; sizes are 32-bit on its side.
    if (bytes->size() >= (std::size_t{1} << 31)) return HbFace();
    // The heap copy of the shared pointer is the blob's user data, and the destroy callback
    // deletes it when HarfBuzz drops the blob. This keeps the bytes alive as long as any face or
    // font made over them.
    auto* keeper = new std::shared_ptr<const FontData>(std::move(bytes));
    HbBlob blob(hb_blob_create_or_fail(reinterpret_cast<const char*>((*keeper)->data()),
                                       static_cast<unsigned>((*keeper)->size()), HB_MEMORY_MODE_READONLY, keeper,
                                       [](void* p) { delete static_cast<std::shared_ptr<const FontData>*>(p); }));
    if (!blob) return HbFace();
    HbFace face(hb_face_create(blob.get(), 0));
    hb_face_make_immutable(face.get());
    return face;
}

std::shared_ptr<const HmtxAdvances> advances_of(const FontData& bytes) {
    auto advances = HmtxAdvances::of(bytes);
    return advances ? std::make_shared<const HmtxAdvances>(std::move(*advances)) : nullptr;
}

bool at_default(hb_font_t* font) {
    unsigned count = 0;
    // Normalised coordinates are 0 at each axis's default, so a design location equal to every
    // default gives all zeros.
    const int* coords = hb_font_get_var_coords_normalized(font, &count);
    return std::all_of(coords, coords + count, [](int c) { return c == 0; });
}

}  // namespace

// Members initialise in declaration order. m_face is set before m_default is created from it, and
// m_advances is set before the body wraps the default for shaping.
FontsByLocation::FontsByLocation(HbFace face, std::shared_ptr<const HmtxAdvances> advances)
    : m_face(std::move(face)), m_default(hb_font_create(m_face.get())), m_advances(std::move(advances)) {
    hb_font_make_immutable(m_default.get());
    m_default_shaping = with_unsigned_advances(m_default, m_advances);
}

HbFont FontsByLocation::at(const std::vector<float>& design) const {
    if (design.empty()) return m_default;
    HbFont font(hb_font_create(m_face.get()));
    hb_font_set_var_coords_design(font.get(), design.data(), static_cast<unsigned>(design.size()));
    // A location that normalises to the origin is the default instance itself.
    return at_default(font.get()) ? m_default : font;
}

HbFont FontsByLocation::shaping_at(const std::vector<float>& design) const {
    HbFont font = at(design);
    // Pointer equality shows when at() returned the shared default, whose shaping font already
    // exists. Any other location gets a fresh wrapper for this call.
    return font.get() == m_default.get() ? m_default_shaping : with_unsigned_advances(std::move(font), m_advances);
}

std::shared_ptr<const ShaperFace> ShaperFace::create(std::shared_ptr<const FontData> bytes,
                                                     std::vector<RawAxis> axes, std::uint32_t num_glyphs) {
    if (!bytes) return nullptr;
    HbFace face = face_over(bytes);
    // A table count of zero means HarfBuzz found no font in the data. A count other than
    // num_glyphs would make HarfBuzz's glyph ids disagree with the caller's.
    if (!face || hb_face_get_table_tags(face.get(), 0, nullptr, nullptr) == 0 ||
        hb_face_get_glyph_count(face.get()) != num_glyphs)
        return nullptr;
    return std::shared_ptr<const ShaperFace>(new ShaperFace(std::move(bytes), std::move(face), std::move(axes)));
}

const ShaperFace::CubicOutlines* ShaperFace::cubic() const {
    // call_once runs the search at most once, even when several threads ask together. An early
    // return leaves m_cubic null, so a font without cubic points, or one whose rewritten data
    // HarfBuzz rejects, answers null from then on.
    std::call_once(m_cubic_searched, [this] {
        auto tables = read_font_tables(*m_bytes);
        if (!tables) return;
        auto glyf = GlyfView::of(*tables);
        if (!glyf || !has_cubic_points(*glyf)) return;
        auto points_bytes = std::make_shared<const FontData>(with_points_on_curve(*m_bytes, *glyf));
        if (HbFace points_face = face_over(points_bytes))
            m_cubic.reset(new CubicOutlines{*glyf, FontsByLocation(std::move(points_face))});
    });
    return m_cubic.get();
}

ShaperFace::ShaperFace(std::shared_ptr<const FontData> bytes, HbFace face, std::vector<RawAxis> axes)
    : m_bytes(std::move(bytes)), m_axes(std::move(axes)), m_fonts(std::move(face), advances_of(*m_bytes)) {}

HbFont ShaperFace::font_at(const std::vector<AxisSetting>& location) const {
    return m_fonts.shaping_at(design_coordinates(m_axes, location));
}

}  // namespace core
