// GLIF glyph files (formats 1 and 2) as written, before they meet the font model.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/path.h"
#include "result.h"
#include "ufo/xml_plist.h"

namespace core {

enum class UfoPointType : std::uint8_t { Move, Line, OffCurve, Curve, QCurve };

struct UfoPoint {
    double x = 0;
    double y = 0;
    UfoPointType type = UfoPointType::OffCurve;
    bool smooth = false;

    bool operator==(const UfoPoint&) const = default;
};

struct UfoContour {
    std::vector<UfoPoint> points;

    /// Open exactly when the first point is a "move".
    bool closed() const { return points.empty() || points.front().type != UfoPointType::Move; }

    bool operator==(const UfoContour&) const = default;
};

struct UfoComponent {
    std::string base;
    /// xScale, xyScale, yxScale, yScale, xOffset, yOffset.
    std::array<double, 6> xform{1, 0, 0, 1, 0, 0};

    bool operator==(const UfoComponent&) const = default;
};

struct UfoAnchor {
    std::optional<std::string> name;
    double x = 0;
    double y = 0;

    bool operator==(const UfoAnchor&) const = default;
};

struct UfoGlyph {
    double width = 0;
    std::vector<std::uint32_t> unicodes;  ///< in file order, each once
    std::string note;
    std::vector<UfoContour> contours;
    std::vector<UfoComponent> components;
    std::vector<UfoAnchor> anchors;
    XmlPlist lib;  ///< a dictionary, empty when the glyph has none

    bool operator==(const UfoGlyph&) const = default;
};

/// Parses one GLIF file of format 1 or 2. A format-1 contour of a single
/// named "move" point is that format's way of writing an anchor and becomes
/// one. Fails on malformed XML, a root that is not <glyph>, an unsupported
/// format, an unknown point type, a coordinate or code point that does not
/// read, a "move" point that does not start its contour, a component without
/// a base. `text` is modified in place.
Result<UfoGlyph> parse_glif_in_place(std::string& text);

/// The Bézier path of one contour, reading "qcurve" runs (and a closed
/// contour made only of off-curve points) as TrueType quadratics with the
/// on-curve points implied halfway between consecutive off-curve points.
/// None when the points cannot form a path (a "line" after off-curve points,
/// more than two off-curve points before a "curve", a single off-curve point).
std::optional<Path> ufo_contour_to_path(const UfoContour& contour);

}  // namespace core
