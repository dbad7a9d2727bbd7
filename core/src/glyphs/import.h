// Glyphs files and packages into the font model: naming, masters, axes, instances, glyphs, kerning, features.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "glyphs/reader.h"
#include "model/font.h"
#include "result.h"

namespace core {

/// Opens a ".glyphs" file or a ".glyphspackage" folder as a `Font`. Fails with
/// the Glyphs-file reader's own English text (see `glyphs::read_glyphs_file`),
/// or with "fichier Glyphs sans master" when the file defines no master.
Result<Font> import_glyphs_project(const std::filesystem::path& path);

/// One model master per master of the file, in file order, with ids m01, m02…,
/// locations keyed by axis tag, metrics (defaults proportional to the em when a
/// metric is missing) and the master's left-to-right kerning with the group
/// sides renamed by `kern_group_name`. Never fails.
std::vector<Master> convert_glyphs_masters(const std::vector<glyphs::GlyphsMaster>& masters,
                                           const std::vector<glyphs::GlyphsAxis>& axes,
                                           std::uint16_t units_per_em,
                                           const std::vector<glyphs::MasterKerning>& kerning_ltr);

/// One layer of the file as a model layer: width, contours (paths holding a
/// quadratic node are left out), components and anchors. Never fails.
Layer convert_glyphs_layer(const glyphs::GlyphsLayer& layer);

/// A kerning side as the model names it: "@MMK_L_x" becomes "public.kern1.x",
/// "@MMK_R_x" becomes "public.kern2.x", anything else stays as it is.
std::string kern_group_name(std::string_view side);

}  // namespace core
