// Whole-file reads for the UFO and designspace readers.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"

namespace core {

/// Reads the whole file into `out` (reusing its storage). Fails with the
/// system's description of the fault, such as "No such file or directory".
Result<void> read_file_bytes(const std::filesystem::path& path, std::string& out);

/// An open folder whose files are read by their plain names: the folder's
/// path is walked once, not once per file, and a plain name cannot reach
/// outside the folder (symbolic links aside).
class FolderReader {
public:
    explicit FolderReader(const std::filesystem::path& folder);
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    /// False when the folder could not be opened.
    bool ok() const { return m_fd >= 0; }

    /// Reads the file `name` (one path component) of the folder into `out`;
    /// fails as `read_file_bytes` does.
    Result<void> read(const std::string& name, std::string& out) const;

private:
    int m_fd = -1;
};

}  // namespace core
