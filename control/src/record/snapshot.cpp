#include "record/snapshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/data_dir.h"
#include "base/designspace_refs.h"
#include "base/file_io.h"
#include "base/file_stamp.h"
#include "base/path_names.h"
#include "record/review_file.h"

namespace control {

namespace fs = std::filesystem;

namespace {

core::Failure io_failure(const std::error_code& ec) { return core::fail(ec.message()); }

std::function<void(const fs::path&)>& copy_hook() {
    static std::function<void(const fs::path&)> hook;
    return hook;
}

/// copy_file, then the test's hook.
void copy_one_file(const fs::path& from, const fs::path& to, std::error_code& ec) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (!ec && copy_hook()) copy_hook()(from);
}

/// Every previous-version file that a pass of this key still points at: the given
/// review's, and those of the other review files of the same key (a family renamed
/// gives the same font a second review file).
std::vector<fs::path> referenced_files(std::string_view key, const Review& review) {
    std::vector<fs::path> refs;
    const auto add = [&](const Review& r) {
        for (const Pass& pass : r.passes)
            for (const std::string& file : pass.before) refs.push_back(normal_absolute(file));
    };
    add(review);
    std::string suffix = "-";
    suffix += key_hash(key);
    suffix += ".json";
    std::error_code ec;
    for (fs::directory_iterator it(data_dir() / "revues", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->path().filename().string().ends_with(suffix)) continue;
        auto bytes = read_file(it->path());
        if (!bytes) continue;
        if (auto other = parse_review(*bytes)) {
            resolve_snapshot_paths(*other, it->path());
            add(*other);
        }
    }
    return refs;
}

/// The last name of the path, as a file-copy target; none for "/", "." or "..".
std::optional<fs::path> last_component(const fs::path& path) {
    fs::path last;
    for (const fs::path& part : path.relative_path()) {
        if (!part.empty() && part != ".") last = part;
    }
    if (last.empty() || last == "..") return std::nullopt;
    return last;
}

core::Result<void> copy_entry(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // A source opened through a link to a folder is copied as that folder.
    if (fs::is_directory(fs::status(from, ec)) && !ec) return copy_dir_all(from, to);
    fs::create_directories(to.parent_path(), ec);
    if (ec) return io_failure(ec);
    copy_one_file(from, to, ec);
    if (ec) return io_failure(ec);
    return {};
}

/// The deepest folder holding all the paths (each normalised and absolute).
fs::path common_folder(const std::vector<fs::path>& paths) {
    fs::path common = paths.front().parent_path();
    for (const fs::path& p : paths) {
        while (!lies_in(p, common) && common.has_relative_path()) common = common.parent_path();
    }
    return common;
}

/// Copies a designspace and its relatively named sources into `into`, keeping their
/// places relative to one another; returns the copy of the document.
core::Result<fs::path> copy_designspace(const fs::path& doc, const fs::path& into) {
    const fs::path doc_abs = normal_absolute(doc);
    std::vector<fs::path> members{doc_abs};
    for (const fs::path& file : designspace_source_files(doc)) {
        // A source named by an absolute path stays where it is in the copy too.
        if (file.is_absolute()) continue;
        const fs::path source = (doc_abs.parent_path() / file).lexically_normal();
        std::error_code ec;
        if (fs::exists(source, ec) && std::find(members.begin(), members.end(), source) == members.end())
            members.push_back(source);
    }
    const fs::path base = common_folder(members);
    for (const fs::path& member : members) {
        if (auto copied = copy_entry(member, into / member.lexically_relative(base)); !copied)
            return copied.failure();
    }
    return into / doc_abs.lexically_relative(base);
}

/// Whether the name is that of a snapshot folder: 16 lower-case hexadecimal digits,
/// "-passe" and a number.
bool is_snapshot_folder_name(std::string_view name) {
    constexpr std::string_view infix = "-passe";
    if (name.size() <= 16 + infix.size() || name.substr(16, infix.size()) != infix) return false;
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::string_view hash = name.substr(0, 16), number = name.substr(16 + infix.size());
    return std::all_of(hash.begin(), hash.end(), hex) && std::all_of(number.begin(), number.end(), digit);
}

}  // namespace

std::string resolved_snapshot_path(const std::string& path, const fs::path& data_folder) {
    const fs::path given(path);
    if (given.is_absolute()) return path;
    fs::path inside;  // from "versions" on, once found
    bool found = false;
    for (auto part = given.begin(); part != given.end(); ++part) {
        if (!found && *part == "versions") {
            const auto next = std::next(part);
            found = next != given.end() && is_snapshot_folder_name(next->string());
        }
        if (found) inside /= *part;
    }
    if (!found) return path;
    return path_text(normal_absolute(data_folder) / inside);
}

void resolve_snapshot_paths(Review& review, const fs::path& review_file) {
    const fs::path data_folder = review_file.parent_path().parent_path();
    for (Pass& pass : review.passes)
        for (std::string& file : pass.before) file = resolved_snapshot_path(file, data_folder);
}

core::Result<void> copy_dir_all(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return io_failure(ec);
    fs::directory_iterator it(from, ec), end;
    if (ec) return io_failure(ec);
    for (; it != end; it.increment(ec)) {
        if (ec) return io_failure(ec);
        const fs::path target = to / it->path().filename();
        const auto status = it->symlink_status(ec);
        if (ec) return io_failure(ec);
        if (fs::is_directory(status)) {
            if (auto copied = copy_dir_all(it->path(), target); !copied) return copied;
            continue;
        }
        copy_one_file(it->path(), target, ec);
        if (ec) return io_failure(ec);
    }
    if (ec) return io_failure(ec);
    return {};
}

fs::path snapshot_folder(std::string_view key, std::uint64_t number) {
    return data_dir() / "versions" / (key_hash(key) + "-passe" + std::to_string(number));
}

namespace {

/// Copies the font's files into `folder`, which exists and is empty; the copies' path texts.
core::Result<std::vector<std::string>> copy_into_snapshot(const std::vector<fs::path>& files, const fs::path& folder) {
    std::vector<std::string> copies;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path& file = files[i];
        const auto name = last_component(file);
        if (!name) return core::fail("pas de nom de fichier dans " + path_text(file));
        // One sub-folder per file: two sources may share a name.
        const fs::path into = folder / std::to_string(i + 1);
        fs::path target = into / *name;
        std::error_code ec;
        if (is_designspace(file) && fs::is_regular_file(file, ec)) {
            auto copied = copy_designspace(file, into);
            if (!copied) return copied.failure();
            target = *copied;
        } else if (auto copied = copy_entry(file, target); !copied) {
            return copied.failure();
        }
        copies.push_back(path_text(target));
    }
    return copies;
}

}  // namespace

namespace {

/// One file or folder of a source as the system has it: a file replaced through a temporary file
/// is another file, one written in place has another size or status-change time (the system's
/// clock sets it; nobody can put it back).
struct EntryStamp {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    bool operator==(const EntryStamp&) const = default;
};

/// Every entry of the trees of the font's files, in the order walked; what cannot be read is
/// passed over, as the copy would fail on it anyway.
struct SourceState {
    std::vector<EntryStamp> entries;
    std::int64_t newest_change_ns = 0;  ///< the latest status-change time among them
    bool operator==(const SourceState& other) const { return entries == other.entries; }
};

std::int64_t nanoseconds_of(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void add_entry(SourceState& state, std::string path, const struct stat& st) {
    state.newest_change_ns = std::max(state.newest_change_ns, nanoseconds_of(st.st_ctim));
    state.entries.push_back({std::move(path), st.st_dev, st.st_ino, st.st_size, nanoseconds_of(st.st_mtim),
                             nanoseconds_of(st.st_ctim)});
}

/// The tree's entries: the path (a link followed, as the copy follows it) and, for a folder,
/// everything below it; links inside are stamped as what they name, and not walked into.
void add_tree(SourceState& state, const fs::path& root) {
    struct stat st{};
    if (::stat(root.c_str(), &st) != 0) return;
    add_entry(state, root.string(), st);
    if (!S_ISDIR(st.st_mode)) return;
    std::vector<fs::path> folders{root};
    while (!folders.empty()) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        DIR* listing = ::opendir(folder.c_str());
        if (!listing) continue;
        const int dir = ::dirfd(listing);
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(listing))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
        // A listing's order may differ between two walks of the same folder.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (::fstatat(dir, name.c_str(), &st, 0) != 0) continue;
            add_entry(state, (folder / name).string(), st);
            struct stat own{};
            if (::fstatat(dir, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(own.st_mode))
                folders.push_back(folder / name);
        }
        ::closedir(listing);
    }
}

SourceState source_state(const std::vector<fs::path>& files) {
    SourceState state;
    for (const fs::path& file : files)
        for (const fs::path& tree : stamped_trees(file)) add_tree(state, tree);
    return state;
}

/// The system stamps a change with a clock that ticks every few milliseconds: a file written
/// again within the tick of its last change may keep its times. So much older than now, a
/// stamp tells any later change.
constexpr std::chrono::milliseconds k_stamp_tick{20};
/// How long the files are left alone before a copy is made again: a save of many files ends.
constexpr std::chrono::milliseconds k_settle{250};
/// The longest a copy waits for the files to be left alone.
constexpr std::chrono::seconds k_settle_limit{3};

/// The state of the files once no change is more recent than `quiet` (waiting at most
/// `k_settle_limit` for it).
SourceState settled_state(const std::vector<fs::path>& files, std::chrono::milliseconds quiet) {
    using namespace std::chrono;
    const auto waited_from = steady_clock::now();
    for (;;) {
        SourceState state = source_state(files);
        const nanoseconds now = system_clock::now().time_since_epoch();
        const nanoseconds since = now - nanoseconds(state.newest_change_ns);
        if (since >= quiet || steady_clock::now() - waited_from >= k_settle_limit) return state;
        // A change stamped ahead of the clock (the clock set back) waits no longer than a change now.
        std::this_thread::sleep_for(std::min<nanoseconds>(quiet - since, quiet));
    }
}

}  // namespace

SnapshotCopies snapshot_version(const std::vector<fs::path>& files, std::string_view key, std::uint64_t pass_number,
                                const Review& review) {
    const std::vector<fs::path> refs = referenced_files(key, review);
    // Absolute, as the pass keeps the copies: the data folder may be named relative to
    // the folder this program started from, which the next one need not share.
    fs::path folder;
    for (std::uint64_t n = pass_number;; ++n) {
        folder = normal_absolute(snapshot_folder(key, n));
        if (std::none_of(refs.begin(), refs.end(), [&](const fs::path& r) { return lies_in(r, folder); }))
            break;
    }
    // A path without a name ("/", "..") fails the copy at once: its tree is not walked first.
    const bool named = std::all_of(files.begin(), files.end(), [](const fs::path& f) { return last_component(f).has_value(); });
    SnapshotCopies made;
    std::error_code ec;
    for (int attempt = 1;; ++attempt) {
        // A copy made while the files change mixes their old and new contents: a state of the
        // font that never was. It holds one state when nothing moved from before it to after it.
        const SourceState before = named ? settled_state(files, attempt == 1 ? k_stamp_tick : k_settle) : SourceState{};
        fs::remove_all(folder, ec);  // a leftover of a pass since deleted, or of the last attempt
        fs::create_directories(folder, ec);
        made.copies = ec ? core::Result<std::vector<std::string>>(io_failure(ec)) : copy_into_snapshot(files, folder);
        if (!made.copies || source_state(files) == before) break;
        if (attempt == k_snapshot_attempts) {
            made.source_kept_changing = true;
            made.copies = core::fail(std::string(source_kept_changing_text(Lang::Fr, pass_number)));
            break;
        }
    }
    // The review that names the copies is written next: they reach the disk before it, and so
    // do the entries that lead to them, the folder's in "versions" and that of "versions" in the
    // data folder, both perhaps new.
    if (made.copies) {
        core::Result<void> synced = sync_tree(folder);
        if (synced) synced = sync_folder(folder.parent_path());
        if (synced) synced = sync_folder(folder.parent_path().parent_path());
        if (!synced) made.copies = synced.failure();
    }
    if (!made.copies) {
        // Half a copy is no previous version: nothing of it stays to fill the disk.
        fs::remove_all(folder, ec);
        if (!made.source_kept_changing) made.copies = core::fail(path_text(folder) + " : " + made.copies.error());
    }
    return made;
}

std::string source_kept_changing_text(Lang lang, std::uint64_t pass_number) {
    std::string text(tr(lang, "Passe ", "Pass "));
    text += std::to_string(pass_number);
    text += tr(lang, " non créée : la fonte a changé pendant chacune de ses ", " not made: the font changed during each of its ");
    text += std::to_string(k_snapshot_attempts);
    text += tr(lang, " copies. Réessayez une fois ses fichiers enregistrés.",
               " copies. Try again once its files are saved.");
    return text;
}

void set_snapshot_copy_hook(std::function<void(const fs::path&)> hook) { copy_hook() = std::move(hook); }

}  // namespace control
