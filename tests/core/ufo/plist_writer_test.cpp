// Property-list files written as text are byte for byte what the XML writer makes of
// the same tree: the files written before, and every reader of them, stay the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ufo/plist_writer.h"

namespace core {
namespace {

/// The same file built as an XML tree and saved by the XML library.
std::string tree_text(const OutPlist& value) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    doc.append_child(pugi::node_doctype)
        .set_value("plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node plist = doc.append_child("plist");
    plist.append_attribute("version") = "1.0";
    append_plist_xml(plist, value);
    return xml_text(doc);
}

TEST(PlistText, IsWhatTheXmlWriterWrites) {
    std::string every_byte;
    for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
    const std::vector<OutPlist> cases = {
        OutPlist(OutPlist::Dict{}),
        OutPlist(OutPlist::Array{}),
        OutPlist(std::string()),
        OutPlist(every_byte),
        OutPlist(OutPlist::Dict{{every_byte, OutPlist(every_byte)}, {"", OutPlist("")}}),
        OutPlist(OutPlist::Dict{{"a&b<c>d\"e'f", OutPlist("x\r\ny\tz\x7f")},
                                {"\xEF\xBF\xBE\xEF\xBF\xBF\xC3\xA9", OutPlist("\xF0\x9F\x98\x80 \xED\xA0\x80 \xC3")}}),
        OutPlist(OutPlist::Array{OutPlist(true), OutPlist(false), OutPlist(std::int64_t{-9007199254740993}), OutPlist(0.1),
                                 OutPlist(-0.0), OutPlist(1e300), OutPlist(OutPlist::Array{OutPlist(OutPlist::Dict{})}),
                                 OutPlist(OutPlist::Dict{{"deep", OutPlist(OutPlist::Array{OutPlist(OutPlist::Array{})})}})}),
        OutPlist(OutPlist::Dict{{"public.openTypeCategories", OutPlist(OutPlist::Dict{{"A", "base"}, {"acutecomb", "mark"}})}}),
    };
    for (const OutPlist& value : cases) {
        const std::string tree = tree_text(value);
        EXPECT_EQ(plist_text(value), tree);
    }
}

}  // namespace
}  // namespace core
