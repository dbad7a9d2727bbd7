// Shared pieces of the brush export tests: the brush fixtures and what their UFOs hold.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/font.h"
#include "model/project_reader.h"
#include "test_files.h"
#include "ufo/ufo_writer.h"

namespace brush_export_support {

using namespace core;

inline Font fixture_font(const char* name) {
    Result<Font> f = load_project_file(testfiles::fixture("brush/") + name);
    EXPECT_TRUE(f) << (f ? "" : f.error());
    return f ? *f : Font{};
}

inline const OutGlyph* ufo_glyph(const OutUfo& ufo, const std::string& name) {
    const auto& glyphs = ufo.layers.front().glyphs;
    const auto it = glyphs.find(name);
    return it == glyphs.end() ? nullptr : &it->second;
}

/// The largest coordinate, either way, of every glyph of the UFO: what the compiler must fit in 16 bits.
inline double widest_coordinate(const OutUfo& ufo) {
    double widest = 0;
    for (const auto& [name, g] : ufo.layers.front().glyphs)
        for (const UfoContour& c : g.contours)
            for (const UfoPoint& p : c.points) widest = std::max({widest, std::abs(p.x), std::abs(p.y)});
    return widest;
}

/// The point types of every contour, as the compiler compares masters.
inline std::vector<std::vector<UfoPointType>> structure(const OutGlyph& g) {
    std::vector<std::vector<UfoPointType>> out;
    for (const UfoContour& c : g.contours) {
        out.emplace_back();
        for (const UfoPoint& p : c.points) out.back().push_back(p.type);
    }
    return out;
}

}  // namespace brush_export_support
