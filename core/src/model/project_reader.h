// Reading a project file (Vellumar or Quillvane: the same JSON document) into the font document.
#pragma once

#include <filesystem>
#include <string_view>

#include "model/font.h"
#include "result.h"

namespace core {

/// The document held by the bytes: a `Font` in object or array form, nothing
/// but white space after it. A document without masters gets the default
/// master; the glyph index is fresh. Fails with the reader's message followed
/// by " at line L column C"; nothing of a failed read is kept.
Result<Font> parse_project(std::string_view bytes);

/// Reads the file whole, then `parse_project`. Fails with the system's
/// description of an I/O failure, unchanged, or with the reading failure.
Result<Font> load_project_file(const std::filesystem::path& path);

}  // namespace core
