/*
 * Draws the interface's line icons. icon_grid fits a centred 20 x 20 grid into a rectangle, and a
 * Pen built on that grid turns grid coordinates into screen points and adds polylines and circles
 * to the draw list, all in one colour and one stroke width. paint_icon and paint_action_icon
 * choose an icon's strokes by its enum value, with grid y growing downwards. A colour with zero
 * alpha adds no shapes.
 */
#include "ui/icons.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace control {

namespace {

struct Pen {
    ImDrawList* painter;
    IconGrid grid;
    ImU32 colour;

    // Grid to screen: with a unit of 1.5 and an origin of (5, 0), grid point (10, 10) lands at
    // (20, 15).
    ImVec2 at(float gx, float gy) const { return {grid.origin_x + gx * grid.unit, grid.origin_y + gy * grid.unit}; }

    void path(std::initializer_list<ImVec2> points, bool closed = false) const {
        std::vector<ImVec2> screen;
        screen.reserve(points.size());
        for (ImVec2 p : points) screen.push_back(at(p.x, p.y));
        stroke(screen, closed);
    }

    void stroke(const std::vector<ImVec2>& screen, bool closed) const {
        // Fully transparent colours are skipped by testing the alpha byte of the packed colour;
        // the polyline's thickness is the grid's stroke width.
        if ((colour & IM_COL32_A_MASK) == 0) return;
        painter->AddPolyline(screen.data(), int(screen.size()), colour, closed ? ImDrawFlags_Closed : 0, grid.stroke);
    }

    void circle(float gx, float gy, float radius) const {
        if ((colour & IM_COL32_A_MASK) == 0) return;
        // Zero segments lets the toolkit choose the circle's segment count from its radius.
        painter->AddCircle(at(gx, gy), radius * grid.unit, colour, 0, grid.stroke);
    }

    void eye() const {
        std::vector<ImVec2> lids;
        // The eye is one closed outline: 13 points of the upper lid from x 2 to 18, then the lower
        // lid back from 18 to 2, each a half sine of height 5 about y 10. The pupil is a circle of
        // radius 2.5 in the middle.
        for (int i = 0; i <= 12; ++i) {
            float a = float(std::numbers::pi) * float(i) / 12;
            lids.push_back(at(2 + 16 * float(i) / 12, 10 - 5 * std::sin(a)));
        }
        for (int i = 12; i >= 0; --i) {
            float a = float(std::numbers::pi) * float(i) / 12;
            lids.push_back(at(2 + 16 * float(i) / 12, 10 + 5 * std::sin(a)));
        }
        stroke(lids, true);
        circle(10, 10, 2.5f);
    }

    void tray() const { path({{3.5f, 13.5f}, {3.5f, 16.5f}, {16.5f, 16.5f}, {16.5f, 13.5f}}); }
};

}  // namespace

IconGrid icon_grid(ImVec2 min, ImVec2 max) {
    IconGrid grid;
    // Example, a 40 x 30 rectangle at the origin: unit 30 / 20 = 1.5, origin (20 − 15, 15 − 15) =
    // (5, 0), stroke max(2.1, 1) = 2.1. The shorter side sets the unit, so the icon stays square
    // and centred, and the stroke never drops below one point.
    grid.unit = std::min(max.x - min.x, max.y - min.y) / 20;
    grid.origin_x = (min.x + max.x) / 2 - 10 * grid.unit;
    grid.origin_y = (min.y + max.y) / 2 - 10 * grid.unit;
    grid.stroke = std::max(1.4f * grid.unit, 1.0f);
    return grid;
}

void paint_icon(ImDrawList* painter, ImVec2 min, ImVec2 max, IconKind icon, std::uint32_t colour) {
    Pen pen{painter, icon_grid(min, max), colour};
    switch (icon) {
        case IconKind::Plus:
            pen.path({{10, 4}, {10, 16}});
            pen.path({{4, 10}, {16, 10}});
            break;
        case IconKind::Picture:
            pen.path({{4, 4}, {16, 4}, {16, 16}, {4, 16}}, true);
            pen.path({{4, 13}, {8, 9}, {11, 12}, {13, 10}, {16, 13}});
            break;
        case IconKind::Eye: pen.eye(); break;
        case IconKind::StruckEye:
            pen.eye();
            // The slash runs from bottom left to top right across the eye.
            pen.path({{4, 16}, {16, 4}});
            break;
        case IconKind::ChevronRight: pen.path({{8, 6}, {12, 10}, {8, 14}}); break;
        case IconKind::Cross:
            pen.path({{6, 6}, {14, 14}});
            pen.path({{14, 6}, {6, 14}});
            break;
    }
}

void paint_action_icon(ImDrawList* painter, ImVec2 min, ImVec2 max, ActionIcon icon, std::uint32_t colour) {
    Pen pen{painter, icon_grid(min, max), colour};
    switch (icon) {
        case ActionIcon::Flag:
            pen.path({{5, 17.5f}, {5, 3}});
            pen.path({{5, 3.5f}, {8, 2.8f}, {11, 4.2f}, {15, 3.5f}, {15, 11}, {11, 11.7f}, {8, 10.3f}, {5, 11}}, true);
            break;
        case ActionIcon::ChevronLeft: pen.path({{12, 6}, {8, 10}, {12, 14}}); break;
        case ActionIcon::Export:
            pen.path({{10, 3}, {10, 13}});
            pen.path({{6, 9}, {10, 13}, {14, 9}});
            pen.tray();
            break;
        case ActionIcon::Import:
            pen.path({{10, 13}, {10, 3}});
            pen.path({{6, 7}, {10, 3}, {14, 7}});
            pen.tray();
            break;
        case ActionIcon::Magnifier:
            pen.circle(9, 9, 5);
            pen.path({{13, 13}, {17, 17}});
            break;
        case ActionIcon::Copy:
            pen.path({{7, 7}, {16, 7}, {16, 16}, {7, 16}}, true);
            pen.path({{4, 13}, {4, 4}, {13, 4}});
            break;
        case ActionIcon::History: {
            std::vector<ImVec2> arc;
            // A clock face: 19 points of radius 6.5 about (10, 10), from −2.6 to 2.0 radians. The
            // arc starts near (4.4, 6.6), which is the middle point of the arrowhead drawn next;
            // the last path draws the hands.
            for (int i = 0; i <= 18; ++i) {
                float a = float(i) * 4.6f / 18 - 2.6f;
                arc.push_back(pen.at(10 + 6.5f * std::cos(a), 10 + 6.5f * std::sin(a)));
            }
            pen.stroke(arc, false);
            pen.path({{2.5f, 4.5f}, {4.4f, 6.6f}, {6.8f, 5}});
            pen.path({{10, 6.5f}, {10, 10}, {12.5f, 11.5f}});
            break;
        }
        case ActionIcon::Folder:
            pen.path({{3, 5}, {8, 5}, {9.5f, 7}, {17, 7}, {17, 15.5f}, {3, 15.5f}}, true);
            break;
    }
}

}  // namespace control
