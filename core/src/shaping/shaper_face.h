// The shaper's face data behind a ShapingFont: one HarfBuzz face and its fonts, shared and read-only.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/path.h"
#include "shaping/cubic_glyf.h"
#include "shaping/font_data.h"
#include "shaping/hb_handles.h"
#include "shaping/location.h"
#include "shaping/unsigned_advances.h"

namespace core {

/// The fonts of one face by design location. The default-location font is made
/// once, immutable and shared by every caller; a font at another location is made
/// for the one call that asks for it. Making one costs about as much as looking it
/// up in a locked cache of recent locations, and unlike the cache it leaves
/// threads that draw at once nothing to wait for.
class FontsByLocation {
public:
    /// With `advances`, the fonts for shaping take their advances from it.
    explicit FontsByLocation(HbFace face, std::shared_ptr<const HmtxAdvances> advances = nullptr);

    /// The font at these design coordinates (one per axis; empty for the default),
    /// for outlines.
    HbFont at(const std::vector<float>& design) const;
    /// The same, with its advances unsigned: for shaping and metrics.
    HbFont shaping_at(const std::vector<float>& design) const;

private:
    HbFace m_face;
    HbFont m_default;
    std::shared_ptr<const HmtxAdvances> m_advances;
    HbFont m_default_shaping;
};

/// Everything the shaper reads of one compiled font, built once by
/// `load_shaping_font` and shared by every clone of the ShapingFont.
class ShaperFace {
public:
    /// Nothing when the shaper cannot read the font (or reads a glyph count other
    /// than `num_glyphs`).
    /// The face reads `font` in place and keeps it alive.
    static std::shared_ptr<const ShaperFace> create(std::shared_ptr<const FontData> font,
                                                    std::vector<RawAxis> axes, std::uint32_t num_glyphs);

    /// The font data the face reads.
    const FontData& bytes() const { return *m_bytes; }

    /// The font at a location, for shaping.
    HbFont font_at(const std::vector<AxisSetting>& location) const;

    /// A glyph's outline at a location, in font units; empty when it has none.
    Path outline(std::uint32_t glyph_id, const std::vector<AxisSetting>& location) const;

private:
    /// For fonts with cubic glyf points: the same font with every point on-curve,
    /// and the original glyf to read the points' kinds from.
    struct CubicOutlines {
        GlyfView glyf;
        FontsByLocation points;
    };

    ShaperFace(std::shared_ptr<const FontData> bytes, HbFace face, std::vector<RawAxis> axes);

    /// The cubic outlines, looked for on the first call (opening a font for review
    /// draws nothing yet, and the search reads every glyph); null when no simple
    /// glyph has a cubic point.
    const CubicOutlines* cubic() const;

    std::shared_ptr<const FontData> m_bytes;
    std::vector<RawAxis> m_axes;
    FontsByLocation m_fonts;
    mutable std::once_flag m_cubic_searched;
    mutable std::unique_ptr<const CubicOutlines> m_cubic;  // only for fonts with cubic glyf points
};

}  // namespace core
