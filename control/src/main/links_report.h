// The headless links report: every join pair of a font measured in every style, as tab-separated lines.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "links/touching.h"
#include "result.h"
#include "source/loaded_font.h"

namespace control {

/// Every pair in item order, each in every style in style order; a pair that cannot
/// be shaped in a style gets no measure there, a ligature a skipped one.
std::vector<MeasuredJoin> measure_every_join(const LoadedFont& font);

/// The report's lines without their line feeds: the French header, then one line per
/// measure (pair, group label, style, glyph names, touches, gap, angle, knot, crossing
/// count, suspicious, where the sharpest crossing is).
std::vector<std::string> links_report_rows(const LoadedFont& font, std::span<const MeasuredJoin> measures,
                                           const std::set<std::uint64_t>& touching_groups);

/// Polls the font's compilation every `poll` until it is no longer pending. Fails with
/// "la fonte n'a pas pu être compilée à temps" once more than `limit` has passed
/// (counted in whole seconds). A failed compilation is not a failure here: its text is
/// the answer, empty when the compilation succeeded or there was none.
core::Result<std::string> wait_for_compilation(const LoadedFont& font, std::chrono::seconds limit,
                                               std::chrono::milliseconds poll);

/// The whole run of `--links-report=`: loads the fonts with compilation, puts their
/// pairs under review, waits for the compilation, measures, writes the report whole
/// and prints "{count} mesures écrites dans {path}" on `out`. Every failure prints its
/// text on `err` and gives 1: a load failure, a compilation still pending after 300 s,
/// pairs none of which could be measured, a failed write ("{report} : {reason}"). A
/// font without any pair gets a report of the header alone. A failed compilation prints
/// its text on `err` and the report goes on with the pairs that can still be shaped.
/// Returns the process's exit status.
int run_links_report(const std::vector<std::filesystem::path>& fonts, const std::filesystem::path& report,
                     std::FILE* out, std::FILE* err);

}  // namespace control
