// Whole-file reads for the UFO and designspace readers.
#pragma once

#include <filesystem>
#include <string>

#include "result.h"

namespace core {

/// Reads the whole file into `out` (reusing its storage). Fails with the
/// system's description of the fault, such as "No such file or directory".
Result<void> read_file_bytes(const std::filesystem::path& path, std::string& out);

}  // namespace core
