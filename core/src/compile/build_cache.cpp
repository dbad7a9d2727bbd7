// The cache folder of kept builds. Every file in it is reached through the folder's own
// descriptor, opened without following a link and checked to be this user's alone, so that
// nobody else can plant a build or turn a write elsewhere.
#include "compile/build_cache.h"

#include <blake2.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>

#include "compile/compiler_process.h"
#include "shaping/shaping_font.h"

namespace core {

namespace fs = std::filesystem;

namespace {

/// What a kept file holds, a font built or the compiler's own failure text: the magic of its
/// kind, and how its name ends. The file begins with the magic, the key it was kept under,
/// the length of what it keeps (8 bytes, least significant first) and its digest; then what
/// it keeps. A file whose header names another key (a build copied under another name) or
/// another length than the file holds is not the one asked for, and the rest is never read.
struct KeptKind {
    std::string_view magic;
    std::string_view extension;
};
constexpr KeptKind k_kept_font{"VLMRKEP2", ".ttf"};
constexpr KeptKind k_kept_failure{"VLMRFAIL", ".fail"};
constexpr std::size_t k_magic_size = 8;
static_assert(k_kept_font.magic.size() == k_magic_size && k_kept_failure.magic.size() == k_magic_size);
constexpr std::size_t k_digest_size = 32;
constexpr std::size_t k_length_size = 8;
constexpr std::size_t k_kept_header = k_magic_size + sizeof(BuildKey) + k_length_size + k_digest_size;
constexpr std::string_view k_temporary_prefix = ".tmp-";
/// A temporary file this old was left by a program that ended while writing it.
constexpr std::time_t k_abandoned_temporary_seconds = 3600;

/// See `build_key_version`.
constexpr std::string_view k_key_version = "vellumar kept build 2";

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return m_fd; }
    /// Closes it now; false when the system reports a failure (a write that did not reach the disk).
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

class Hasher {
public:
    Hasher() { blake2b_init(&m_state, k_digest_size); }
    void bytes(const void* data, std::size_t size) { blake2b_update(&m_state, static_cast<const std::uint8_t*>(data), size); }
    void number(std::uint64_t n) {
        std::uint8_t le[8];
        for (int i = 0; i < 8; ++i) le[i] = static_cast<std::uint8_t>(n >> (8 * i));
        bytes(le, sizeof le);
    }
    /// Its length first, so that no two sequences of fields give the same bytes.
    void field(std::string_view text) {
        number(text.size());
        bytes(text.data(), text.size());
    }
    BuildKey finish() {
        BuildKey key{};
        blake2b_final(&m_state, key.data(), key.size());
        return key;
    }

private:
    blake2b_state m_state{};
};

BuildKey digest_of(const std::uint8_t* data, std::size_t size) {
    Hasher h;
    h.bytes(data, size);
    return h.finish();
}

std::string system_text(int error) { return std::strerror(error); }

/// Makes the missing folders of `path`, each with mode 0700.
void make_folders(const fs::path& path) {
    std::error_code ec;
    if (path.empty() || fs::is_directory(path, ec)) return;
    if (path.has_relative_path() && path.parent_path() != path) make_folders(path.parent_path());
    ::mkdir(path.c_str(), 0700);
}

/// The cache folder, made when missing; unset when it is a link, not a folder, another
/// user's, or writable by others (whose files could then pass for kept builds), and for
/// `writing` when its owner made it read-only: it is read then, and nothing in it is
/// kept, removed or set back (root writes through any mode, so the mode decides).
Descriptor open_cache_folder(bool writing) {
    const std::optional<fs::path> path = build_cache_path();
    if (!path) return Descriptor{};
    make_folders(path->parent_path());
    const Descriptor base(::open(path->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base.ok()) return Descriptor{};
    const std::string name = path->filename().string();
    if (::mkdirat(base.get(), name.c_str(), 0700) != 0 && errno != EEXIST) return Descriptor{};
    Descriptor folder(::openat(base.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    if (!folder.ok() || ::fstat(folder.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Descriptor{};
    if ((st.st_mode & S_IWUSR) == 0) return writing ? Descriptor{} : std::move(folder);
    // Only this user reads what was built from their sources; a failure (a read-only
    // file system) leaves it readable by its owner all the same.
    if ((st.st_mode & 07777) != 0700) ::fchmod(folder.get(), 0700);
    return folder;
}

std::string kept_name(const BuildKey& key, const KeptKind& kind) {
    return build_key_text(key) + std::string(kind.extension);
}

bool is_kept_name(std::string_view name) {
    for (const KeptKind& kind : {k_kept_font, k_kept_failure}) {
        if (name.size() != 2 * sizeof(BuildKey) + kind.extension.size() || !name.ends_with(kind.extension)) continue;
        return std::all_of(name.begin(), name.end() - kind.extension.size(),
                           [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    }
    return false;
}

/// Writes or reads all `size` bytes, through interruptions and short counts; false when the
/// system call fails or comes to an end first.
template <typename Byte, typename Transfer>
bool transfer_all(int fd, Byte* data, std::size_t size, Transfer transfer) {
    while (size > 0) {
        const ssize_t n = transfer(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) { return transfer_all(fd, data, size, ::write); }

bool read_all(int fd, std::uint8_t* data, std::size_t size) { return transfer_all(fd, data, size, ::read); }

/// The header of a kept file of this kind for `key`, keeping `length` bytes of the digest given.
std::vector<std::uint8_t> kept_header(const KeptKind& kind, const BuildKey& key, std::uint64_t length,
                                      const BuildKey& digest) {
    std::vector<std::uint8_t> header(kind.magic.begin(), kind.magic.end());
    header.insert(header.end(), key.begin(), key.end());
    for (std::size_t i = 0; i < k_length_size; ++i) header.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    header.insert(header.end(), digest.begin(), digest.end());
    return header;
}

/// What a kept file of this kind holds, when the file is the one kept under `key` and whole.
/// Its header is read first: a file that is not what was kept under this key costs no more
/// than that.
std::optional<std::vector<std::uint8_t>> read_kept(int fd, const struct stat& st, const BuildKey& key,
                                                   const KeptKind& kind) {
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size <= static_cast<off_t>(k_kept_header) ||
        static_cast<std::uint64_t>(st.st_size) > BuildCacheLimits{}.bytes)
        return std::nullopt;
    std::vector<std::uint8_t> header(k_kept_header);
    if (!read_all(fd, header.data(), header.size())) return std::nullopt;
    const std::uint64_t length = static_cast<std::uint64_t>(st.st_size) - k_kept_header;
    BuildKey digest{};
    std::copy_n(header.end() - k_digest_size, k_digest_size, digest.begin());
    if (header != kept_header(kind, key, length, digest)) return std::nullopt;
    std::vector<std::uint8_t> kept(static_cast<std::size_t>(length));
    if (!read_all(fd, kept.data(), kept.size()) || digest_of(kept.data(), kept.size()) != digest) return std::nullopt;
    return kept;
}

struct KeptFile {
    std::string name;
    struct timespec used{};
    std::uint64_t size = 0;
};

/// Removes the least recently used kept files beyond the limits, and abandoned temporary files.
void trim_cache(int folder, const BuildCacheLimits& limits) {
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listed < 0) return;
    DIR* dir = ::fdopendir(listed);
    if (dir == nullptr) {
        ::close(listed);
        return;
    }
    std::vector<KeptFile> kept;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        struct stat st{};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (name.starts_with(k_temporary_prefix)) {
            if (S_ISREG(st.st_mode) && st.st_mtime + k_abandoned_temporary_seconds < now)
                ::unlinkat(folder, entry->d_name, 0);
        } else if (is_kept_name(name) && S_ISREG(st.st_mode)) {
            kept.push_back({std::string(name), st.st_mtim, static_cast<std::uint64_t>(st.st_size)});
        }
    }
    ::closedir(dir);
    std::sort(kept.begin(), kept.end(), [](const KeptFile& a, const KeptFile& b) {
        if (a.used.tv_sec != b.used.tv_sec) return a.used.tv_sec > b.used.tv_sec;
        if (a.used.tv_nsec != b.used.tv_nsec) return a.used.tv_nsec > b.used.tv_nsec;
        return a.name < b.name;
    });
    std::size_t count = 0;
    std::uint64_t total = 0;
    for (const KeptFile& file : kept) {
        if (count < limits.builds && total + file.size <= limits.bytes) {
            ++count;
            total += file.size;
        } else {
            ::unlinkat(folder, file.name.c_str(), 0);
        }
    }
}

std::string temporary_name() {
    static std::atomic<std::uint32_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    return std::string(k_temporary_prefix) + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) +
           "-" + std::to_string(random());
}

}  // namespace

std::string build_key_text(const BuildKey& key) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : key) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string_view build_key_version() { return k_key_version; }

std::optional<fs::path> build_cache_path() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && *cache == '/') return fs::path(cache) / "vellumar-control";
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/') return fs::path(home) / ".cache" / "vellumar-control";
    return std::nullopt;
}

Result<BuildKey> build_key(const fs::path& folder, const std::vector<std::string>& command, std::string_view identity,
                           FolderDigests* digests) {
    Hasher h;
    h.field(k_key_version);
    h.field(identity);
    const std::string own = folder.string();
    h.number(command.size());
    for (std::string argument : command) {
        for (std::size_t at = 0; (at = argument.find(own, at)) != std::string::npos;) {
            argument.replace(at, own.size(), "{build}");
            at += 7;
        }
        h.field(argument);
    }

    std::vector<std::pair<std::string, fs::file_type>> entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string inside = it->path().lexically_relative(folder).generic_string();
        if (inside == k_build_folder_lock) continue;
        entries.emplace_back(std::move(inside), it->symlink_status().type());
    }
    if (ec) return fail(folder.string() + " : " + ec.message());
    // In byte order of their paths: the key does not depend on the order the system lists them in.
    std::sort(entries.begin(), entries.end());
    std::vector<std::uint8_t> buffer(1 << 16);
    for (const auto& [inside, type] : entries) {
        const fs::path path = folder / inside;
        if (type == fs::file_type::directory) {
            h.field("d");
            h.field(inside);
            continue;
        }
        if (type == fs::file_type::symlink) {
            h.field("l");
            h.field(inside);
            h.field(fs::read_symlink(path, ec).string());
            if (ec) return fail(path.string() + " : " + ec.message());
            continue;
        }
        const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st{};
        if (!file.ok() || ::fstat(file.get(), &st) != 0) return fail(path.string() + " : " + system_text(errno));
        if (!S_ISREG(st.st_mode)) return fail(path.string() + " : " + system_text(EINVAL));
        h.field("f");
        h.field(inside);
        const auto size = static_cast<std::uint64_t>(st.st_size);
        h.number(size);
        Hasher own_digest;
        std::uint64_t total = 0;
        for (;;) {
            const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(path.string() + " : " + system_text(errno));
            if (n == 0) break;
            h.bytes(buffer.data(), static_cast<std::size_t>(n));
            if (digests != nullptr) own_digest.bytes(buffer.data(), static_cast<std::size_t>(n));
            total += static_cast<std::uint64_t>(n);
        }
        // Changed while it was read: this key would name neither content.
        if (total != size) return fail(path.string() + " : " + system_text(EAGAIN));
        if (digests != nullptr) (*digests)[inside] = build_key_text(own_digest.finish());
    }
    return h.finish();
}

namespace {

/// What is kept under `key` as this kind, marked as just used; none when nothing is, or
/// the cache folder cannot be used. A kept file that is damaged, or whose content
/// `usable` refuses, is removed, unless the folder's owner made it read-only.
template <typename Usable>
std::optional<std::vector<std::uint8_t>> find_kept(const BuildKey& key, const KeptKind& kind, Usable usable) {
    const Descriptor folder = open_cache_folder(false);
    if (!folder.ok()) return std::nullopt;
    struct stat folder_st{};
    const bool writable = ::fstat(folder.get(), &folder_st) == 0 && (folder_st.st_mode & S_IWUSR) != 0;
    const auto remove = [&](const std::string& name, int flags) {
        if (writable) ::unlinkat(folder.get(), name.c_str(), flags);
    };
    const std::string name = kept_name(key, kind);
    const Descriptor file(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.ok()) {
        // A link in a kept file's place was never written here.
        if (errno == ELOOP) remove(name, 0);
        return std::nullopt;
    }
    struct stat st{};
    if (::fstat(file.get(), &st) != 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> kept = read_kept(file.get(), st, key, kind);
    if (!kept || !usable(*kept)) {
        remove(name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0);
        return std::nullopt;
    }
    // Marks it as just used: the least recently used go first.
    if (writable) ::futimens(file.get(), nullptr);
    return kept;
}

void keep(const BuildKey& key, const std::uint8_t* data, std::size_t size, const KeptKind& kind,
          const BuildCacheLimits& limits) {
    if (size == 0 || size + k_kept_header > limits.bytes) return;
    const Descriptor folder = open_cache_folder(true);
    if (!folder.ok()) return;
    const std::string temporary = temporary_name();
    Descriptor file(::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.ok()) return;
    const std::vector<std::uint8_t> header = kept_header(kind, key, size, digest_of(data, size));
    bool written = write_all(file.get(), header.data(), header.size()) && write_all(file.get(), data, size);
    written = file.close() && written;
    if (!written || ::renameat(folder.get(), temporary.c_str(), folder.get(), kept_name(key, kind).c_str()) != 0) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        return;
    }
    trim_cache(folder.get(), limits);
}

}  // namespace

std::optional<FontBytes> find_kept_build(const BuildKey& key) {
    return find_kept(key, k_kept_font, [](const std::vector<std::uint8_t>& bytes) {
        return static_cast<bool>(load_shaping_font(FontBytes(bytes)));
    });
}

void keep_build(const BuildKey& key, const FontBytes& bytes, const BuildCacheLimits& limits) {
    keep(key, bytes.data(), bytes.size(), k_kept_font, limits);
}

std::optional<std::string> find_kept_failure(const BuildKey& key) {
    std::optional<std::vector<std::uint8_t>> text =
        find_kept(key, k_kept_failure, [](const std::vector<std::uint8_t>&) { return true; });
    if (!text) return std::nullopt;
    return std::string(text->begin(), text->end());
}

void keep_failure(const BuildKey& key, std::string_view text, const BuildCacheLimits& limits) {
    keep(key, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), k_kept_failure, limits);
}

}  // namespace core
