/*
 * Turns boolean results back into clean model contours and uses this for two layer edits.
 * rebuild_contours rounds each contour, merges nodes that nearly coincide and cleans the result.
 * merge_closed_contours unions the closed contours. fuse_joins strokes the chosen contours with a
 * pen and then adds the stroke to the closed bodies or takes it away. Both edits pass results
 * through append_rebuilt, put the untouched contours after them and reorient the layer.
 */
#include "edit/merge.h"

#include <algorithm>
#include <cmath>

#include "edit/clean_contour.h"
#include "edit/edit_node.h"
#include "edit/orient.h"
#include "edit/path_boolean.h"
#include "geometry/path_ops.h"
#include "model/outline.h"

namespace core {

namespace {

double gap(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// A handle closer than half a unit to its node counts as absent.
bool handle_reaches(const std::optional<Point>& h, Point from) { return h && gap(*h, from) >= 0.5; }

bool keepable(const Contour& c) {
    const auto on = std::count_if(c.nodes.begin(), c.nodes.end(), [](const Node& n) { return n.kind != NodeKind::Off; });
    // Sign is ignored here, since orientation is set afterwards by orient_contours.
    return on >= 2 && std::abs(contour_signed_area(c)) > 0.5;
}

void append_rebuilt(const std::vector<Path>& paths, std::vector<Contour>& out) {
    for (const Path& p : paths)
        for (Contour& c : rebuild_contours(p))
            if (keepable(c)) out.push_back(std::move(c));
}

}  // namespace

std::vector<Contour> rebuild_contours(const Path& path) {
    std::vector<Contour> out = contours_from_path(path.elements);
    for (Contour& contour : out) {
        for (Node& n : contour.nodes) {
            // Rounding first lets points the boolean left a fraction apart meet; for example, 10.4
            // and 9.6 both become 10.
            n.x = std::round(n.x);
            n.y = std::round(n.y);
        }
        const std::vector<EditNode> e = segments_from_contour(contour);
        std::vector<EditNode> f;
        for (const EditNode& n : e) {
            if (f.empty()) {
                f.push_back(n);
                continue;
            }
            EditNode& last = f.back();
            // A node within half a unit of the last kept one, with neither joining handle reaching
            // out, is absorbed, and the kept node inherits its out handle so the next curve
            // survives.
            if (gap(last.at(), n.at()) >= 0.5 || handle_reaches(last.out_handle, last.at()) ||
                handle_reaches(n.in_handle, n.at())) {
                f.push_back(n);
            } else {
                last.out_handle = n.out_handle;
            }
        }
        // A last node that repeats the first is dropped, and its in handle moves to the front so
        // the closing curve is kept.
        if (f.size() > 2 && gap(f.back().at(), f.front().at()) < 0.5 && !f.back().out_handle && !f.front().in_handle) {
            f.front().in_handle = f.back().in_handle;
            f.pop_back();
        }
        contour = contour_from_segments(f, contour.closed);
        clean_contour(contour);
    }
    return out;
}

bool merge_closed_contours(Layer& layer) {
    std::vector<Contour> open;
    Path all;
    for (const Contour& c : layer.contours) {
        if (c.closed)
            append_contour_to_path(c, all);
        else
            open.push_back(c);
    }
    if (all.empty()) return true;
    const auto united = path_union(all, FillRule::NonZero);
    if (!united) return false;
    std::vector<Contour> merged;
    append_rebuilt(*united, merged);
    merged.insert(merged.end(), std::make_move_iterator(open.begin()), std::make_move_iterator(open.end()));
    layer.contours = std::move(merged);
    orient_contours(layer);
    return true;
}

bool fuse_joins(Layer& layer, const std::vector<std::size_t>& selection, double rx, double ry, int pass, bool round) {
    if (layer.contours.empty()) return false;
    // Both radii are clamped to at least 0.25. k is rx over ry, so rx 10 and ry 5 give k 2.
    // Scaling by k before stroking with a round pen of radius r, and by 1/k afterwards, makes the
    // pen elliptical.
    const double r = std::max(std::abs(rx), 0.25);
    const double k = r / std::max(std::abs(ry), 0.25);
    const StrokeStyle style{round, round ? 4.0 : 8.0};
    std::vector<Contour> aside;
    Path strokes, bodies;
    bool stroked = false;
    for (std::size_t i = 0; i < layer.contours.size(); ++i) {
        const Contour& c = layer.contours[i];
        if (!selection.empty() && std::find(selection.begin(), selection.end(), i) == selection.end()) {
            aside.push_back(c);
            continue;
        }
        Path p;
        append_contour_to_path(c, p);
        p = transform_path(std::move(p), Affine{1, 0, 0, k, 0, 0});
        const auto outline = stroke_outline(p, 2 * r, style, 0.1);
        if (!outline) return false;
        strokes.elements.insert(strokes.elements.end(), outline->elements.begin(), outline->elements.end());
        stroked = true;
        // Only closed contours become bodies; open ones contribute just their stroke.
        if (c.closed) bodies.elements.insert(bodies.elements.end(), p.elements.begin(), p.elements.end());
    }
    if (!stroked) return false;
    // A union with an empty path merges the overlapping per-contour outlines into one sweep.
    const auto pen = path_boolean(strokes, Path{}, FillRule::NonZero, BooleanOp::Union);
    if (!pen) return false;
    Path swept;
    for (const Path& p : *pen) swept.elements.insert(swept.elements.end(), p.elements.begin(), p.elements.end());
    // Pass 0 adds the sweep; any other pass value subtracts it.
    const auto result =
        path_boolean(bodies, swept, FillRule::NonZero, pass == 0 ? BooleanOp::Union : BooleanOp::Difference);
    if (!result) return false;
    std::vector<Path> unscaled;
    // The scaling is undone before the rebuild rounds coordinates, so whole units are in the
    // layer's space.
    for (const Path& p : *result) unscaled.push_back(transform_path(p, Affine{1, 0, 0, 1 / k, 0, 0}));
    std::vector<Contour> fused;
    append_rebuilt(unscaled, fused);
    fused.insert(fused.end(), std::make_move_iterator(aside.begin()), std::make_move_iterator(aside.end()));
    layer.contours = std::move(fused);
    orient_contours(layer);
    return true;
}

}  // namespace core
