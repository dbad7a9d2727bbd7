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
        case XmlPlist::Kind::Dict: break;
    }
    OutPlist::Dict dict;
    for (std::size_t i = 0; i < value.keys.size() && i < value.items.size(); ++i)
        dict.insert_or_assign(value.keys[i], out_plist_of(value.items[i]));
    return OutPlist(std::move(dict));
}

std::string compiler_lib_text(const OutPlist::Dict& entries) {
    return entries.empty() ? std::string() : plist_text(OutPlist(entries));
}

std::string compiler_lib_text(const XmlPlist& lib) {
    OutPlist::Dict entries;
    for (std::size_t i = 0; i < lib.keys.size() && i < lib.items.size(); ++i)
        if (is_compiler_lib_key(lib.keys[i])) entries.insert_or_assign(lib.keys[i], out_plist_of(lib.items[i]));
    return compiler_lib_text(entries);
}

void add_compiler_lib(std::string_view text, OutPlist::Dict& lib) {
    if (text.empty()) return;
    std::string copy(text);
    Result<XmlPlist> read = parse_xml_plist_in_place(copy);
    if (!read || !read->is_dict()) return;
    const OutPlist entries = out_plist_of(*read);
    for (const auto& [key, value] : std::get<OutPlist::Dict>(entries.value)) lib.try_emplace(key, value);
}

}  // namespace core
