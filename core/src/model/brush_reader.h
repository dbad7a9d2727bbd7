// Reading the brush of a layer or contour from a project file.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "json/record_reader.h"
#include "model/brush.h"

namespace core {

/// `default_brush`, built once: it supplies every field a brush in a file leaves out.
const Brush& default_brush_ref();

}  // namespace core

namespace core::json {

template <>
struct Enum<Nib> {
    static constexpr std::array<std::string_view, 2> names{"Round", "Broad"};
};

template <>
struct Record<Brush> {
    static constexpr std::string_view name = "Brush";
    static constexpr auto fields = json::fields(
        field("name", &Brush::name), field("nib", &Brush::nib), field("min", &Brush::min),
        field("max", &Brush::max), field("gamma", &Brush::gamma), field("taper", &Brush::taper),
        field("angle", &Brush::angle), field("edge", &Brush::edge), field("smoothing", &Brush::smoothing),
        field("melt", &Brush::melt));
    static Brush make_default() { return default_brush_ref(); }
};

}  // namespace core::json

namespace core {

/// Reads one brush, in object or array form (at most ten elements); a field
/// left out takes the value of `default_brush`. False with the reader's error
/// on failure.
bool read_brush(json::Reader& r, Brush& out);

/// The `ink` of a layer or a contour: `null` is no brush, anything else is
/// read by `read_brush`.
bool read_optional_brush(json::Reader& r, std::optional<Brush>& out);

}  // namespace core
