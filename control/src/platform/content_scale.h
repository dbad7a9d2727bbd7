// The display's content scale: the screens lay out in points, the window shows device pixels.
//
// The toolkit's coordinates are points. The shell tells it the display size in points and the
// scale from points to the framebuffer's pixels (the toolkit's framebuffer scale), which the
// renderer applies; the fonts are rasterised at their size in pixels, so that text stays
// crisp. What must land on whole pixels (hairlines, the metric lines, the glyphs of a text at a
// fractional scale) asks here where the pixels are.
#pragma once

struct ImDrawData;

namespace control {

/// The scale the interface is drawn at for the window system's content scale (GLFW's, per
/// axis): the horizontal one, 1 when it is not a finite positive number, kept within 0.5 to 4.
float content_scale(float x_scale, float y_scale);

/// The current toolkit context's scale from points to pixels (its framebuffer scale); 1
/// without a context or with a scale that content_scale would refuse.
float display_scale();

/// The point nearest to `points` that falls on a pixel edge at the scale.
float snap_to_pixels(float points, float scale);

/// The width in points of a line one point wide, made whole pixels: one pixel at most scales
/// below 1.5, two from 1.5 to 2.5…, so that it never straddles a pixel at partial intensity.
float pixel_line_width(float scale);

/// Moves the text glyphs (the quads whose texture coordinates are not the atlas's white pixel)
/// of the frame's drawing onto pixel edges at the drawing's framebuffer scale, so that text is
/// never resampled between pixels at a fractional scale. The letters of one text move together,
/// by the least amount that puts its first letter on an edge, so that they keep the distances
/// the layout gave them. Shapes (drawn with the white pixel) stay where they are. Nothing moves
/// at scale 1.
void place_glyphs_on_pixels(ImDrawData& drawn, float white_u, float white_v);

}  // namespace control
