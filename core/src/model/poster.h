// Posters: specimen pages kept in a project file and carried unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "model/glyph.h"

namespace core {

using Colour = std::array<std::uint8_t, 3>;

// The names table in poster_records.h follows this declaration order.
enum class Align : std::uint8_t { Left, Center, Right, Justify };
enum class ShapeKind : std::uint8_t { Rect, Ellipse, Line, Path };

struct PageGrid {
    std::uint64_t columns = 6;
    double gutter = 5;
    std::uint64_t rows = 0;
    double row_gutter = 5;
    double baseline = 14;
    bool show = true;

    bool operator==(const PageGrid&) const = default;
};

struct TextFrame {
    double x = 0;
    double y = 0;
    double w = 80;
    double h = 40;
    std::string text;
    std::string master;
    // Name and value pairs, kept in file order; equality compares them in that order.
    std::vector<std::pair<std::string, float>> vars;
    double size = 12;
    double leading = 0;
    double tracking = 0;
    Align align = Align::Left;
    std::vector<std::string> features;
    // Three bytes, so each channel runs from 0 to 255.
    Colour color{17, 17, 17};

    bool operator==(const TextFrame&) const = default;
};

struct ShapeItem {
    ShapeKind kind = ShapeKind::Rect;
    double x = 0;
    double y = 0;
    double w = 40;
    double h = 40;
    // fill starts set to the dark colour, while stroke starts empty; either can be null in the
    // file.
    std::optional<Colour> fill = Colour{17, 17, 17};
    std::optional<Colour> stroke;
    double stroke_width = 0.3;
    // Read with the Contour table of project_records.h.
    std::vector<Contour> path;

    bool operator==(const ShapeItem&) const = default;
};

/// `Text` or `Shape`.
using PosterItem = std::variant<TextFrame, ShapeItem>;

struct Poster {
    std::string name = "Affiche";
    double width = 210;
    double height = 297;
    std::array<double, 4> margins{15, 15, 15, 15};
    PageGrid grid;
    Colour background{255, 255, 255};
    // Each item is a TextFrame or a ShapeItem, kept in the order the file lists them.
    std::vector<PosterItem> items;

    bool operator==(const Poster&) const = default;
};

}  // namespace core
