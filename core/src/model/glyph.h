// Glyphs and their drawings: layers, contours, nodes, components, anchors, guides, notes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/brush.h"
#include "model/liquid.h"
#include "model/module_grid.h"
#include "model/scan_image.h"

namespace core {

enum class NodeKind : std::uint8_t { Move, Line, Curve, Off };

/// One point of a contour, in font units with y up.
struct Node {
    double x = 0;
    double y = 0;
    NodeKind kind = NodeKind::Line;
    bool smooth = false;
    bool star = false;
    std::optional<double> w;    ///< pen pressure 0…1 for inking; absent counts as 1
    std::optional<double> cap;  ///< end-cut angle in degrees, at stroke ends only

    bool operator==(const Node&) const = default;
};

/// Closed contours are outlines, open ones are strokes.
struct Contour {
    std::vector<Node> nodes;
    bool closed = false;
    std::optional<Brush> ink;  ///< used only when the layer carries a brush

    bool operator==(const Contour&) const = default;
};

/// Affine transform [a, b, c, d, e, f]: (x, y) -> (a·x + c·y + e, b·x + d·y + f).
using Xform = std::array<double, 6>;

struct Component {
    std::string base;
    Xform xform{1, 0, 0, 1, 0, 0};

    bool operator==(const Component&) const = default;
};

struct Anchor {
    std::string name;
    double x = 0;
    double y = 0;

    bool operator==(const Anchor&) const = default;
};

struct Guide {
    double x = 0;
    double y = 0;
    double angle = 0;
    bool locked = false;

    bool operator==(const Guide&) const = default;
};

struct Note {
    double x = 0;
    double y = 0;
    std::string text;

    bool operator==(const Note&) const = default;
};

/// One master's drawing of a glyph.
struct Layer {
    double width = 0;
    std::vector<Contour> contours;
    std::vector<Component> components;
    std::vector<Anchor> anchors;
    std::vector<Guide> guides;
    std::optional<Brush> ink;
    std::vector<Contour> background;
    std::optional<std::string> lsb_key;
    std::optional<std::string> rsb_key;
    std::optional<std::string> width_key;
    std::vector<Note> notes;
    std::optional<ScanImage> image;
    /// Made by an import where the source has no drawing of the glyph for this
    /// master: shown empty, but the sources written for the compiler leave the
    /// glyph out of that master, as the designer's own document does.
    bool stand_in = false;

    bool operator==(const Layer&) const = default;
};

/// A stand-in layer that nothing has been drawn into since the import.
inline bool is_stand_in(const Layer& layer) {
    return layer.stand_in && layer.contours.empty() && layer.components.empty() && layer.anchors.empty() &&
           !layer.ink;
}

/// A glyph with its drawing in every master. `layers` is keyed by master id, or
/// by the braced location of an intermediate layer such as "{wght=500}".
struct Glyph {
    std::string name;
    std::vector<std::uint32_t> unicodes;
    std::map<std::string, Layer> layers;
    bool exported = false;  ///< the file's key `export`
    std::optional<std::uint8_t> mark;
    std::string note;
    std::vector<ModuleCell> modules;
    std::vector<LiquidStroke> liquid;
    /// A Glyphs source's nonspacing mark: the source's own build gives it no
    /// advance, while its layers keep the width it is drawn with.
    bool no_advance_in_build = false;

    bool operator==(const Glyph&) const = default;
};

}  // namespace core
