// Horizontal advances read as the unsigned numbers they are, under the shaper's own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cff/big_endian.h"
#include "shaping/hb_handles.h"

namespace core {

/// The advance widths of `hmtx`, unsigned 16-bit, with the last long metric
/// standing for every later glyph.
///
/// HarfBuzz 6 scales an advance through a signed 16-bit number, so that 40000
/// comes out as -25536, with or without `HVAR`. A font made by
/// `with_unsigned_advances` keeps HarfBuzz's variation delta, which is small, and
/// takes the base advance from here.
class HmtxAdvances {
public:
    /// Nothing when the font has no usable `hhea` and `hmtx`.
    static std::optional<HmtxAdvances> of(Bytes font);

    /// The advance of a glyph at the default location; nothing past `hmtx`'s glyphs.
    std::optional<std::uint16_t> advance(std::uint32_t glyph_id) const;

private:
    std::vector<std::uint16_t> m_advances;
    std::uint32_t m_glyphs = 0;  // the font's glyph count
};

/// A font over `font` (which has the face's own scale, one unit per font unit)
/// whose horizontal advances are `advances`'s plus the shaper's variation delta;
/// everything else is `font`'s. Holds a reference to both.
HbFont with_unsigned_advances(HbFont font, std::shared_ptr<const HmtxAdvances> advances);

}  // namespace core
