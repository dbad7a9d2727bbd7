// One master of the font model as a UFO 3 document, the form the font compiler reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/segment.h"
#include "model/font.h"
#include "ufo/ufo_writer.h"

namespace core {

/// The UFO of one master: font info with the vertical metrics, every glyph
/// with a valid name that has a layer for the master (a stand-in does not
/// count), glyph order and skip-export list, the master's lib entries for the
/// compiler, groups and feature text (the master's own where it has them, else
/// the font's) and the master's kerning. What the UFO format cannot carry
/// (invalid names, kerning sides that resolve to nothing) is left out
/// silently. With `for_compile`, open contours, contours with fewer than two
/// on-curve nodes and background layers are left out. The feature text's
/// includes are left as written (the export takes them in). Never fails; when
/// `stopped` says so between two glyphs, what is made so far is given back.
OutUfo write_ufo_master(const Font& font, const Master& master, bool for_compile, const WriteStopped& stopped = {});

/// The kerning groups the master is built with: its own, else the font's.
const std::map<std::string, std::vector<std::string>>& master_groups(const Font& font, const Master& master);

/// One glyph layer as a UFO glyph: width, code points (scalar values, each
/// once), note, contours, components with valid base names, anchors (an
/// invalid name is dropped, the anchor kept) and the metric keys in its lib.
OutGlyph layer_to_ufo_glyph(const Glyph& glyph, const Layer& layer, bool for_compile);

/// The layer with its brush strokes inked for a font of two or more masters:
/// every stroke split at the corners of all the glyph's layers together and,
/// given the reference layer (the default master's), every run ringed (with or
/// without its hole), cut or rounded as in the reference and every curve
/// offset in as many parts as the master that needs most, so that the masters
/// stay compatible. Not merged.
Layer inked_contours(const Glyph& glyph, const Layer& layer, const Layer* reference = nullptr);

/// The glyph's layer for the master at the axes' defaults (the nearest one),
/// or none when the glyph has no layer there.
const Layer* default_master_layer(const Font& font, const Glyph& glyph);

/// The layer as the font compiler must receive it: a brush layer inked for
/// export (on its own for a font of at most one master, else with
/// `inked_contours`), any other layer as it is. Never fails.
Layer layer_for_export(const Font& font, const Glyph& glyph, const Layer& layer);

/// Contours with nodes as UFO contours, point for node; empty contours are
/// skipped, and with `for_compile` open ones and those with fewer than two
/// on-curve nodes as well.
std::vector<UfoContour> contours_to_ufo(const std::vector<Contour>& contours, bool for_compile);

/// The component links of one master as its written UFO keeps them. The
/// glyphs are walked in glyph order, depth first through the components that
/// resolve to a glyph with a layer for the master: a component whose base is
/// on the current chain would send the compiler round a cycle, and is left out
/// (the review drawing never follows it either). Each glyph's extent is
/// computed once, on the links that stay; the work grows with the number of
/// glyphs and components, whatever their nesting.
struct MasterComponents {
    /// By glyph position: the base names of the layer's components left out.
    std::vector<std::vector<std::string>> cut;
    /// By glyph position: the extent of the layer with its kept components,
    /// brush strokes widened by half the widest brush; none when it draws
    /// nothing or the glyph has no layer for the master.
    std::vector<std::optional<Rect>> bounds;
};

MasterComponents master_components(const Font& font, std::string_view master_id);

/// The extent of the layer's drawing in one master, as `master_components`
/// gives it for a layer of the font; for another layer, its own drawing and
/// its components' extents. None when it draws nothing.
std::optional<Rect> glyph_bounds(const Font& font, const Layer& layer, std::string_view master_id);

/// One line for each glyph that has components left out in some master
/// (`master_components`), naming the glyph and those bases, in glyph order.
std::vector<std::string> component_cycle_report(const Font& font);

/// The OS/2 weight class, 1…1000: the master's "wght" location when it has
/// one, else the first weight word of its name ("semibold" before "bold"), else 400.
std::uint32_t weight_from_style_name(const Master& master);

/// "{family}-{style}" in ASCII letters and digits ("Fonte" for an empty
/// family, no "-" for an empty style), at most 63 bytes: a PostScript name.
std::string ufo_file_stem(std::string_view family, std::string_view style);

/// The name with each character that is no letter or digit replaced by "_"
/// ("-" kept), accented letters transliterated; "Fonte" when that is empty.
std::string sanitize_file_stem(std::string_view name);

}  // namespace core
