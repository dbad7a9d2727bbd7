/*
 * Reads TrueType glyf data through loca to learn each point's kind from its flag byte, and
 * rebuilds outlines from point positions plus those kinds. GlyfView::of checks the tables and
 * glyph slices out one glyph; simple_layout finds where a simple glyph's flags start, and
 * walk_flags steps through them. has_cubic_points looks for a cubic-flagged off-curve point,
 * with_points_on_curve sets the on-curve bit in a copy of the font, glyf_point_kinds expands
 * composites recursively, and glyf_outline turns points and kinds into lines, quadratics and
 * cubics.
 */
#include "shaping/cubic_glyf.h"

#include <algorithm>

namespace core {

namespace {

constexpr std::uint8_t k_on_curve = 0x01;
constexpr std::uint8_t k_repeat = 0x08;
constexpr std::uint8_t k_cubic = 0x80;
// The TrueType glyph header: a contour count and a four-value bounding box, ten bytes in all.
constexpr std::size_t k_glyph_header_size = 10;
// The shaper gives up on deeper composites; going further here would only find
// glyphs that it does not draw.
constexpr int k_max_component_depth = 6;

/// Where a simple glyph's flags are, and how many points and contours it has.
struct SimpleLayout {
    std::vector<std::size_t> contour_ends;  // index of each contour's last point, increasing
    std::uint32_t num_points = 0;
    std::size_t flags_at = 0;
};

std::optional<SimpleLayout> simple_layout(Bytes glyph) {
    // Each caller checks is_simple first, because a negative count would turn into a huge size
    // here.
    const auto num_contours = static_cast<std::size_t>(be16s(glyph, 0));
    const std::size_t ends_at = k_glyph_header_size;
    auto instruction_length = read16(glyph, ends_at + 2 * num_contours);
    // The instruction length follows the end indices; if it cannot be read, there is no layout.
    if (num_contours == 0 || !instruction_length) return std::nullopt;
    SimpleLayout layout;
    // The point count comes from the last end index alone: with ends 3 and 7 there are 8 points.
    layout.num_points = be16(glyph, ends_at + 2 * (num_contours - 1)) + 1u;
    // Contours end where an end index marks a point, as the shaper reads them.
    std::vector<bool> is_end(layout.num_points, false);
    for (std::size_t i = 0; i < num_contours; ++i) {
        const std::uint16_t end = be16(glyph, ends_at + 2 * i);
        // Marking points means that ends given out of order or twice come out sorted and merged,
        // while an end past the count marks nothing; the last end always marks the last point.
        if (end < layout.num_points) is_end[end] = true;
    }
    for (std::size_t p = 0; p < layout.num_points; ++p)
        if (is_end[p]) layout.contour_ends.push_back(p);
    // Flags start after the end indices, the two-byte length and the instructions.
    layout.flags_at = ends_at + 2 * num_contours + 2 + *instruction_length;
    return layout;
}

/// Calls `visit(flag_byte_position, point_count)` for each flag byte of a simple
/// glyph; false when the flags run past the glyph.
template <class Visit>
bool walk_flags(Bytes glyph, const SimpleLayout& layout, Visit visit) {
    std::size_t at = layout.flags_at;
    for (std::uint32_t p = 0; p < layout.num_points;) {
        if (at >= glyph.size()) return false;
        const std::size_t flag_at = at++;
        std::uint32_t count = 1;
        // With the repeat bit set, the next byte adds that many copies, so a flag followed by 3
        // covers four points.
        if (glyph[flag_at] & k_repeat) {
            if (at >= glyph.size()) return false;
            count += glyph[at++];
        }
        // A repeat that runs past the point count is cut to the points that remain.
        count = std::min(count, layout.num_points - p);
        visit(flag_at, count);
        p += count;
    }
    return true;
}

// A positive contour count is simple; a count of zero or less is not.
bool is_simple(Bytes glyph) { return glyph.size() >= k_glyph_header_size && be16s(glyph, 0) > 0; }

bool append_kinds(const GlyfView& glyf, std::uint32_t gid, int depth, std::vector<std::vector<PointKind>>& out) {
    if (depth > k_max_component_depth) return false;
    if (gid >= glyf.num_glyphs) return true;  // drawn as an empty glyph
    auto glyph = glyf.glyph(gid);
    if (!glyph || glyph->size() < k_glyph_header_size) return true;  // astray offsets draw nothing
    // Zero contours adds no contours.
    if (be16s(*glyph, 0) == 0) return true;
    if (is_simple(*glyph)) {
        auto layout = simple_layout(*glyph);
        if (!layout) return false;
        std::vector<PointKind> kinds;
        kinds.reserve(layout->num_points);
        const bool read = walk_flags(*glyph, *layout, [&](std::size_t at, std::uint32_t count) {
            const std::uint8_t f = (*glyph)[at];
            const PointKind kind = f & k_on_curve ? PointKind::On : f & k_cubic ? PointKind::Cubic : PointKind::Quad;
            kinds.insert(kinds.end(), count, kind);
        });
        if (!read) return false;
        std::size_t first = 0;
        for (std::size_t end : layout->contour_ends) {
            // Each contour takes the kinds from just after the previous end through its own end.
            out.emplace_back(kinds.begin() + static_cast<std::ptrdiff_t>(first),
                             kinds.begin() + static_cast<std::ptrdiff_t>(end + 1));
            first = end + 1;
        }
        return true;
    }
    std::size_t at = k_glyph_header_size;
    for (;;) {
        auto flags = read16(*glyph, at);
        auto component = read16(*glyph, at + 2);
        if (!flags || !component) return false;
        // Skip the flags, the glyph index and the arguments, which are two words when 0x0001
        // (ARG_1_AND_2_ARE_WORDS) is set and two bytes otherwise.
        at += 4 + (*flags & 0x0001 ? 4 : 2);
        // Then skip the transform: one F2Dot14 scale for 0x0008, separate x and y scales for
        // 0x0040, or a 2x2 matrix for 0x0080.
        at += *flags & 0x0008 ? 2 : *flags & 0x0040 ? 4 : *flags & 0x0080 ? 8 : 0;
        // Components append their contours in order, and a failure at any depth fails the whole
        // glyph.
        if (!append_kinds(glyf, *component, depth + 1, out)) return false;
        // When MORE_COMPONENTS (0x0020) is clear, the list is done.
        if (!(*flags & 0x0020)) return true;
    }
}

Point midpoint(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

}  // namespace

std::optional<GlyfView> GlyfView::of(const FontTables& tables) {
    auto glyf = tables.find(make_tag("glyf"));
    auto loca = tables.find(make_tag("loca"));
    auto head = tables.find(make_tag("head"));
    auto maxp = tables.find(make_tag("maxp"));
    if (!glyf || !loca || !head || head->size() < 54 || !maxp || maxp->size() < 6) return std::nullopt;
    // head offset 50 is indexToLocFormat, where non-zero selects 32-bit loca offsets, and maxp
    // offset 4 is numGlyphs.
    GlyfView view{*glyf, *loca, be16s(*head, 50) != 0, be16(*maxp, 4)};
    return view;
}

std::optional<Bytes> GlyfView::glyph(std::uint32_t gid) const {
    const std::size_t width = long_offsets ? 4 : 2;
    // Entries gid and gid + 1 must both fit; with short offsets and gid 3 that takes 10 bytes of
    // loca.
    if ((std::uint64_t{gid} + 2) * width > loca.size()) return std::nullopt;
    // Short offsets are stored halved, hence the doubling.
    const std::uint64_t start = long_offsets ? be32(loca, gid * 4) : std::uint64_t{be16(loca, gid * 2)} * 2;
    const std::uint64_t end = long_offsets ? be32(loca, gid * 4 + 4) : std::uint64_t{be16(loca, gid * 2 + 2)} * 2;
    if (end < start) return std::nullopt;
    return sub_bytes(glyf, start, end - start);
}

bool has_cubic_points(const GlyfView& glyf) {
    for (std::uint32_t gid = 0; gid < glyf.num_glyphs; ++gid) {
        auto glyph = glyf.glyph(gid);
        if (!glyph || !is_simple(*glyph)) continue;
        auto layout = simple_layout(*glyph);
        if (!layout) continue;
        bool cubic = false;
        walk_flags(*glyph, *layout, [&](std::size_t at, std::uint32_t) {
            const std::uint8_t f = (*glyph)[at];
            // Only off-curve points count; the cubic bit on an on-curve flag is ignored.
            cubic = cubic || ((f & k_cubic) && !(f & k_on_curve));
        });
        if (cubic) return true;
    }
    return false;
}

std::vector<std::uint8_t> with_points_on_curve(Bytes font, const GlyfView& glyf) {
    std::vector<std::uint8_t> copy(font.begin(), font.end());
    for (std::uint32_t gid = 0; gid < glyf.num_glyphs; ++gid) {
        auto glyph = glyf.glyph(gid);
        if (!glyph || !is_simple(*glyph)) continue;
        auto layout = simple_layout(*glyph);
        if (!layout) continue;
        // The glyph's bytes lie inside `font`, so their position carries over to the copy.
        const std::size_t base = static_cast<std::size_t>(glyph->data() - font.data());
        // A repeated flag is a single byte, so setting it makes its whole run on-curve at once;
        // only flag bytes change.
        walk_flags(*glyph, *layout, [&](std::size_t at, std::uint32_t) { copy[base + at] |= k_on_curve; });
    }
    return copy;
}

std::optional<std::vector<std::vector<PointKind>>> glyf_point_kinds(const GlyfView& glyf, std::uint32_t gid) {
    std::vector<std::vector<PointKind>> kinds;
    if (!append_kinds(glyf, gid, 0, kinds)) return std::nullopt;
    return kinds;
}

Path glyf_outline(const std::vector<std::vector<Point>>& points, const std::vector<std::vector<PointKind>>& kinds) {
    Path path;
    for (std::size_t c = 0; c < points.size() && c < kinds.size(); ++c) {
        const auto& pts = points[c];
        const auto& kind = kinds[c];
        const std::size_t n = std::min(pts.size(), kind.size());
        if (n == 0) continue;
        // The index of the first on-curve point, or n when there is none.
        const auto first_on = static_cast<std::size_t>(std::find(kind.begin(), kind.begin() + static_cast<std::ptrdiff_t>(n), PointKind::On) - kind.begin());
        const bool has_on = first_on < n;
        const Point start = has_on ? pts[first_on] : midpoint(pts[n - 1], pts[0]);
        const std::size_t from = has_on ? first_on + 1 : 0;

        struct Pending {
            Point p;
            PointKind kind;
        };
        std::vector<Pending> pending;  // at most two off-curve points
        auto flush_to = [&](Point q) {
            if (pending.empty()) path.line_to(q);
            else if (pending.size() == 1) path.quad_to(pending[0].p, q);
            else path.curve_to(pending[0].p, pending[1].p, q);
            pending.clear();
        };
        path.move_to(start);
        // With an on-curve start, the n - 1 points after it are visited and the start closes the
        // loop; with none, all n points are visited from index 0.
        for (std::size_t k = 0; k < n - (has_on ? 1 : 0); ++k) {
            const std::size_t i = (from + k) % n;
            if (kind[i] == PointKind::On) {
                flush_to(pts[i]);
                continue;
            }
            // Two cubic off-curve points in a row are the controls of one cubic. For On, Quad,
            // Quad, On the second Quad ends the first curve at the midpoint of the two; for three
            // Cubics in a row, the pair ends at the midpoint of the second and third.
            const bool pairs = kind[i] == PointKind::Cubic && pending.size() == 1 && pending[0].kind == PointKind::Cubic;
            if (!pending.empty() && !pairs) flush_to(midpoint(pending.back().p, pts[i]));
            pending.push_back({pts[i], kind[i]});
        }
        // Closing onto the start turns any trailing off-curve points into a curve that ends there;
        // for On, Cubic, Cubic, On this adds only a line back to the start.
        flush_to(start);
        path.close();
    }
    return path;
}

}  // namespace core
