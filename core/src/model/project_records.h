// How each record of the font document is laid out in a project file (field tables for json::read_value).
//
// The order of each table is the record's declaration order, which is also the
// element order of its array form. Readers of records that hold these (scanned
// glyphs hold a Layer, posters hold Contours, cross-source documents hold
// Fonts) include this header and read them with json::read_value.
#pragma once

#include <array>
#include <string_view>

#include "json/long_list.h"
#include "json/record_reader.h"
#include "model/brush_reader.h"
#include "model/font.h"
#include "model/grid_records.h"
#include "model/poster_records.h"
#include "model/side_records.h"

namespace core::json {

// The position of a name is the enumerator it reads as, so this list must keep NodeKind's order.
template <>
struct Enum<NodeKind> {
    static constexpr std::array<std::string_view, 4> names{"Move", "Line", "Curve", "Off"};
};

template <>
struct Record<Node> {
    static constexpr std::string_view name = "Node";
    // A node needs x, y and kind; smooth, star, w and cap may be left out.
    static constexpr auto fields =
        json::fields(required("x", &Node::x), required("y", &Node::y), required("kind", &Node::kind),
                     field("smooth", &Node::smooth), field("star", &Node::star), field("w", &Node::w),
                     field("cap", &Node::cap));
};

template <>
struct Record<Contour> {
    static constexpr std::string_view name = "Contour";
    // ink is read by read_optional_brush instead of the default reader for its type; nodes and
    // closed must be present.
    static constexpr auto fields = json::fields(required("nodes", &Contour::nodes),
                                                required("closed", &Contour::closed),
                                                field("ink", &Contour::ink, read_optional_brush));
};

template <>
struct Record<Component> {
    static constexpr std::string_view name = "Component";
    // Both keys are needed: a component without its base or its transform fails to read.
    static constexpr auto fields =
        json::fields(required("base", &Component::base), required("xform", &Component::xform));
};

template <>
struct Record<Anchor> {
    static constexpr std::string_view name = "Anchor";
    // All three keys are required.
    static constexpr auto fields =
        json::fields(required("name", &Anchor::name), required("x", &Anchor::x), required("y", &Anchor::y));
};

template <>
struct Record<Guide> {
    static constexpr std::string_view name = "Guide";
    // Only locked may be left out.
    static constexpr auto fields = json::fields(required("x", &Guide::x), required("y", &Guide::y),
                                                required("angle", &Guide::angle), field("locked", &Guide::locked));
};

template <>
struct Record<Note> {
    static constexpr std::string_view name = "Note";
    // Position and text are all required.
    static constexpr auto fields =
        json::fields(required("x", &Note::x), required("y", &Note::y), required("text", &Note::text));
};

template <>
struct Record<Layer> {
    static constexpr std::string_view name = "Layer";
    // No Layer field is required, so an empty object reads as a layer of defaults; ink uses the
    // same brush reader as Contour.ink.
    static constexpr auto fields = json::fields(
        field("width", &Layer::width), field("contours", &Layer::contours),
        field("components", &Layer::components), field("anchors", &Layer::anchors),
        field("guides", &Layer::guides), field("ink", &Layer::ink, read_optional_brush),
        field("background", &Layer::background), field("lsb_key", &Layer::lsb_key),
        field("rsb_key", &Layer::rsb_key), field("width_key", &Layer::width_key),
        field("notes", &Layer::notes), field("image", &Layer::image));
};

template <>
struct Record<Glyph> {
    static constexpr std::string_view name = "Glyph";
    // The file key export fills the member exported; a rename on either side needs this entry kept
    // in step.
    static constexpr auto fields = json::fields(
        field("name", &Glyph::name), field("unicodes", &Glyph::unicodes), field("layers", &Glyph::layers),
        field("export", &Glyph::exported), field("mark", &Glyph::mark), field("note", &Glyph::note),
        field("modules", &Glyph::modules), field("liquid", &Glyph::liquid));
};

template <>
struct Record<Info> {
    static constexpr std::string_view name = "Info";
    // Every Info field is optional and keeps its default when left out.
    static constexpr auto fields = json::fields(
        field("family", &Info::family), field("designer", &Info::designer),
        field("designer_url", &Info::designer_url), field("manufacturer", &Info::manufacturer),
        field("manufacturer_url", &Info::manufacturer_url), field("copyright", &Info::copyright),
        field("license", &Info::license), field("license_url", &Info::license_url),
        field("description", &Info::description), field("vendor_id", &Info::vendor_id),
        field("version_major", &Info::version_major), field("version_minor", &Info::version_minor),
        field("upm", &Info::upm));
};

template <>
struct Record<Axis> {
    static constexpr std::string_view name = "Axis";
    // The key default fills default_, since default is a C++ keyword; all keys but map are
    // required.
    static constexpr auto fields =
        json::fields(required("tag", &Axis::tag), required("name", &Axis::name), required("min", &Axis::min),
                     required("default", &Axis::default_), required("max", &Axis::max), field("map", &Axis::map));
};

template <>
struct Record<Master> {
    static constexpr std::string_view name = "Master";
    // Every Master field is optional, including kerning and guides.
    static constexpr auto fields = json::fields(
        field("id", &Master::id), field("name", &Master::name), field("location", &Master::location),
        field("ascender", &Master::ascender), field("descender", &Master::descender),
        field("x_height", &Master::x_height), field("cap_height", &Master::cap_height),
        field("italic_angle", &Master::italic_angle), field("line_gap", &Master::line_gap),
        field("kerning", &Master::kerning), field("guides", &Master::guides));
};

template <>
struct Record<Instance> {
    static constexpr std::string_view name = "Instance";
    // Both keys may be left out.
    static constexpr auto fields =
        json::fields(field("name", &Instance::name), field("location", &Instance::location));
};

template <>
struct Record<Rule> {
    static constexpr std::string_view name = "Rule";
    // All five keys may be left out.
    static constexpr auto fields =
        json::fields(field("name", &Rule::name), field("axis", &Rule::axis), field("min", &Rule::min),
                     field("max", &Rule::max), field("subs", &Rule::subs));
};

// Every field may be missing and then keeps its value from `default_font`.
template <>
struct Record<Font> {
    static constexpr std::string_view name = "Font";
    // glyphs alone uses read_long_list<Glyph> instead of the plain list reader; cross goes through
    // the shared-pointer reader of side_records.h, and posters through the Poster record.
    static constexpr auto fields = json::fields(
        field("format", &Font::format), field("info", &Font::info), field("axes", &Font::axes),
        field("masters", &Font::masters), field("instances", &Font::instances),
        field("glyphs", &Font::glyphs, read_long_list<Glyph>),
        field("groups", &Font::groups), field("features", &Font::features), field("rules", &Font::rules),
        field("fixes", &Font::fixes), field("scans", &Font::scans), field("auto_features", &Font::auto_features),
        field("cross", &Font::cross), field("modules", &Font::modules), field("liquid", &Font::liquid),
        field("spacing", &Font::spacing), field("liquid_masters", &Font::liquid_masters),
        field("posters", &Font::posters));
    // The record is read into this value, so a missing key keeps what default_font gave it;
    // parse_project then adds the default master if masters is still empty.
    static Font make_default() { return default_font(); }
};

}  // namespace core::json
