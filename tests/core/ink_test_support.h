// Shared pieces of the inking tests: nodes, strokes, brushes, simple shapes, environment switches.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/path.h"
#include "geometry/path_ops.h"
#include "geometry/segment.h"
#include "model/brush.h"
#include "model/font.h"
#include "model/glyph.h"

namespace ink_testing {

using namespace core;

/// Sets (or, with nullptr, removes) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

Node node(double x, double y, NodeKind kind, std::optional<double> w = {}, std::optional<double> cap = {});

/// An open contour (a stroke), with its own brush when given.
Contour stroke(std::vector<Node> nodes, std::optional<Brush> ink = {});

Contour closed_contour(std::vector<Node> nodes);

/// A node as a table writes it: position and kind only.
struct PlainNode {
    double x, y;
    NodeKind kind;
};

Contour contour_of(bool closed, std::initializer_list<PlainNode> nodes);

/// A closed square of line nodes, anticlockwise unless asked otherwise.
Contour square(double x0, double y0, double size, bool anticlockwise = true);

/// A round brush of one width, without taper or melt.
Brush round_pen(double width);

/// A layer 500 wide inked with the brush.
Layer brushed(Brush brush, std::vector<Contour> contours);

/// Every contour's outline in one path, and its bounds (zero for nothing drawn).
Path outline_of(const std::vector<Contour>& contours);
Rect bounds_of(const std::vector<Contour>& contours);

/// Whether the contour's outline, flattened, crosses itself (touching does not count).
bool crosses_itself(const Contour& contour);

/// Where the flattened outlines cross the row at height y, sorted by x, each with +1 where
/// its edge runs up and −1 where it runs down.
std::vector<std::pair<double, int>> row_crossings(const std::vector<Polyline>& lines, double y);

/// How an inked outline compares with the brush swept along its layer's strokes.
struct SweepComparison {
    double differ = 0;  ///< square units where exactly one of the two covers
    double swept = 0;   ///< square units that the brush covers
};

/// The layer's strokes swept by their brushes, computed apart from the inkers: every
/// footprint (a true disc for a round nib, the nib's rectangle for a broad one) stamped close
/// along the centre line, widths by pressure along the arc and taper,
/// with the layer's closed contours; compared with the non-zero fill of `outline`, cell by
/// cell on a grid of `step` units. Strokes are taken without their end cuts.
SweepComparison compare_with_sweep(const std::vector<Contour>& outline, const Layer& layer, double step = 1);

/// The closed polygon through the points.
Path polygon_path(const std::vector<Point>& points);

/// A font of one glyph "l" on a wght axis, one master per layer (Regular at 400 first, the
/// default; then Bold at 700, Black at 1000).
Font wght_font_of(const std::vector<Layer>& layers);

}  // namespace ink_testing
