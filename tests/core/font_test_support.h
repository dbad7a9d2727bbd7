// Helpers of the compiled-font tests: files, the fontTools oracle, table surgery, outline comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cff/sfnt_assembly.h"
#include "geometry/path.h"
#include "shaping/shaping_font.h"

namespace testing_fonts {

std::string corpus(const std::string& relative);
std::string fixture(const std::string& relative);
std::vector<std::uint8_t> read_bytes(const std::string& path);
/// The SFNT data of a compiled font file, decoded by its extension as the open
/// dispatcher does, and the ShapingFont made of it; throws on failure.
std::vector<std::uint8_t> sfnt_of(const std::string& path);
core::ShapingFont load_font_file(const std::string& path);

/// The standard output of tests/oracles/fonttools_oracle.py with these arguments;
/// the test fails (through an exception message) when the oracle does not run.
std::string run_oracle(const std::vector<std::string>& args);
/// The same for another script of tests/oracles; no argument may hold "'".
std::string run_oracle_script(const std::string& script, const std::vector<std::string>& args);
std::vector<std::string> lines_of(const std::string& text);

/// The tables of an SFNT file, and the file again after changes.
std::vector<core::SfntTable> tables_of(const std::vector<std::uint8_t>& sfnt);
core::SfntTable* find_table(std::vector<core::SfntTable>& tables, const char (&tag)[5]);
void remove_table(std::vector<core::SfntTable>& tables, const char (&tag)[5]);
std::uint32_t flavor_of(const std::vector<std::uint8_t>& sfnt);

/// Outlines by glyph id as the oracle prints them ("glyph N" then M/L/Q/C/Z lines).
std::vector<core::Path> parse_oracle_outlines(const std::string& text);

/// "" when the two outlines draw the same contours within `tolerance` font units,
/// else a description of the first difference. A final line back to a contour's
/// start is not counted, and a contour may start at another of its segment ends.
std::string outline_difference(const core::Path& got, const core::Path& want, double tolerance);

}  // namespace testing_fonts
