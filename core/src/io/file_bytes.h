// Whole-file reading for the readers of the program's own files.
#pragma once

#include <filesystem>
#include <string>

#include "result.h"

namespace core {

/// The file's bytes. Fails with the system's description of the I/O failure,
/// unchanged (such as "No such file or directory" or "Is a directory").
Result<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace core
