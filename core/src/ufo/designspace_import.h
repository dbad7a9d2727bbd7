// Designspace import: a designspace document and its UFO sources into one multi-master font.
#pragma once

#include <filesystem>
#include <vector>

#include "model/font.h"
#include "result.h"
#include "ufo/designspace.h"

namespace core {

/// Reads a designspace document and the UFOs it names: axes with their maps,
/// one master per master source (ids m01, m02… by position among all
/// sources), intermediate layers from layer sources, instances and rules
/// (each with every condition of every condition set, conditions on axes the
/// document lacks passed over), with the rules' processing order and the
/// feature the document's lib names for them. The default source (the first
/// at the default of every axis, else the first master source) gives the
/// font's info, feature code, code points, groups and glyph order, as it does
/// for the compiler; the document's "public.skipExportGlyphs", when it has
/// one, decides which glyphs are exported.
/// Fails with the designspace reader's text, with "<file name> : <UFO
/// reader's text>" for a source that cannot be read, or with "designspace
/// sans source" when no source is a master; never returns a partial font.
Result<Font> load_designspace(const std::filesystem::path& path);

/// A source's or instance's location in user coordinates, keyed by axis tag:
/// the user value, else the design value mapped back through the axis map.
/// Dimensions that name no axis are ignored.
Location source_location(const std::vector<DocumentAxis>& axes, const DocumentLocation& location);

}  // namespace core
