// The stamping inker: a skeleton stroke sampled along its centre line and stamped into convex pieces.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/path.h"
#include "model/brush.h"
#include "model/glyph.h"

namespace core {

/// One point of a stroke's centre line with its pen pressure (nominally 0…1).
struct InkSample {
    double x = 0;
    double y = 0;
    double pressure = 1;

    bool operator==(const InkSample&) const = default;
};

/// The most samples one stroke may need; a longer one (absurd coordinates) is
/// not inked at all.
inline constexpr std::size_t kMaxStrokeSamples = 100000;

/// Why sampling the contour at `spacing` is refused (a coordinate that is not
/// finite, more than `kMaxStrokeSamples` samples), or nothing: what makes
/// `sample_contour` give none, found without sampling.
std::optional<std::string> sampling_refusal(const Contour& contour, double spacing);

/// The line on the standard error stream that says a stroke is not inked, and
/// why: "glyphe NAME : trait ignoré (WHY)" while an `InkedGlyph` names the
/// glyph being inked on this thread, else "encrage : trait ignoré (WHY)".
void report_refused_stroke(const std::string& why);

/// The line that says a stroke of glyph `glyph` is left out, as export and
/// display both write it: "glyphe GLYPH : trait ignoré" then `where` and
/// `why` (each empty, or starting with its own space or comma).
void report_stroke_left_out(std::string_view glyph, std::string_view where, std::string_view why);

/// While it lives, tells the inking on this thread which glyph it draws (the
/// name is asked for only when a line needs it; an empty name, or no
/// function, names none); the one before comes back when it ends.
class InkedGlyph {
public:
    explicit InkedGlyph(std::function<std::string()> name);
    ~InkedGlyph();
    InkedGlyph(const InkedGlyph&) = delete;
    InkedGlyph& operator=(const InkedGlyph&) = delete;

    /// The glyph being inked on this thread, or nothing.
    static std::optional<std::string> current();

private:
    std::function<std::string()> m_name;
    InkedGlyph* m_outer;
};

/// A node's pen pressure: its `w`, or 1 when absent or not a number.
double node_pressure(const Node& node);

/// The untapered stroke width at a pressure: max(min + (max − min) ×
/// clamp(p, 0, 1)^max(gamma, 0.1), 1). A pressure that is not a number counts
/// as 1; a width that would not be finite is 1.
double stroke_width(const Brush& brush, double pressure);

/// Samples along the contour's segments, about `spacing` apart (at least two
/// steps per segment), pressures interpolated by arc length. A contour without
/// segments gets one sample at its first on-curve node, or none. A contour
/// with a coordinate that is not finite, or one that would need more than
/// `kMaxStrokeSamples`, gets none, with a line on the standard error stream.
std::vector<InkSample> sample_contour(const Contour& contour, double spacing);

/// The spacing at which to sample the stroke: `spacing`, or less where the
/// stroke bends round a counter that its brush all but closes. Stamps a
/// distance d apart along a bend of radius R cut d² / 8R into the inside of
/// the bend, whatever the width, and a counter of radius R − w / 2 loses that
/// much all round; the spacing keeps the cut within max(0.25, 0.03 ×
/// (R − w / 2)) units. Never so small that sampling would refuse the stroke.
double bend_spacing(const Contour& contour, const Brush& brush, double spacing);

/// The polyline walked again at a uniform `spacing`, from the first sample,
/// plus the last one when it lies more than a quarter spacing beyond the
/// last emitted one. A spacing that is not positive gives the input back. A
/// polyline that would need `kMaxStrokeSamples` or more (or whose length is
/// not finite) gives none, with a line on the standard error stream.
std::vector<InkSample> resample_stroke(std::span<const InkSample> samples, double spacing);

/// The width at a sample `distance` along a stroke of `length`: the untapered
/// width, narrowed over `taper` units at both ends down to 8 % (never below 1).
double stamp_width(const Brush& brush, double pressure, double distance, double length);

/// The nib's footprint at a point: a regular polygon of 8 to 20 vertices,
/// counter-clockwise from the +x side, for a round nib; a rectangle `width`
/// long along the nib angle and max(edge, 1) thick for a broad nib.
std::vector<Point> stamp_polygon(const Brush& brush, Point at, double width);

/// The convex hull, counter-clockwise from the leftmost (then lowest) point,
/// collinear points dropped; fewer than three distinct points come back as
/// they are (sorted and de-duplicated when there are two or more).
std::vector<Point> convex_hull(std::vector<Point> points);

/// The pieces of a resampled stroke: the hull of every two neighbouring
/// footprints (of the only one, for a single sample), each as a closed polygon.
Path stroke_pieces(const Brush& brush, std::span<const InkSample> samples);

/// Pieces `first` to `last` − 1 of the same stroke (piece k joins footprints k
/// and k + 1), widths and taper reckoned over the whole stroke, every
/// footprint grown by `grow` units each way first: a stretch of the stroke,
/// a little fatter than it is stamped.
Path stroke_pieces_between(const Brush& brush, std::span<const InkSample> samples, std::size_t first,
                           std::size_t last, double grow);

}  // namespace core
