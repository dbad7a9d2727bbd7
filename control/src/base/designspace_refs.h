// The source files a designspace document names, for the snapshot copy and file stamps.
#pragma once

#include <filesystem>
#include <vector>

namespace control {

/// Whether the path names a designspace document (by its lower-cased extension).
bool is_designspace(const std::filesystem::path& path);

/// The "filename" of every <source> of the document, as written (relative ones are
/// relative to the document's folder), each once, in document order. Empty when the
/// document cannot be read.
std::vector<std::filesystem::path> designspace_source_files(const std::filesystem::path& path);

}  // namespace control
