/*
 * Picks out the lib entries the font compiler reads, converts read plist values into values to
 * write, and merges entries with stored text. compiler_lib_text writes entries as plist text, and
 * compiler_lib_entries reads that text back. add_compiler_lib merges it and keeps keys already
 * present; override_compiler_lib merges it and replaces them.
 */
#include "ufo/compiler_lib.h"

namespace core {

bool is_compiler_lib_key(std::string_view key) {
    return key == "public.openTypeCategories" || key == "public.postscriptNames" ||
           key.starts_with("com.github.googlei18n.ufo2ft.");
}

OutPlist out_plist_of(const XmlPlist& value) {
    switch (value.kind) {
        case XmlPlist::Kind::String:
        case XmlPlist::Kind::Date:
        case XmlPlist::Kind::Data: return OutPlist(value.text);
        case XmlPlist::Kind::Integer: return OutPlist(value.integer);
        case XmlPlist::Kind::Real: return OutPlist(value.real);
        case XmlPlist::Kind::Boolean: return OutPlist(value.boolean);
        case XmlPlist::Kind::Array: {
            OutPlist::Array items;
            items.reserve(value.items.size());
            for (const XmlPlist& item : value.items) items.push_back(out_plist_of(item));
            return OutPlist(std::move(items));
        }
        // A dict leaves the switch and is built below. Its keys and items pair by index up to the
        // shorter list.
        case XmlPlist::Kind::Dict: break;
    }
    OutPlist::Dict dict;
    for (std::size_t i = 0; i < value.keys.size() && i < value.items.size(); ++i)
        dict.insert_or_assign(value.keys[i], out_plist_of(value.items[i]));
    return OutPlist(std::move(dict));
}

std::string compiler_lib_text(const OutPlist::Dict& entries) {
    // No entries give an empty string, not the text of an empty dict.
    return entries.empty() ? std::string() : plist_text(OutPlist(entries));
}

std::string compiler_lib_text(const XmlPlist& lib) {
    OutPlist::Dict entries;
    for (std::size_t i = 0; i < lib.keys.size() && i < lib.items.size(); ++i)
        if (is_compiler_lib_key(lib.keys[i])) entries.insert_or_assign(lib.keys[i], out_plist_of(lib.items[i]));
    return compiler_lib_text(entries);
}

namespace {

OutPlist::Dict compiler_lib_entries(std::string_view text) {
    if (text.empty()) return {};
    // The parser works in place, so it gets its own copy of the read-only text.
    std::string copy(text);
    Result<XmlPlist> read = parse_xml_plist_in_place(copy);
    // Anything but a dict at the root counts as no entries. A dict always converts to an
    // OutPlist::Dict, which std::get relies on.
    if (!read || !read->is_dict()) return {};
    return std::get<OutPlist::Dict>(out_plist_of(*read).value);
}

}  // namespace

void add_compiler_lib(std::string_view text, OutPlist::Dict& lib) {
    for (auto& [key, value] : compiler_lib_entries(text)) lib.try_emplace(key, std::move(value));
}

OutPlist::Dict document_compiler_entries(const XmlPlist& lib) {
    OutPlist::Dict entries;
    for (const std::string_view key : {k_feature_writers_key, k_filters_key})
        if (const XmlPlist* value = lib.find(key)) entries.insert_or_assign(std::string(key), out_plist_of(*value));
    return entries;
}

std::string override_compiler_lib(std::string_view text, const OutPlist::Dict& entries) {
    // With nothing to put in, the text comes back as it is, even when it would not read.
    if (entries.empty()) return std::string(text);
    OutPlist::Dict lib = compiler_lib_entries(text);
    for (const auto& [key, value] : entries) lib.insert_or_assign(key, value);
    return compiler_lib_text(lib);
}

}  // namespace core
