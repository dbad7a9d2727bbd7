/*
 * Support code for the compiled-font tests; every failure throws std::runtime_error. It reads font
 * files, decoding WOFF and WOFF2 to SFNT before building a ShapingFont, and runs Python oracle
 * scripts through a shell pipe to capture their output. It splits SFNT data into editable tables,
 * parses oracle outline text into Paths, and compares two outlines contour by contour. The
 * comparison ignores a contour's starting segment and its closing line.
 */
#include "font_test_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "cff/sfnt_reader.h"
#include "test_files.h"
#include "woff/woff.h"

namespace testing_fonts {

using namespace core;

std::string corpus(const std::string& relative) { return testfiles::corpus(relative); }
std::string fixture(const std::string& relative) { return testfiles::fixture(relative); }

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> sfnt_of(const std::string& path) {
    auto file = read_bytes(path);
    // Only the file extension decides the decoding. Any name not ending in ".woff2" or ".woff" is
    // taken as SFNT data as it is.
    auto decoded = path.ends_with(".woff2") ? woff2_to_sfnt(file)
                   : path.ends_with(".woff") ? woff_to_sfnt(file)
                                             : Result<std::vector<std::uint8_t>>(file);
    if (!decoded) throw std::runtime_error(path + ": " + decoded.error());
    return std::move(decoded).value();
}

ShapingFont load_font_file(const std::string& path) {
    auto font = load_shaping_font(sfnt_of(path));
    if (!font) throw std::runtime_error(path + ": " + font.error());
    return std::move(font).value();
}

std::string run_oracle(const std::vector<std::string>& args) { return run_oracle_script("fonttools_oracle.py", args); }

std::string run_oracle_script(const std::string& script, const std::vector<std::string>& args) {
    testfiles::require_oracle_program("the oracle " + script);
    // Each argument is wrapped in single quotes for the shell, which is why an argument holding
    // "'" would break the command.
    std::string command = "/usr/bin/python3 '" + testfiles::fixtures_root() + "/../oracles/" + script + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    // The pclose deleter closes the pipe if reading throws.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot start " + command);
    std::string out;
    std::array<char, 65536> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
    // release() hands the stream to this one pclose, so its exit status is checked and the deleter
    // does not close it again. A non-zero status throws even when output was read.
    if (pclose(pipe.release()) != 0) throw std::runtime_error("oracle failed: " + command);
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each line feed. A final line feed adds no empty line, but a last line without
    // one is still kept.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<SfntTable> tables_of(const std::vector<std::uint8_t>& sfnt) {
    auto tables = read_font_tables(sfnt);
    if (!tables) throw std::runtime_error(tables.error());
    std::vector<SfntTable> out;
    // Tables are copied in the order of the directory's records, each as its own byte vector.
    for (const TableRecord& r : tables->records) {
        auto data = tables->find(r.tag);
        out.push_back({r.tag, std::vector<std::uint8_t>(data->begin(), data->end())});
    }
    return out;
}

SfntTable* find_table(std::vector<SfntTable>& tables, const char (&tag)[5]) {
    auto it = std::find_if(tables.begin(), tables.end(), [&](const SfntTable& t) { return t.tag == make_tag(tag); });
    return it == tables.end() ? nullptr : &*it;
}

void remove_table(std::vector<SfntTable>& tables, const char (&tag)[5]) {
    std::erase_if(tables, [&](const SfntTable& t) { return t.tag == make_tag(tag); });
}

// The first four bytes, read big-endian, hold the SFNT version tag.
std::uint32_t flavor_of(const std::vector<std::uint8_t>& sfnt) { return be32(sfnt, 0); }

std::vector<Path> parse_oracle_outlines(const std::string& text) {
    std::vector<Path> paths;
    for (const std::string& line : lines_of(text)) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        std::vector<double> v{std::istream_iterator<double>(in), std::istream_iterator<double>()};
        // Each "glyph" line starts a new Path, so a path's index is the count of earlier "glyph"
        // lines and the number after "glyph" is not read. A drawing verb before any "glyph" line
        // has no path to go to. Other verbs are skipped.
        if (verb == "glyph") paths.emplace_back();
        else if (verb == "M") paths.back().move_to({v[0], v[1]});
        else if (verb == "L") paths.back().line_to({v[0], v[1]});
        else if (verb == "Q") paths.back().quad_to({v[0], v[1]}, {v[2], v[3]});
        else if (verb == "C") paths.back().curve_to({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
        else if (verb == "Z") paths.back().close();
    }
    return paths;
}

namespace {

// Line segments hold one point, Quad two and Cubic three, with the end point last.
struct PathSegment {
    PathVerb verb;
    std::vector<Point> points;  // controls then end
};

struct PathContour {
    Point start;
    std::vector<PathSegment> segments;
};

// Splits a path into contours at each Move and ignores Close. Each contour is then made to end
// with a segment reaching its start. For the square M(0,0) L(10,0) L(10,10) L(0,10) L(0,0), the
// final L(0,0) is dropped and then added again. Written without it, the same line is appended, so
// both forms give four segments.
std::vector<PathContour> contours_of(const Path& path) {
    std::vector<PathContour> contours;
    for (const PathElement& e : path.elements) {
        switch (e.verb) {
            case PathVerb::Move: contours.push_back({e.p[0], {}}); break;
            case PathVerb::Line: contours.back().segments.push_back({e.verb, {e.p[0]}}); break;
            case PathVerb::Quad: contours.back().segments.push_back({e.verb, {e.p[0], e.p[1]}}); break;
            case PathVerb::Cubic: contours.back().segments.push_back({e.verb, {e.p[0], e.p[1], e.p[2]}}); break;
            case PathVerb::Close: break;
        }
    }
    for (PathContour& c : contours) {
        // A closing line back to the start is the same contour as none.
        if (!c.segments.empty() && c.segments.back().verb == PathVerb::Line && c.segments.back().points[0] == c.start)
            c.segments.pop_back();
        // And an explicit closing segment ends at the start anyway: make every contour
        // end there, so that rotations compare alike.
        if (c.segments.empty() || !(c.segments.back().points.back() == c.start))
            c.segments.push_back({PathVerb::Line, {c.start}});
    }
    return contours;
}

// Tolerance holds on each axis separately and is inclusive.
bool near(Point a, Point b, double tol) { return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol; }

// Compares `got` started `shift` segments later against `want` from its start. With n = 4 and
// shift = 1, got's segments 1, 2, 3, 0 meet want's 0 to 3. The caller ensures both have n
// segments. Equal verbs give equal point counts.
bool same_from(const PathContour& got, const PathContour& want, std::size_t shift, double tol) {
    const std::size_t n = got.segments.size();
    for (std::size_t k = 0; k < n; ++k) {
        const PathSegment& g = got.segments[(k + shift) % n];
        const PathSegment& w = want.segments[k];
        if (g.verb != w.verb) return false;
        for (std::size_t i = 0; i < g.points.size(); ++i)
            if (!near(g.points[i], w.points[i], tol)) return false;
    }
    return true;
}

std::string text(Point p) {
    std::ostringstream s;
    s << "(" << p.x << ", " << p.y << ")";
    return s.str();
}

}  // namespace

// Contours are matched by index in order. Only each contour's starting segment may differ, so a
// reversed direction or a reordered contour counts as a difference.
std::string outline_difference(const Path& got_path, const Path& want_path, double tolerance) {
    const auto got = contours_of(got_path), want = contours_of(want_path);
    if (got.size() != want.size())
        return "contours: " + std::to_string(got.size()) + " instead of " + std::to_string(want.size());
    for (std::size_t c = 0; c < got.size(); ++c) {
        const std::size_t n = got[c].segments.size();
        if (n != want[c].segments.size())
            return "contour " + std::to_string(c) + ": " + std::to_string(n) + " segments instead of " +
                   std::to_string(want[c].segments.size());
        bool found = false;
        // Tries every starting segment until one matches, up to n tries of n segments each.
        for (std::size_t shift = 0; shift < n && !found; ++shift) found = same_from(got[c], want[c], shift, tolerance);
        if (!found) return "contour " + std::to_string(c) + " starting at " + text(want[c].start) + " differs";
    }
    return "";
}

}  // namespace testing_fonts
