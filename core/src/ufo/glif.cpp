/*
 * Parses a GLIF buffer with pugixml into a `UfoGlyph`, and separately turns one parsed contour
 * into a `Path`. `parse_glif_in_place` walks the children of `<glyph>` once and hands each outline
 * to `read_outline`, which reads every point through `read_point` and every component's six
 * transform numbers. Every error comes back as a `Failure` naming the element and its offset in
 * the buffer. `ufo_contour_to_path` starts at the first on-curve point and gathers off-curve
 * points until `add_segment` can draw the segment ending at the next on-curve point.
 */
#include "ufo/glif.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <pugixml.hpp>

#include "ufo/number_text.h"

namespace core {

namespace {

// Every parse error names the element and its byte offset in the parsed buffer, so a message reads
// like "invalid advance (<advance> at offset 120)".
Failure fault(std::string what, const pugi::xml_node& node) {
    return fail(std::move(what) + " (<" + node.name() + "> at offset " +
                std::to_string(node.offset_debug()) + ")");
}

bool named(const pugi::xml_node& node, std::string_view name) { return node.name() == name; }

/// A number attribute; `fallback` when absent, none when present and unreadable
/// or absent without a fallback.
std::optional<double> number_attribute(const pugi::xml_node& node, const char* name,
                                       std::optional<double> fallback) {
    // An absent attribute takes the fallback, but a present one that does not parse gives none
    // even when a fallback exists, so callers report it.
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return fallback;
    return parse_number_text(a.value());
}

// `name` receives the point's name attribute, which points into the parsed buffer, or null when
// there is none; the point is appended to `contour` only after every check passes.
Result<void> read_point(const pugi::xml_node& node, UfoContour& contour, const char*& name) {
    // One pass over the attributes: points are most of a glyph file.
    UfoPoint p;
    bool has_x = false, has_y = false;
    name = nullptr;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* key = a.name();
        // Testing the characters directly matches the one-letter names "x" and "y" without a
        // `strcmp` call.
        if (key[0] == 'x' && key[1] == 0) {
            auto v = parse_number_text(a.value());
            if (!v) return fault("point without valid x and y", node);
            p.x = *v;
            has_x = true;
        } else if (key[0] == 'y' && key[1] == 0) {
            auto v = parse_number_text(a.value());
            if (!v) return fault("point without valid x and y", node);
            p.y = *v;
            has_y = true;
        } else if (std::strcmp(key, "type") == 0) {
            const std::string_view t = a.value();
            if (t == "line") p.type = UfoPointType::Line;
            else if (t == "curve") p.type = UfoPointType::Curve;
            else if (t == "offcurve") p.type = UfoPointType::OffCurve;
            else if (t == "qcurve") p.type = UfoPointType::QCurve;
            else if (t == "move") p.type = UfoPointType::Move;
            else return fault("unknown point type '" + std::string(t) + "'", node);
        } else if (std::strcmp(key, "smooth") == 0) {
            // Any value other than exactly "yes" leaves the point not smooth.
            p.smooth = std::strcmp(a.value(), "yes") == 0;
        } else if (std::strcmp(key, "name") == 0) {
            name = a.value();
        }
    }
    // This is checked after the loop because x and y may come in any attribute order; a point
    // missing either one fails.
    if (!has_x || !has_y) return fault("point without valid x and y", node);
    // A move point is accepted only as a contour's first point, which is what
    // `UfoContour::closed()` relies on.
    if (p.type == UfoPointType::Move && !contour.points.empty())
        return fault("a 'move' point may only start a contour", node);
    contour.points.push_back(p);
    return {};
}

/// The number of child nodes: an upper bound that lets a vector be sized once.
std::size_t child_count(const pugi::xml_node& node) {
    std::size_t n = 0;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) ++n;
    return n;
}

Result<void> read_outline(const pugi::xml_node& outline, int format, UfoGlyph& g) {
    g.contours.reserve(child_count(outline));
    for (pugi::xml_node item = outline.first_child(); item; item = item.next_sibling()) {
        // Text, comments and other non-element children are skipped, here and in the point loop
        // below.
        if (item.type() != pugi::node_element) continue;
        if (named(item, "contour")) {
            UfoContour contour;
            contour.points.reserve(child_count(item));
            const char* first_name = nullptr;
            for (pugi::xml_node p = item.first_child(); p; p = p.next_sibling()) {
                if (p.type() != pugi::node_element || !named(p, "point")) continue;
                const char* point_name = nullptr;
                if (auto r = read_point(p, contour, point_name); !r) return r;
                // Only the first point's name is kept, for the format-1 anchor test below.
                if (contour.points.size() == 1) first_name = point_name;
            }
            // For example, a format-1 contour holding just `<point type="move" name="top" x="250"
            // y="700"/>` becomes the anchor "top" at (250, 700) and adds no contour; in format 2
            // the same contour stays a contour.
            if (format == 1 && contour.points.size() == 1 &&
                contour.points[0].type == UfoPointType::Move && first_name) {
                g.anchors.push_back({std::string(first_name), contour.points[0].x, contour.points[0].y});
                continue;
            }
            g.contours.push_back(std::move(contour));
        } else if (named(item, "component")) {
            const pugi::xml_attribute base = item.attribute("base");
            // An absent or empty base fails the whole glyph.
            if (!base || !*base.value()) return fault("component without a base glyph", item);
            UfoComponent comp;
            comp.base = base.value();
            static const char* const keys[6] = {"xScale", "xyScale", "yxScale", "yScale", "xOffset", "yOffset"};
            for (int k = 0; k < 6; ++k) {
                // Each missing key keeps the identity default already in `xform`, so a component
                // with only xOffset="10" gets {1, 0, 0, 1, 10, 0}.
                auto v = number_attribute(item, keys[k], comp.xform[k]);
                if (!v) return fault(std::string("invalid ") + keys[k], item);
                comp.xform[k] = *v;
            }
            g.components.push_back(std::move(comp));
        }
    }
    return {};
}

Result<void> read_unicode(const pugi::xml_node& node, UfoGlyph& g) {
    // For example, hex " 0x0041 " trims to "0x0041", loses its prefix and reads as 0x41. A bare
    // "0x" keeps both characters and fails, as do signs, trailing text and values above 0x10FFFF.
    std::string_view hex = trim_xml_space(node.attribute("hex").value());
    if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex.remove_prefix(2);
    std::uint32_t cp = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), cp, 16);
    if (hex.empty() || ec != std::errc{} || end != hex.data() + hex.size() || cp > 0x10FFFF)
        return fault("invalid code point '" + std::string(node.attribute("hex").value()) + "'", node);
    // A code point listed twice is kept once, at its first position.
    if (std::find(g.unicodes.begin(), g.unicodes.end(), cp) == g.unicodes.end()) g.unicodes.push_back(cp);
    return {};
}

// Notes are read as the UFO tools write them back: each line trimmed, empty lines dropped.
std::string read_note(const pugi::xml_node& node) {
    // Text and CDATA children are joined before the result is split into lines.
    std::string raw;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) raw += c.value();
    std::string out;
    std::string_view rest = raw;
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        std::string_view line = trim_xml_space(rest.substr(0, nl));
        // With no newline left, the whole remainder is the last line and the loop ends after it;
        // for example, "  a \n\n b" becomes "a\nb".
        rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
        if (line.empty()) continue;
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

}  // namespace

Result<UfoGlyph> parse_glif_in_place(std::string& text) {
    pugi::xml_document doc;
    // `load_buffer_inplace` parses `text` itself and writes into it; point names, component bases,
    // notes and anchor names are copied out into `std::string` values.
    const auto parsed = doc.load_buffer_inplace(text.data(), text.size(), pugi::parse_default);
    if (!parsed) return fail(describe_xml_fault(parsed.description(), parsed.offset));
    const pugi::xml_node root = doc.document_element();
    if (!root || !named(root, "glyph")) return fail("the root element is not <glyph>");
    // Only "1" and "2" are accepted after trimming; an absent attribute reads as empty and fails.
    const std::string_view format_text = trim_xml_space(root.attribute("format").value());
    int format = 0;
    if (format_text == "1") format = 1;
    else if (format_text == "2") format = 2;
    else return fail("unsupported GLIF format '" + std::string(format_text) + "'");

    UfoGlyph g;
    // A repeated `<advance>` or `<note>` overwrites the earlier one, as does a `<lib>` with a
    // dictionary, while unicodes, anchors and outline contents accumulate across elements.
    for (pugi::xml_node item = root.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element) continue;
        if (named(item, "advance")) {
            // Width and height default to 0 when absent; height is only checked for being readable
            // and is not stored.
            auto w = number_attribute(item, "width", 0.0);
            if (!w || !number_attribute(item, "height", 0.0)) return fault("invalid advance", item);
            g.width = *w;
        } else if (named(item, "unicode")) {
            if (auto r = read_unicode(item, g); !r) return r.failure();
        } else if (named(item, "note")) {
            g.note = read_note(item);
        } else if (named(item, "outline")) {
            if (auto r = read_outline(item, format, g); !r) return r.failure();
        } else if (named(item, "anchor") && format >= 2) {
            auto x = number_attribute(item, "x", std::nullopt);
            auto y = number_attribute(item, "y", std::nullopt);
            if (!x || !y) return fault("anchor without valid x and y", item);
            UfoAnchor a;
            if (const pugi::xml_attribute n = item.attribute("name")) a.name = n.value();
            a.x = *x;
            a.y = *y;
            g.anchors.push_back(std::move(a));
        } else if (named(item, "lib")) {
            // The lib's first element child is taken as its plist; a lib with no element child
            // leaves the empty default.
            pugi::xml_node dict = item.first_child();
            while (dict && dict.type() != pugi::node_element) dict = dict.next_sibling();
            if (!dict) continue;
            auto lib = xml_plist_from_node(dict);
            if (!lib) return lib.failure();
            if (!lib->is_dict()) return fault("the glyph lib is not a dictionary", item);
            g.lib = std::move(*lib);
        }
    }
    return g;
}

namespace {

Point mid(const UfoPoint& a, const UfoPoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
Point at(const UfoPoint& p) { return {p.x, p.y}; }

/// Adds the segment that ends at `end`, drawn through the off-curve points `offs`.
bool add_segment(Path& path, const std::vector<UfoPoint>& offs, const UfoPoint& end) {
    // Line and move points accept no pending off-curve points. A curve point takes zero, one or
    // two, drawn as a straight line, a quadratic or a cubic; more than two fails.
    switch (end.type) {
    case UfoPointType::Line:
    case UfoPointType::Move:
        if (!offs.empty()) return false;
        path.line_to(at(end));
        return true;
    case UfoPointType::Curve:
        if (offs.empty()) path.line_to(at(end));
        else if (offs.size() == 1) path.quad_to(at(offs[0]), at(end));
        else if (offs.size() == 2) path.curve_to(at(offs[0]), at(offs[1]), at(end));
        else return false;
        return true;
    case UfoPointType::QCurve:
        if (offs.empty()) {
            path.line_to(at(end));
            return true;
        }
        // For example, off-curve points A, B and C before the end E give quad(A, mid(A,B)),
        // quad(B, mid(B,C)) and quad(C, E).
        for (std::size_t j = 0; j + 1 < offs.size(); ++j) path.quad_to(at(offs[j]), mid(offs[j], offs[j + 1]));
        path.quad_to(at(offs.back()), at(end));
        return true;
    // The caller passes only on-curve ends, so reaching this case gives false.
    case UfoPointType::OffCurve:
        break;
    }
    return false;
}

}  // namespace

std::optional<Path> ufo_contour_to_path(const UfoContour& contour) {
    const auto& pts = contour.points;
    const std::size_t n = pts.size();
    Path path;
    // An empty contour gives an empty path, not none.
    if (n == 0) return path;
    const auto on_curve = [](const UfoPoint& p) { return p.type != UfoPointType::OffCurve; };
    const auto first_on = std::find_if(pts.begin(), pts.end(), on_curve);
    if (first_on == pts.end()) {
        // Only off-curve points: a closed TrueType quadratic whose on-curve
        // points all lie halfway between neighbours.
        if (n < 2) return std::nullopt;
        // For example, off-curve points P0, P1 and P2 start at mid(P2,P0) and draw quads through
        // P0, P1 and P2, each ending halfway to the next point; the last one ends back at the
        // start.
        path.move_to(mid(pts[n - 1], pts[0]));
        for (std::size_t i = 0; i < n; ++i) path.quad_to(at(pts[i]), mid(pts[i], pts[(i + 1) % n]));
        path.close();
        return path;
    }
    const bool closed = contour.closed();
    // Starting at the first on-curve point means any off-curve points before it are reached only
    // when a closed contour wraps round.
    const std::size_t start = static_cast<std::size_t>(first_on - pts.begin());
    path.move_to(at(pts[start]));
    std::vector<UfoPoint> offs;
    // A closed contour comes back round to its start; an open one stops at its
    // last point, and off-curve points trailing after it draw nothing.
    const std::size_t steps = closed ? n : n - 1 - start;
    // For example, a closed contour with n = 4 and start = 1 visits indices 2, 3, 0 and 1, so its
    // last segment returns to the start point. An open contour begins with its move at index 0 and
    // visits 1 through n-1.
    for (std::size_t k = 1; k <= steps; ++k) {
        const UfoPoint& p = pts[(start + k) % n];
        if (!on_curve(p)) {
            offs.push_back(p);
            continue;
        }
        // A single segment the point types cannot form makes the whole contour none.
        if (!add_segment(path, offs, p)) return std::nullopt;
        offs.clear();
    }
    if (closed) path.close();
    return path;
}

}  // namespace core
