// UFO import: one UFO folder into the font model, as one master.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/font.h"
#include "result.h"
#include "ufo/ufo_reader.h"

namespace core {

/// Reads a UFO folder into a new document with the single master "m01".
/// Fails with the UFO reader's text unchanged (see `read_ufo`); never
/// returns a partial document.
Result<Font> load_ufo(const std::filesystem::path& path);

/// A new master with id `id`, its metrics from the font information (the
/// defaults scale with the UFO's units per em as written), the kerning and
/// the lib entries the compiler reads.
Master master_from_fontinfo(const UfoSource& ufo, std::string id);

/// Overwrites the font's naming, version and units per em from the font
/// information, and its feature code with the UFO's feature file.
void info_from_fontinfo(Font& font, const UfoSource& ufo);

/// Adds the UFO's glyphs as the drawings of master `master_id`: glyphs the font
/// holds (by name) receive the layer, the others are appended in the UFO's
/// glyph order (then the rest in byte order), each with its background from
/// the layer "public.background". Groups the font lacks are added.
void read_ufo_master(Font& font, const UfoSource& ufo, const std::string& master_id);

/// One UFO glyph as a model layer, without background: contours (quadratic
/// ones raised to cubic), components, named anchors, metric keys.
Layer layer_from_ufo_glyph(const UfoGlyph& glyph);

/// Sets the layer's metric keys from a glyph lib: our key when present, else
/// the Glyphs editor's; only a non-empty text counts.
void read_metric_keys(const XmlPlist& glyph_lib, Layer& layer);

/// The text entries of the lib array under `key`; entries of other kinds, a
/// value that is not an array and a missing key count as no entry.
std::vector<std::string_view> lib_names(const XmlPlist& lib, std::string_view key);

/// The folder that the relative includes of the UFO's feature code resolve
/// against, as the compiler takes it: the folder holding the UFO, absolute.
std::string feature_include_folder(const std::filesystem::path& ufo_path);

/// The UFO's feature file as the compiler names it in its messages: absolute.
std::string feature_file_path(const std::filesystem::path& ufo_path);

/// Gives every glyph a stand-in (an empty layer, 0.6 em wide, marked as not in
/// the source) for each master it lacks, then rebuilds the glyph-name index.
void add_missing_layers(Font& font);

}  // namespace core
