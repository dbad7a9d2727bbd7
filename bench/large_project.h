// The large project text the project-file benchmarks read: generated, never stored.
#pragma once

#include <string>

#include "json/writer.h"

namespace bench {

using core::json::Value;

// 5,000 glyphs in 3 masters, each layer two closed contours of 12 nodes,
// a component, two anchors; pretty-printed as the program's files are.
inline const std::string& large_project() {
    // The lambda runs once, on the first call, and builds the whole text; every later call returns
    // the same string without rebuilding it.
    static const std::string text = [] {
        const char* masters[] = {"m01", "m02", "m03"};
        Value glyphs = Value::array();
        // 5,000 glyphs × 3 masters × 2 contours × 12 nodes gives 360,000 nodes in the text.
        for (int g = 0; g < 5000; ++g) {
            Value layers = Value::object();
            for (int m = 0; m < 3; ++m) {
                Value contours = Value::array();
                for (int c = 0; c < 2; ++c) {
                    Value nodes = Value::array();
                    for (int n = 0; n < 12; ++n) {
                        Value node = Value::object();
                        // x = 10n + 0.5c + g % 97, so glyph 100, contour 1, node 2 gets 20 + 0.5 +
                        // 3 = 23.5; the g % 97 term keeps neighbouring glyphs from writing
                        // identical numbers.
                        node.set("x", 10.0 * n + 0.5 * c + g % 97);
                        // y = 700.25 − 35n + m, so node 11 of master 2 gets 700.25 − 385 + 2 =
                        // 317.25, keeping a fractional part in every y.
                        node.set("y", 700.25 - 35.0 * n + m);
                        // Kinds cycle by n % 3: node 0 is Curve, 1 Off, 2 Line, then repeat.
                        node.set("kind", n % 3 == 0 ? "Curve" : n % 3 == 1 ? "Off" : "Line");
                        node.set("smooth", n % 4 == 0);
                        node.set("star", false);
                        nodes.push(std::move(node));
                    }
                    Value contour = Value::object();
                    contour.set("nodes", std::move(nodes));
                    contour.set("closed", true);
                    contours.push(std::move(contour));
                }
                Value layer = Value::object();
                // Width = 500 + g % 300 + 20m, so glyph 350 in master 1 is 500 + 50 + 20 = 570.
                layer.set("width", 500.0 + g % 300 + 20 * m);
                layer.set("contours", std::move(contours));
                layer.set("components", Value::Array{Value(Value::Object{
                                            {"base", "acutecomb"},
                                            {"xform", Value::Array{1.0, 0.0, 0.0, 1.0, 120.0, -4.5}}})});
                layer.set("anchors", Value::Array{Value(Value::Object{{"name", "top"}, {"x", 250.0}, {"y", 700.0}}),
                                                  Value(Value::Object{{"name", "bottom"}, {"x", 250.0}, {"y", 0.0}})});
                // Layers are keyed by the master id, the same ids listed under "masters" below.
                layers.set(masters[m], std::move(layer));
            }
            Value glyph = Value::object();
            glyph.set("name", "glyph" + std::to_string(g));
            // Code points run from 0xE000 to 0xE000 + 4999 = 0xF387, all inside the Unicode
            // Private Use Area.
            glyph.set("unicodes", Value::Array{0xE000 + g});
            glyph.set("layers", std::move(layers));
            glyph.set("export", true);
            glyphs.push(std::move(glyph));
        }
        Value masters_list = Value::array();
        for (int m = 0; m < 3; ++m)
            masters_list.push(Value(Value::Object{{"id", masters[m]},
                                                  {"name", m == 0 ? "Light" : m == 1 ? "Regular" : "Bold"},
                                                  {"location", Value::Object{{"wght", 300.0 + 200 * m}}}}));
        Value font = Value::object();
        font.set("format", "vellumar/1");
        font.set("info", Value::Object{{"family", "Banc d'essai"}, {"upm", 1000}});
        font.set("axes", Value::Array{Value(Value::Object{
                             {"tag", "wght"}, {"name", "Weight"}, {"min", 300.0}, {"default", 400.0}, {"max", 700.0}})});
        font.set("masters", std::move(masters_list));
        font.set("glyphs", std::move(glyphs));
        // Serialized once; the benchmarks read this pretty-printed string, not the Value tree.
        return core::json::to_pretty_string(font);
    }();
    return text;
}

}  // namespace bench
