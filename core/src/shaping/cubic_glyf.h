// Cubic curves in glyf outlines (off-curve points flagged 0x80), which the shaper of
// this stack reads as quadratic: what it takes to draw them as the cubics they are.
//
// The shaper still does the variation work. A second copy of the font has every
// point flagged on-curve, so that drawing a glyph from it yields each point's
// position at the location as a plain line end; the kinds of the points, read here
// from the original glyf, then turn those positions back into curves.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cff/sfnt_reader.h"
#include "geometry/path.h"

namespace core {

enum class PointKind : std::uint8_t { On, Quad, Cubic };

/// A font's glyf and loca tables, checked against head and maxp.
struct GlyfView {
    Bytes glyf;
    Bytes loca;
    bool long_offsets = false;
    std::uint32_t num_glyphs = 0;

    /// Nothing when the font has no usable glyf, loca, head or maxp.
    static std::optional<GlyfView> of(const FontTables& tables);
    /// The glyph's bytes (empty for an empty glyph), or nothing when loca points astray.
    std::optional<Bytes> glyph(std::uint32_t gid) const;
};

/// Whether some simple glyph has an off-curve point flagged cubic.
bool has_cubic_points(const GlyfView& glyf);

/// A copy of the font in which every point of every simple glyph is flagged
/// on-curve; the coordinates and everything else are unchanged.
std::vector<std::uint8_t> with_points_on_curve(Bytes font, const GlyfView& glyf);

/// The kinds of a glyph's points, contour by contour, components expanded in
/// drawing order; nothing when the glyph cannot be read.
std::optional<std::vector<std::vector<PointKind>>> glyf_point_kinds(const GlyfView& glyf, std::uint32_t gid);

/// The outline through contours of points of the given kinds: a pair of cubic
/// off-curve points makes one cubic curve, a lone off-curve point a quadratic one,
/// and two off-curve points in a row that do not pair imply an on-curve point
/// halfway between them. Each contour starts at its first on-curve point (or, with
/// none, halfway between its last and first points) and is closed.
Path glyf_outline(const std::vector<std::vector<Point>>& points, const std::vector<std::vector<PointKind>>& kinds);

}  // namespace core
