#include "base/file_stamp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "base/designspace_refs.h"
#include "base/path_names.h"
#include "features/feature_includes.h"
#include "glyphs/reader.h"
#include "ufo/file_bytes.h"
#include "ufo/ufo_import.h"

namespace control {

namespace fs = std::filesystem;

namespace {

fs::file_time_type file_time(const struct timespec& t) {
    using namespace std::chrono;
    const sys_time<nanoseconds> sys{seconds(t.tv_sec) + nanoseconds(t.tv_nsec)};
    return time_point_cast<fs::file_time_type::duration>(file_clock::from_sys(sys));
}

/// The newer of the modification and status-change times. A file put back with its own older
/// modification time (`cp -p`, `rsync -a`, `tar x`) still has a new status-change time, which
/// nothing but the system's clock sets.
fs::file_time_type newest_time(const struct stat& st) {
    return std::max(file_time(st.st_mtim), file_time(st.st_ctim));
}

/// The newest time of the path and, for a folder, of everything below it: the whole tree, once;
/// links inside it are not followed (a link to a parent would never end), though a link's target
/// counts for its time. A folder that cannot be listed is passed over; the rest still counts.
std::optional<fs::file_time_type> latest_of_tree(const fs::path& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;  // a linked source folder is still watched
    fs::file_time_type latest = newest_time(st);
    if (!S_ISDIR(st.st_mode)) return latest;
    std::vector<fs::path> folders{path};
    while (!folders.empty()) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        DIR* listing = opendir(folder.c_str());
        if (!listing) continue;
        const int dir = dirfd(listing);
        while (const dirent* entry = readdir(listing)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            if (fstatat(dir, name, &st, 0) == 0) latest = std::max(latest, newest_time(st));
            bool is_folder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN)
                is_folder = fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            if (is_folder) folders.push_back(folder / name);
        }
        closedir(listing);
    }
    return latest;
}

/// Whether `file` lies in `tree` (or is it), by their names.
bool lies_in_tree(const fs::path& file, const fs::path& tree) {
    std::error_code ec;
    return lies_in(fs::absolute(file, ec).lexically_normal(), fs::absolute(tree, ec).lexically_normal());
}

bool is_glyphs_source(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext == ".glyphs" || ext == ".glyphspackage";
}

/// The feature code of a Glyphs file or package, its snippets as the build writes them (their
/// tokens left as they are: no include hides in one); none when it does not read. A file of
/// thousands of glyphs takes a while to read: the code is read again only when the file's
/// newest time moved since.
std::optional<std::string> glyphs_feature_code(const fs::path& path) {
    struct Read {
        fs::file_time_type stamp;
        std::optional<std::string> code;
    };
    static std::mutex mutex;
    static std::map<fs::path, Read> reads;
    const std::optional<fs::file_time_type> stamp = latest_of_tree(path);
    if (!stamp) return std::nullopt;
    {
        std::lock_guard lock(mutex);
        if (const auto it = reads.find(path); it != reads.end() && it->second.stamp == *stamp) return it->second.code;
    }
    std::optional<std::string> code;
    // Code can include a file only where the document says "include", which most never do: the
    // text alone spares them the parse of every glyph (a package keeps its code in fontinfo.plist).
    std::string text;
    const fs::path holder = fs::is_directory(path) ? path / "fontinfo.plist" : path;
    if (core::read_file_bytes(holder, text) && text.find("include") == std::string::npos) {
        code.emplace();
    } else if (const core::Result<core::glyphs::GlyphsDocument> doc = core::glyphs::read_glyphs_file(path)) {
        code.emplace();
        for (const core::glyphs::FeatureSnippet& snippet : doc->features)
            (*code += core::glyphs::snippet_text(snippet, snippet.code)) += '\n';
    }
    std::lock_guard lock(mutex);
    if (reads.size() >= 16) reads.clear();  // a few sources open in one run
    reads[path] = {*stamp, code};
    return code;
}

/// The feature code of a source tree and the folder its includes resolve from; none for a tree
/// that holds none.
std::optional<std::pair<std::string, std::string>> feature_code_of(const fs::path& tree) {
    if (is_glyphs_source(tree)) {
        std::optional<std::string> code = glyphs_feature_code(tree);
        if (!code) return std::nullopt;
        return std::pair{core::feature_include_folder(tree), std::move(*code)};
    }
    std::string code;
    if (!core::read_file_bytes(core::feature_file_path(tree), code)) return std::nullopt;  // none, or not a UFO
    return std::pair{core::feature_include_folder(tree), std::move(code)};
}

}  // namespace

std::vector<fs::path> included_feature_files(const std::vector<fs::path>& trees) {
    std::vector<fs::path> files;
    // Masters often share their feature code: each text is followed once per include folder.
    std::vector<std::pair<std::string, std::string>> followed;
    for (const fs::path& tree : trees) {
        std::optional<std::pair<std::string, std::string>> code = feature_code_of(tree);
        if (!code || std::find(followed.begin(), followed.end(), *code) != followed.end()) continue;
        for (fs::path& file : core::feature_include_files(code->second, code->first)) {
            const bool walked = std::any_of(trees.begin(), trees.end(), [&](const fs::path& t) { return lies_in_tree(file, t); });
            if (!walked && std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
        }
        followed.push_back(std::move(*code));
    }
    return files;
}

std::vector<fs::path> stamped_trees(const fs::path& path) {
    std::vector<fs::path> trees{path};
    if (!is_designspace(path)) return trees;
    // The document alone does not change when one of its masters is edited.
    for (const fs::path& file : designspace_source_files(path))
        trees.push_back(file.is_absolute() ? file : path.parent_path() / file);
    return trees;
}

std::optional<fs::file_time_type> latest_modified(const fs::path& path) {
    auto latest = latest_of_tree(path);
    if (!latest) return latest;
    const std::vector<fs::path> trees = stamped_trees(path);
    for (auto tree = trees.begin() + 1; tree != trees.end(); ++tree)
        if (const auto t = latest_of_tree(*tree)) latest = std::max(*latest, *t);
    // A file that appears where an include looked for it counts from then on; the folder holding
    // one tells of its removal (and of its replacement, as the file's own time does).
    for (const fs::path& file : included_feature_files(trees))
        for (const fs::path& counted : {file, file.parent_path()})
            if (const auto t = newest_file_time(counted)) latest = std::max(*latest, *t);
    return latest;
}

std::optional<fs::file_time_type> newest_file_time(const fs::path& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return newest_time(st);
}

std::vector<std::optional<fs::file_time_type>> file_stamps(const std::vector<fs::path>& paths) {
    std::vector<std::optional<fs::file_time_type>> stamps;
    stamps.reserve(paths.size());
    for (const fs::path& path : paths) stamps.push_back(latest_modified(path));
    return stamps;
}

}  // namespace control
