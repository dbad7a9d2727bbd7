#include "ufo/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace core {

namespace {

// A source file larger than this is hostile or broken, never a font.
constexpr std::size_t max_file_bytes = std::size_t{1} << 31;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

Failure system_failure(int err) { return fail(std::generic_category().message(err ? err : EIO)); }

}  // namespace

Result<void> read_file_bytes(const std::filesystem::path& path, std::string& out) {
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) return system_failure(errno);
    // The size is only a first guess: the file may change while it is read.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    out.resize(!ec && size < max_file_bytes ? static_cast<std::size_t>(size) + 1 : 4096);
    std::size_t filled = 0;
    for (;;) {
        filled += std::fread(out.data() + filled, 1, out.size() - filled, f.get());
        if (filled < out.size()) break;
        if (out.size() >= max_file_bytes) return fail("file too large");
        out.resize(out.size() * 2);
    }
    if (std::ferror(f.get())) return system_failure(errno);
    out.resize(filled);
    return {};
}

}  // namespace core
