/*
 * Identifies designspace documents by extension and reads the source file names they list.
 * is_designspace lower-cases the extension, for ASCII letters only. designspace_source_files
 * parses the document with pugixml and collects each source's filename attribute once, in document
 * order.
 */
#include "base/designspace_refs.h"

#include <algorithm>

#include <pugixml.hpp>

namespace control {

bool is_designspace(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext == ".designspace";
}

std::vector<std::filesystem::path> designspace_source_files(const std::filesystem::path& path) {
    pugi::xml_document doc;
    // A file that is missing or malformed gives the same empty list as a document with no sources.
    if (!doc.load_file(path.c_str())) return {};
    std::vector<std::filesystem::path> files;
    for (const pugi::xml_node source : doc.child("designspace").child("sources").children("source")) {
        // A missing attribute reads as "", which the next line skips.
        const std::filesystem::path file = source.attribute("filename").as_string();
        if (file.empty()) continue;
        // Paths are compared as written, so "a.ufo" and "./a.ufo" are both kept.
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
    return files;
}

}  // namespace control
