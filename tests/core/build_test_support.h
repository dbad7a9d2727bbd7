// Shared pieces of the UFO, designspace and compilation tests: small fonts, temporary folders, Python oracles.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "compile/compile.h"
#include "compile/compiler_process.h"
#include "model/font.h"

namespace core::testing {

/// A closed rectangle of four line nodes.
Contour rectangle(double x0, double y0, double x1, double y1);

/// Family "Essai Compil": axis wght 400…700, masters Regular (m01, 400) and Bold
/// (m02, 700); glyphs f, i, f_i (unencoded), space; a liga feature f i → f_i.
Font two_master_font();

/// Compiles the font and loads the result: the tags of its variation axes,
/// joined by spaces ("" for a static font), or the error, after "erreur : ".
std::string compiled_axes(const Font& font);

/// The tags of the tables two fonts hold differently, byte for byte (head's checksum
/// adjustment and dates aside), each followed by a space; "equal" when none is, "unreadable"
/// when either is no font.
std::string table_differences(const FontBytes& a, const FontBytes& b);

/// A fresh folder removed again at the end of the test.
struct TempFolder {
    std::filesystem::path path;
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

/// Runs Debian's Python on a script with arguments; the outcome with its output.
CompilerExit run_python(const std::string& script, const std::vector<std::string>& args);

/// Build folders of this process that still exist once their removals have had 20 s to end.
std::vector<std::filesystem::path> leftover_build_folders();

}  // namespace core::testing
