// A whole font written as one UFO per master and, for a variable font, a designspace document.
#pragma once

#include <filesystem>

#include "model/font.h"
#include "result.h"

namespace core {

/// Writes the font into `folder` (created with its parents): one UFO per
/// master, in master order, and when the font has an axis and more than one
/// master a designspace document with axes, rules, sources (intermediate
/// layers included, each in the UFO of its nearest master), instances and a
/// lib with the rules' feature and the glyphs not to export.
/// Returns the path to compile: the designspace, else the first master's UFO.
/// The feature text is composed first when `auto_features` is set. Fails with
/// the system's or the writer's error text; UFOs already written then stay.
Result<std::filesystem::path> export_designspace(const Font& font, const std::filesystem::path& folder,
                                                 bool for_compile);

}  // namespace core
