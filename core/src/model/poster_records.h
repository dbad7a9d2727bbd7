// How posters, their grids, text frames and shapes are laid out in a project file.
#pragma once

#include <array>
#include <string_view>

#include "json/record_reader.h"
#include "model/poster.h"

namespace core::json {

// The names follow Align's declaration order, so reordering one without the other changes what
// each name reads as.
template <>
struct Enum<Align> {
    static constexpr std::array<std::string_view, 4> names{"Left", "Center", "Right", "Justify"};
};

template <>
struct Enum<ShapeKind> {
    static constexpr std::array<std::string_view, 4> names{"Rect", "Ellipse", "Line", "Path"};
};

template <>
struct Record<PageGrid> {
    static constexpr std::string_view name = "PageGrid";
    // Only field entries and no required ones, so a key left out keeps the default set in
    // poster.h.
    static constexpr auto fields = json::fields(
        field("columns", &PageGrid::columns), field("gutter", &PageGrid::gutter), field("rows", &PageGrid::rows),
        field("row_gutter", &PageGrid::row_gutter), field("baseline", &PageGrid::baseline),
        field("show", &PageGrid::show));
};

template <>
struct Record<TextFrame> {
    static constexpr std::string_view name = "TextFrame";
    // Thirteen entries in declaration order, which is also the element order of a TextFrame in
    // array form.
    static constexpr auto fields = json::fields(
        field("x", &TextFrame::x), field("y", &TextFrame::y), field("w", &TextFrame::w), field("h", &TextFrame::h),
        field("text", &TextFrame::text), field("master", &TextFrame::master), field("vars", &TextFrame::vars),
        field("size", &TextFrame::size), field("leading", &TextFrame::leading),
        field("tracking", &TextFrame::tracking), field("align", &TextFrame::align),
        field("features", &TextFrame::features), field("color", &TextFrame::color));
};

template <>
struct Record<ShapeItem> {
    static constexpr std::string_view name = "ShapeItem";
    // kind is read by name through Enum<ShapeKind>, fill and stroke as optionals, and path with
    // the Contour record.
    static constexpr auto fields = json::fields(
        field("kind", &ShapeItem::kind), field("x", &ShapeItem::x), field("y", &ShapeItem::y),
        field("w", &ShapeItem::w), field("h", &ShapeItem::h), field("fill", &ShapeItem::fill),
        field("stroke", &ShapeItem::stroke), field("stroke_width", &ShapeItem::stroke_width),
        field("path", &ShapeItem::path));
};

/// A one-key object, "Text" with a text frame or "Shape" with a shape.
template <>
struct Read<PosterItem> {
    // Fails on a bare variant name, since both alternatives need a body.
    static bool read(Reader& r, PosterItem& out);
};

template <>
struct Record<Poster> {
    static constexpr std::string_view name = "Poster";
    // Each element of items goes through Read<PosterItem> above.
    static constexpr auto fields = json::fields(
        field("name", &Poster::name), field("width", &Poster::width), field("height", &Poster::height),
        field("margins", &Poster::margins), field("grid", &Poster::grid), field("background", &Poster::background),
        field("items", &Poster::items));
};

}  // namespace core::json
