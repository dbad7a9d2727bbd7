// The images folder of a UFO: each line of the input names an entry of "images/" in a
// copy of a small UFO ("name" a file, "name/" a folder, "name content" a file holding
// the content; characters other than letters, digits, ".", "_" and "-" are left out of
// names). The images folder is flat: the UFO opens exactly when every entry in it is a
// file.
#include <filesystem>
#include <string>

#include "fuzz_support.h"

namespace {

const std::filesystem::path& ufo_folder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path ufo = fuzz::scratch_folder("ufo_images") / "Fuzz.ufo";
        std::filesystem::copy(fuzz::fixtures_folder() / "ufo/Basic3.ufo", ufo, std::filesystem::copy_options::recursive);
        return ufo;
    }();
    return folder;
}

/// The path inside the images folder that a line names; empty when it names none.
std::filesystem::path entry_path(std::string_view name) {
    std::filesystem::path path;
    std::string part;
    const auto add = [&] {
        if (!part.empty() && part != "." && part != "..") path /= part;
        part.clear();
    };
    for (const char c : name) {
        if (c == '/') add();
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                 c == '-')
            part += c;
    }
    add();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path images = ufo_folder() / "images";
    std::filesystem::remove_all(images);
    std::filesystem::create_directories(images);
    const std::string_view text = fuzz::as_text(data, size);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t space = line.find(' ');
        const std::string_view name = line.substr(0, space);
        const std::filesystem::path entry = entry_path(name);
        if (entry.empty()) continue;
        std::error_code error;
        if (name.ends_with('/')) {
            std::filesystem::create_directories(images / entry, error);
        } else if (!std::filesystem::exists(images / entry, error)) {
            // A name under a file already made is no entry: a file cannot hold one.
            const bool under_file = [&] {
                for (std::filesystem::path up = entry.parent_path(); !up.empty(); up = up.parent_path())
                    if (std::filesystem::is_regular_file(images / up, error)) return true;
                return false;
            }();
            if (!under_file)
                fuzz::write_member(images / entry, space == std::string_view::npos ? "" : line.substr(space + 1));
        }
    }
    bool flat = true;
    for (const auto& entry : std::filesystem::directory_iterator(images))
        if (!entry.is_regular_file()) flat = false;
    const bool opened = fuzz::open_and_draw(ufo_folder());
    fuzz::check(opened == flat, flat ? "a UFO with only files in its images folder does not open"
                                     : "a UFO with a folder in its images folder opens");
    return 0;
}
