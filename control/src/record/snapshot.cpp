#include "record/snapshot.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <system_error>

#include "base/data_dir.h"
#include "base/designspace_refs.h"
#include "base/file_io.h"
#include "record/review_file.h"

namespace control {

namespace fs = std::filesystem;

namespace {

core::Failure io_failure(const std::error_code& ec) { return core::fail(ec.message()); }

/// Whether `inner` is `folder` or lies inside it, comparing path components.
bool lies_in(const fs::path& inner, const fs::path& folder) {
    auto a = inner.begin(), b = folder.begin();
    for (; b != folder.end(); ++a, ++b) {
        if (b->empty()) continue;  // the trailing empty element of "dir/"
        if (a == inner.end() || *a != *b) return false;
    }
    return true;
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
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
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
        fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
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

core::Result<std::vector<std::string>> snapshot_version(const std::vector<fs::path>& files, std::string_view key,
                                                        std::uint64_t pass_number, const Review& review) {
    const std::vector<fs::path> refs = referenced_files(key, review);
    // Absolute, as the pass keeps the copies: the data folder may be named relative to
    // the folder this program started from, which the next one need not share.
    fs::path folder;
    for (std::uint64_t n = pass_number;; ++n) {
        folder = normal_absolute(snapshot_folder(key, n));
        if (std::none_of(refs.begin(), refs.end(), [&](const fs::path& r) { return lies_in(r, folder); }))
            break;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);  // a leftover of a pass since deleted
    fs::create_directories(folder, ec);
    core::Result<std::vector<std::string>> copies =
        ec ? core::Result<std::vector<std::string>>(io_failure(ec)) : copy_into_snapshot(files, folder);
    // The review that names the copies is written next: they reach the disk before it, and
    // so do the entries that lead to them, the folder's in "versions" and that of "versions"
    // in the data folder, both perhaps new.
    if (copies) {
        core::Result<void> synced = sync_tree(folder);
        if (synced) synced = sync_folder(folder.parent_path());
        if (synced) synced = sync_folder(folder.parent_path().parent_path());
        if (!synced) copies = synced.failure();
    }
    if (!copies) {
        // Half a copy is no previous version: nothing of it stays to fill the disk.
        fs::remove_all(folder, ec);
        return core::fail(path_text(folder) + " : " + copies.error());
    }
    return copies;
}

}  // namespace control
