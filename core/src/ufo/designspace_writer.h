// A whole font written as one UFO per master and, for a variable font, a designspace document.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "features/feature_includes.h"
#include "model/font.h"
#include "result.h"
#include "ufo/ufo_writer.h"

namespace core {

/// Writes the font into `folder` (created with its parents): one UFO per
/// master, in master order, and when the font has an axis and more than one
/// master a designspace document with axes, rules, sources (intermediate
/// layers included, each in the UFO of its nearest master), instances and a
/// lib with the rules' feature and the glyphs not to export.
/// Returns the path to compile: the designspace, else the first master's UFO.
/// The feature text is composed first when `auto_features` is set. Fails with
/// the system's or the writer's error text, or, before a master's UFO is written,
/// with `unwritable_names_error`'s (a glyph, group or anchor name that no XML file
/// can hold); UFOs already written then stay.
Result<std::filesystem::path> export_designspace(const Font& font, const std::filesystem::path& folder,
                                                 bool for_compile);

/// One written UFO's feature file, with the includes it took in.
struct WrittenFeatures {
    std::string copy;  ///< the feature file in the build folder, as the compiler names it
    ExpandedFeatures code;
};

/// What `export_compile_sources` wrote: the path to compile and the feature
/// files whose lines came from the designer's files.
struct CompileSources {
    std::filesystem::path path;
    std::vector<WrittenFeatures> features;
};

/// `export_designspace` for the compiler: each master's feature code has its
/// includes taken in from the designer's folder (`expand_feature_includes`).
/// Fails as `export_designspace`, or with the expansion's text, or with
/// `k_write_stopped` once `stopped` says so (asked between glyphs: a source of
/// tens of thousands takes a second to write, and the memory of a second font).
Result<CompileSources> export_compile_sources(const Font& font, const std::filesystem::path& folder,
                                              const WriteStopped& stopped = {});

/// The compiler's message with the places in the written feature files named
/// by the designer's files and lines.
std::string name_designer_places(std::string_view message, const CompileSources& sources);

}  // namespace core
