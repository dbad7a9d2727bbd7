#include "glyphs/anchor_propagation.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

#include "brush/layer_outline.h"
#include "geometry/path_ops.h"

namespace core {

namespace {

// A layer of the font as the propagation goes through it: no layer is added or removed
// meanwhile, so the map's key and value stay where they are.
struct LayerRef {
    std::size_t glyph = 0;
    const std::string* id = nullptr;  ///< the layer's key in its glyph's map
    Layer* layer = nullptr;
};

bool is_mark(const Layer& layer) {
    return std::any_of(layer.anchors.begin(), layer.anchors.end(),
                       [](const Anchor& a) { return a.name.starts_with("_"); });
}

// Whether the layer has "_" and `name`: the anchor a mark sits on `name` with.
bool has_mark_anchor(const Layer& layer, std::string_view name) {
    return std::any_of(layer.anchors.begin(), layer.anchors.end(), [&](const Anchor& a) {
        return a.name.size() == name.size() + 1 && a.name.front() == '_' && std::string_view(a.name).substr(1) == name;
    });
}

// A composite mark such as "circumflexcomb_tildecomb".
bool is_ligature_mark(std::string_view name) { return !name.starts_with("_") && name.find('_') != std::string_view::npos; }

Point moved(const Component& component, const Anchor& anchor) {
    return Affine::from_array(component.xform).apply({anchor.x, anchor.y});
}

constexpr unsigned kMaxDepth = 64;

class Propagation {
public:
    Propagation(Font& font, const GlyphsLinks& links) : m_font(font), m_links(links) {}

    void run() {
        std::size_t layers = 0;
        for (const Glyph& g : m_font.glyphs) layers += g.layers.size();
        m_visited.reserve(layers);
        for (std::size_t g = 0; g < m_font.glyphs.size(); ++g)
            for (auto& entry : m_font.glyphs[g].layers) visit({g, &entry.first, &entry.second}, 0);
    }

private:
    const GlyphsLayerLinks* links_of(const LayerRef& ref) const {
        const auto glyph = m_links.find(m_font.glyphs[ref.glyph].name);
        if (glyph == m_links.end()) return nullptr;
        const auto layer = glyph->second.find(*ref.id);
        return layer == glyph->second.end() ? nullptr : &layer->second;
    }

    std::optional<LayerRef> component_layer(const Component& component, const std::string& id,
                                            const std::string& master_id) const {
        const auto base = find_glyph_index(m_font, component.base);
        if (!base) return std::nullopt;
        auto& layers = m_font.glyphs[*base].layers;
        if (const auto it = layers.find(id); it != layers.end()) return LayerRef{*base, &it->first, &it->second};
        if (const auto it = layers.find(master_id); it != layers.end()) return LayerRef{*base, &it->first, &it->second};
        return std::nullopt;
    }

    static Layer& layer_at(const LayerRef& ref) { return *ref.layer; }

    // Squared distance from the origin to the lower left corner of what the
    // component draws; an empty drawing is farthest.
    double distance_to_origin(const Component& component, const LayerRef& ref) const {
        const Path drawn = transform_path(glyph_outline(m_font, m_font.glyphs[ref.glyph].name, *ref.id),
                                          Affine::from_array(component.xform));
        const std::optional<Rect> box = path_bounds(drawn);
        if (!box) return std::numeric_limits<double>::infinity();
        return box->x0 * box->x0 + box->y0 * box->y0;
    }

    void visit(const LayerRef& ref, unsigned depth) {
        if (!m_visited.insert(ref.layer).second) return;
        const GlyphsLayerLinks* links = links_of(ref);
        const std::string& master_id = links ? links->master_id : *ref.id;
        struct Part {
            std::size_t index;
            LayerRef layer;
        };
        std::vector<Part> bases, marks;
        // The anchor names of the bases, in order, each once. Views into the anchors of
        // layers below, which are done (or, in a cycle, wait on this one) and change no more.
        std::vector<std::string_view> names;
        const std::vector<Component>& components = layer_at(ref).components;
        for (std::size_t i = 0; i < components.size(); ++i) {
            const std::optional<LayerRef> below = component_layer(components[i], *ref.id, master_id);
            if (!below) continue;
            // A chain of components as deep as a hostile file likes must not
            // exhaust the stack; one that deep is taken as it stands.
            if (depth < kMaxDepth) visit(*below, depth + 1);
            const Layer& drawn = layer_at(*below);
            if (is_mark(drawn)) {
                marks.push_back({i, *below});
            } else {
                bases.push_back({i, *below});
                for (const Anchor& a : drawn.anchors) names.push_back(a.name);
            }
        }
        if (!marks.empty() && bases.empty() && is_ligature_mark(m_font.glyphs[ref.glyph].name)) {
            // The first of the nearest, as Python's min() picks it.
            auto nearest = marks.begin();
            double best = distance_to_origin(components[nearest->index], nearest->layer);
            for (auto it = std::next(marks.begin()); it != marks.end(); ++it) {
                const double d = distance_to_origin(components[it->index], it->layer);
                if (d < best) {
                    nearest = it;
                    best = d;
                }
            }
            bases.push_back(*nearest);
            marks.erase(nearest);
            for (const Anchor& a : layer_at(bases.back().layer).anchors) names.push_back(a.name);
        }
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());

        std::map<std::string, Point> added;
        const Layer& own = layer_at(ref);
        std::vector<std::pair<const Anchor*, const Component*>> found;
        for (const std::string_view name : names) {
            // "top_1" or even "topright" already on the layer keeps "top" off it.
            if (std::any_of(own.anchors.begin(), own.anchors.end(),
                            [&](const Anchor& a) { return a.name.starts_with(name); }))
                continue;
            found.clear();
            for (const Part& base : bases) {
                const auto& anchors = layer_at(base.layer).anchors;
                const auto a = std::find_if(anchors.begin(), anchors.end(), [&](const Anchor& x) { return x.name == name; });
                if (a != anchors.end()) found.emplace_back(&*a, &components[base.index]);
            }
            if (found.size() == 1) added[std::string(name)] = moved(*found[0].second, *found[0].first);
            else
                for (std::size_t k = 0; k < found.size(); ++k)
                    added[std::string(name) + "_" + std::to_string(k + 1)] = moved(*found[k].second, *found[k].first);
        }
        for (const Part& mark : marks) {
            const Component& component = components[mark.index];
            static const std::string none;
            const std::string& attached =
                links && mark.index < links->component_anchors.size() ? links->component_anchors[mark.index] : none;
            const Layer& drawn = layer_at(mark.layer);
            for (const Anchor& a : drawn.anchors) {
                // A mark set on a named anchor gives it each of its anchors in
                // turn, so its last one stays there: glyphsLib's way.
                if (!attached.empty() && added.contains(attached)) added[attached] = moved(component, a);
                else if (added.contains(a.name) && has_mark_anchor(drawn, a.name)) added[a.name] = moved(component, a);
            }
        }
        Layer& out = layer_at(ref);
        for (const auto& [name, at] : added) out.anchors.push_back({name, at.x, at.y});
    }

    Font& m_font;
    const GlyphsLinks& m_links;
    std::unordered_set<const Layer*> m_visited;
};

}  // namespace

void propagate_anchors(Font& font, const GlyphsLinks& links) { Propagation(font, links).run(); }

}  // namespace core
