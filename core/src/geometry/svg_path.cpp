/*
 * Writes path elements as SVG path data text, with each number in plain fixed notation.
 */
#include "geometry/svg_path.h"

#include <charconv>
#include <cmath>

namespace core {

std::string svg_number(double v) {
    // NaN and infinities have no SVG form, so they print as 0.
    if (!std::isfinite(v)) return "0";
    // Fixed notation of a 64-bit value needs at most about 330 digits.
    char buf[400];
    // With no precision given, to_chars picks the fewest fixed digits that read back as v.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string path_svg_data(const Path& path) {
    std::string out;
    auto point = [&](Point p) {
        out += svg_number(p.x);
        out += ',';
        out += svg_number(p.y);
    };
    for (const PathElement& e : path.elements) {
        if (!out.empty()) out += ' ';
        switch (e.verb) {
        // Each verb writes its points in stored order, end point last; Close writes no point.
        case PathVerb::Move: out += 'M'; point(e.p[0]); break;
        case PathVerb::Line: out += 'L'; point(e.p[0]); break;
        case PathVerb::Quad:
            out += 'Q';
            point(e.p[0]);
            out += ' ';
            point(e.p[1]);
            break;
        case PathVerb::Cubic:
            out += 'C';
            point(e.p[0]);
            out += ' ';
            point(e.p[1]);
            out += ' ';
            point(e.p[2]);
            break;
        case PathVerb::Close: out += 'Z'; break;
        }
    }
    return out;
}

}  // namespace core
