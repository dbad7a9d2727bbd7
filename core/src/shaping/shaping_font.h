// Compiled fonts (TrueType, OpenType, decoded WOFF/WOFF2) made ready for shaping and outlines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "result.h"
#include "shaping/font_data.h"

namespace core {

class ShaperFace;  // the shaper's face data; its definition stays inside core/src/shaping

/// A variation axis as `fvar` gives it (no clamping around the default).
struct FontAxis {
    std::string tag;  ///< printable bytes as they are, others as {0xNN}
    float min = 0;
    float default_ = 0;
    float max = 0;

    bool operator==(const FontAxis&) const = default;
};

/// A compiled font ready for shaping and outlines; never changed once built, and
/// safe to read from several threads (share it as std::shared_ptr<const ShapingFont>).
/// Copies share the face data and the font bytes (one buffer, which the face reads
/// too) and copy the rest.
struct ShapingFont {
    std::shared_ptr<const ShaperFace> face;
    /// The font data as handed in (a collection whole); null in a font never loaded.
    std::shared_ptr<const FontData> bytes;
    std::vector<std::string> glyph_names;  ///< by glyph id, maxp's glyph count of them; "" where uncovered
    /// Neither post nor a CFF charset names the glyphs: every name above is made up ("gid7").
    bool glyph_names_made_up = false;
    std::vector<std::string> features;     ///< GSUB and GPOS feature tags, sorted, each once
    std::vector<FontAxis> axes;
    double units_per_em = 0;
};

/// Builds the ShapingFont of SFNT data (a collection opens at its first font).
/// Fails with the table reader's texts ("An offset was out of bounds", "Invalid sfnt
/// version 0x…", "Invalid index 0 for font collection", "the head table is missing",
/// "the maxp table is missing") or "fonte illisible par le moteur de shaping".
Result<ShapingFont> load_shaping_font(FontData bytes);

}  // namespace core
