// How liquid strokes and styles, module grids and spacing settings are laid out in a project file.
#pragma once

#include <string_view>

#include "json/record_reader.h"
#include "model/liquid.h"
#include "model/module_grid.h"

namespace core::json {

// Each specialization gives the record name and key table for one model type; the node's x, y and
// r are all declared through required.
template <>
struct Record<LiquidNode> {
    static constexpr std::string_view name = "LiquidNode";
    static constexpr auto fields =
        json::fields(required("x", &LiquidNode::x), required("y", &LiquidNode::y), required("r", &LiquidNode::r));
};

// nodes is the stroke's only key and is required; its elements are LiquidNode, whose record is
// above.
template <>
struct Record<LiquidStroke> {
    static constexpr std::string_view name = "LiquidStroke";
    static constexpr auto fields = json::fields(required("nodes", &LiquidStroke::nodes));
};

// Every style key uses field rather than required; the struct's initialisers hold the values (mass
// 1, melt 40, step 6, radius 60 and so on).
template <>
struct Record<LiquidStyle> {
    static constexpr std::string_view name = "LiquidStyle";
    static constexpr auto fields = json::fields(
        field("mass", &LiquidStyle::mass), field("melt", &LiquidStyle::melt), field("tension", &LiquidStyle::tension),
        field("wobble", &LiquidStyle::wobble), field("smooth", &LiquidStyle::smooth),
        field("mirror", &LiquidStyle::mirror), field("step", &LiquidStyle::step), field("radius", &LiquidStyle::radius));
};

// shape and size are both required, each an array of four numbers.
template <>
struct Record<ModuleStyle> {
    static constexpr std::string_view name = "ModuleStyle";
    static constexpr auto fields =
        json::fields(required("shape", &ModuleStyle::shape), required("size", &ModuleStyle::size));
};

// style is the grid-wide module style; per_master holds ModuleStyle values keyed by string, read
// with the record above.
template <>
struct Record<ModuleGrid> {
    static constexpr std::string_view name = "ModuleGrid";
    static constexpr auto fields = json::fields(
        field("cols", &ModuleGrid::cols), field("rows", &ModuleGrid::rows), field("below", &ModuleGrid::below),
        field("cell", &ModuleGrid::cell), field("bridge", &ModuleGrid::bridge),
        field("diagonals", &ModuleGrid::diagonals), field("fillet", &ModuleGrid::fillet),
        field("style", &ModuleGrid::style), field("per_master", &ModuleGrid::per_master));
};

// Key names match the member names space and depth.
template <>
struct Record<SpacingParams> {
    static constexpr std::string_view name = "SpacingParams";
    static constexpr auto fields = json::fields(field("space", &SpacingParams::space), field("depth", &SpacingParams::depth));
};

}  // namespace core::json
