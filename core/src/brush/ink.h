// Inking: a layer's skeleton strokes turned into filled outlines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "brush/silhouette.h"
#include "brush/stamp.h"
#include "model/glyph.h"

namespace core {

/// The widest stroke (brush width, or broad-nib edge) that is inked: wider
/// than any em. A wider stroke is refused, with a line on the standard error
/// stream, and draws nothing; the rest of the layer is inked as usual.
inline constexpr double kMaxStrokeWidth = 2000;

/// The longest stroke, measured along its nodes, that is inked: a hundred ems
/// of a thousand units. A longer one is refused like a too wide one.
inline constexpr double kMaxStrokeLength = 100000;

/// Why the stroke is not inked at all, or nothing: a brush wider than
/// `kMaxStrokeWidth`, a stroke longer than `kMaxStrokeLength`, or one that
/// sampling refuses. Display and export refuse exactly these strokes, each
/// with the line of `report_refused_stroke`.
std::optional<std::string> stroke_refusal(const Contour& stroke, const Brush& brush);

/// The layer as drawn: when it carries a brush, a copy whose open contours are
/// replaced by the filled outlines of their strokes (each stroke with its own
/// brush when it has one, else the layer's), merged with the closed contours
/// into one clean set in whole font units and fused at the joins when the
/// layer brush melts; every `ink` (the layer's and the contours') is empty.
/// Otherwise the layer unchanged. `quality` allows the slower, tighter curve
/// fit of export and keys the cache apart from display. Traced strokes are
/// cached per thread. Never fails.
Layer ink_layer(const Layer& layer, bool quality);

/// `ink_layer` at display quality.
Layer ink_layer_for_display(const Layer& layer);

/// A copy of the layer without its strokes (open contours) and without any
/// brush: what both inkers add the inked strokes to.
Layer layer_without_strokes(const Layer& layer);

/// A stroke's sample spacing: a third of its widest width, within 5…50 units.
double stroke_spacing(const Brush& brush);

/// The cutter of a stroke end at node `at` (the last on-curve node when
/// `at_end`, else the first) when that node has a `cap` angle that does not
/// lie along the stroke: adds the cut and the extension sample that makes
/// the stroke run on past the node (appended, or put first at the start).
/// False, with nothing changed, when there is no cut.
bool cut_stroke_end(const Contour& stroke, std::size_t at, bool at_end, const Brush& brush,
                    std::vector<InkSample>& samples, std::vector<StrokeCut>& cuts);

}  // namespace core
