// Reading the program's screenshots in the window tests: a pixel's colour, the columns of the
// review body, the pieces of ink in a box.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/app_interface.h"
#include "ui/palette.h"

namespace control::screenshot_pixels {


// The colour of a pixel, opaque, as the palette packs it.
inline std::uint32_t pixel(const RgbaImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels.data() + (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4;
    return packed(Rgba8{p[0], p[1], p[2], 255});
}

inline bool has_program(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// A column of the review body as the screenshot shows it on one row: from the first pixel that
// is not the central panel's colour (slot 1) to the last, its frame included.
struct ColumnSpan {
    int first = 0;
    int last = 0;
};

// The columns on the row: runs of anything but the panel's colour, at least 100 pixels long,
// that are mostly canvas (slot 5).
inline std::vector<ColumnSpan> column_spans(const RgbaImage& image, int y, const ThemePalette& p) {
    std::vector<ColumnSpan> spans;
    for (int x = 0; x < image.width;) {
        if (pixel(image, x, y) == p[1]) {
            ++x;
            continue;
        }
        int end = x, canvas = 0;
        while (end + 1 < image.width && pixel(image, end + 1, y) != p[1]) canvas += pixel(image, ++end, y) == p[5];
        if (end - x >= 100 && canvas * 2 > end - x) spans.push_back({x, end});
        x = end + 1;
    }
    return spans;
}

// A row of the middle third that crosses the columns where nothing else does: the number of
// columns most rows show (a metric line or a dash of a side bearing crosses a few rows only).
inline int clear_column_row(const RgbaImage& image, const ThemePalette& p) {
    std::map<std::size_t, std::vector<int>> rows_by_count;
    for (int y = image.height / 3; y < 2 * image.height / 3; ++y) {
        rows_by_count[column_spans(image, y, p).size()].push_back(y);
    }
    const auto most = std::max_element(rows_by_count.begin(), rows_by_count.end(),
                                       [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
    return most->second.front();
}

// How much of the outline colour a pixel shows over the background, 0 to 1.
inline double coverage(const RgbaImage& image, int x, int y, Rgba8 background, Rgba8 ink) {
    const std::uint8_t* q = image.pixels.data() + (std::size_t(y) * std::size_t(image.width) + std::size_t(x)) * 4;
    const double d[3] = {double(ink.r) - background.r, double(ink.g) - background.g, double(ink.b) - background.b};
    const double at[3] = {double(q[0]) - background.r, double(q[1]) - background.g, double(q[2]) - background.b};
    return (at[0] * d[0] + at[1] * d[1] + at[2] * d[2]) / (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The pieces of ink in a box: pixels showing at least a quarter of the ink, joined to their
// eight neighbours; pieces of a single pixel are left out.
inline int ink_pieces(const RgbaImage& image, Rect box, Rgba8 background, Rgba8 ink) {
    const int x0 = int(box.min_x), y0 = int(box.min_y), w = int(box.max_x) - x0, h = int(box.max_y) - y0;
    std::vector<int> state(std::size_t(w) * std::size_t(h), 0);  // 0 paper, 1 ink, 2 counted
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) state[std::size_t(y * w + x)] = coverage(image, x0 + x, y0 + y, background, ink) >= 0.25;
    }
    int pieces = 0;
    for (int start = 0; start < w * h; ++start) {
        if (state[std::size_t(start)] != 1) continue;
        std::vector<int> stack{start};
        state[std::size_t(start)] = 2;
        int size = 0;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++size;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = at % w + dx, y = at / w + dy;
                    if (x < 0 || y < 0 || x >= w || y >= h || state[std::size_t(y * w + x)] != 1) continue;
                    state[std::size_t(y * w + x)] = 2;
                    stack.push_back(y * w + x);
                }
            }
        }
        pieces += size > 1;
    }
    return pieces;
}

}  // namespace control::screenshot_pixels
