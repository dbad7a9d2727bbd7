#include "model/project_reader.h"

#include "io/file_bytes.h"
#include "json/reader.h"
#include "model/project_records.h"

namespace core {

Result<Font> parse_project(std::string_view bytes) {
    json::Reader reader(bytes);
    Font font;
    if (!json::read_value(reader, font) || !reader.finish()) return fail(reader.error_text());
    // Only the top-level document: the documents inside a cross-source pair
    // keep an empty master list and an empty index.
    if (font.masters.empty()) font.masters.push_back(default_master());
    rebuild_glyph_index(font);
    return font;
}

Result<Font> load_project_file(const std::filesystem::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) return bytes.failure();
    return parse_project(*bytes);
}

}  // namespace core
