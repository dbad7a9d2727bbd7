#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <pugixml.hpp>

#include "core/build_test_support.h"
#include "ufo/designspace_writer.h"
#include "ufo/ufo_import.h"
#include "ufo/unwritable_names.h"

namespace unwritable_names_test {

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

/// A one-master UFO with the glyph "a" (a square) and the glyph named by `name_xml`, as that
/// text stands in contents.plist and in its GLIF file (a character reference or raw bytes),
/// with an anchor named `anchor_xml`.
fs::path awkward_ufo(const fs::path& folder, const std::string& name_xml, const std::string& anchor_xml = "top") {
    const fs::path ufo = folder / "Awkward.ufo";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    write_file(ufo / "metainfo.plist", head + "<dict><key>creator</key><string>test</string><key>formatVersion</key>"
                                              "<integer>3</integer></dict></plist>\n");
    write_file(ufo / "fontinfo.plist", head + "<dict><key>familyName</key><string>Awkward</string><key>unitsPerEm"
                                              "</key><integer>1000</integer></dict></plist>\n");
    write_file(ufo / "layercontents.plist",
               head + "<array><array><string>public.default</string><string>glyphs</string></array></array></plist>\n");
    write_file(ufo / "glyphs" / "contents.plist", head + "<dict><key>a</key><string>a.glif</string><key>" + name_xml +
                                                      "</key><string>awkward.glif</string></dict></plist>\n");
    const std::string outline =
        "<outline><contour><point x=\"0\" y=\"0\" type=\"line\"/><point x=\"0\" y=\"500\" type=\"line\"/>"
        "<point x=\"400\" y=\"500\" type=\"line\"/><point x=\"400\" y=\"0\" type=\"line\"/></contour></outline>";
    write_file(ufo / "glyphs" / "a.glif", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"a\" format=\"2\">"
                                          "<advance width=\"500\"/><unicode hex=\"0061\"/>" + outline + "</glyph>\n");
    write_file(ufo / "glyphs" / "awkward.glif",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<glyph name=\"" + name_xml +
                   "\" format=\"2\"><advance width=\"500\"/><anchor x=\"200\" y=\"500\" name=\"" + anchor_xml + "\"/>" +
                   outline + "</glyph>\n");
    return ufo;
}

/// A byte no XML 1.0 document may hold: U+FFFE, U+FFFF, a C0 control other than tab, LF, CR.
bool holds_what_xml_cannot(const std::string& bytes) {
    if (bytes.find("\xEF\xBF\xBE") != std::string::npos || bytes.find("\xEF\xBF\xBF") != std::string::npos) return true;
    for (unsigned char c : bytes)
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
    return false;
}

}  // namespace

// Whatever name the reader takes, the UFO written for the compiler agrees with itself: each
// GLIF file is the one contents.plist names, under the name its GLIF file gives, and an XML
// reader can read every file; or the compile is refused with the glyph's name. Before, a glyph
// named with U+FFFE kept the character in its file's name and lost it in contents.plist, and
// the compiler failed on a file of the build folder.
TEST(UnwritableNames, EveryNameTheReaderTakesIsWrittenWholeOrRefused) {
    enum class Outcome { Kept, LeftOut, Refused };
    struct Case {
        const char* label;
        std::string name_xml;  ///< as it stands in the source's files
        std::string name;      ///< the name the reader gives
        Outcome outcome;
        std::string anchor_xml = "top";
    };
    const std::string refused_head = "1 nom(s) que le compilateur ne peut pas lire (U+FFFE et U+FFFF n'ont pas de "
                                     "place en XML) : ";
    const Case cases[] = {
        {"U+FFFE by reference", "a&#xFFFE;", "a\xEF\xBF\xBE", Outcome::Refused},
        {"U+FFFE as bytes", "b\xEF\xBF\xBE", "b\xEF\xBF\xBE", Outcome::Refused},
        {"U+FFFF", "c&#xFFFF;", "c\xEF\xBF\xBF", Outcome::Refused},
        {"an anchor named with U+FFFF", "d", "d", Outcome::Refused, "top&#xFFFF;"},
        {"a control character", "e&#x1;", "e\x01", Outcome::LeftOut},
        {"a tab", "f&#x9;g", "f\tg", Outcome::LeftOut},
        {"DEL", "h&#x7F;", "h\x7F", Outcome::LeftOut},
        {"a C1 control", "i&#x85;", "i\xC2\x85", Outcome::LeftOut},
        {"a lone surrogate by reference", "s&#xD800;", "s\xED\xA0\x80", Outcome::LeftOut},
        {"a lone surrogate as bytes", "j\xED\xA0\x80", "j\xED\xA0\x80", Outcome::LeftOut},
        {"a noncharacter XML allows", "k&#xFDD0;", "k\xEF\xB7\x90", Outcome::Kept},
        {"a noncharacter of plane 1", "l&#x1FFFE;", "l\xF0\x9F\xBF\xBE", Outcome::Kept},
        {"the replacement character", "m&#xFFFD;", "m\xEF\xBF\xBD", Outcome::Kept},
        {"markup characters", "n&amp;&lt;&gt;&quot;", "n&<>\"", Outcome::Kept},
        {"a reserved device name", "con", "con", Outcome::Kept},
        {"a name that differs from another in case only", "A", "A", Outcome::Kept},
        {"a slash and a colon", "o/p:q", "o/p:q", Outcome::Kept},
        {"a long name", std::string(300, 'r'), std::string(300, 'r'), Outcome::Kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        Result<Font> font = load_ufo(awkward_ufo(folder.path, c.name_xml, c.anchor_xml));
        ASSERT_TRUE(font) << font.error();
        ASSERT_TRUE(find_glyph_index(*font, c.name)) << "the reader did not take the name";
        const fs::path build = folder.path / "build";
        Result<CompileSources> written = export_compile_sources(*font, build);
        if (!written) {
            EXPECT_EQ(c.outcome, Outcome::Refused) << written.error();
            const std::string entry = c.anchor_xml == "top" ? "glyphe " + shown_name(c.name)
                                                             : "ancre top<U+FFFF> de " + c.name;
            EXPECT_EQ(written.error(), refused_head + entry);
            EXPECT_FALSE(export_designspace(*font, folder.path / "saved", false)) << "nor is it saved as a source";
            continue;
        }
        EXPECT_NE(c.outcome, Outcome::Refused) << "written";
        const fs::path glyphs = written->path / "glyphs";
        for (const auto& entry : fs::recursive_directory_iterator(written->path))
            if (entry.is_regular_file())
                EXPECT_FALSE(holds_what_xml_cannot(read_bytes(entry.path()))) << entry.path();
        pugi::xml_document contents;
        ASSERT_TRUE(contents.load_file((glyphs / "contents.plist").c_str()));
        std::map<std::string, std::string> listed;  // name -> file
        for (pugi::xml_node key = contents.child("plist").child("dict").child("key"); key;
             key = key.next_sibling("key"))
            listed.emplace(key.text().get(), key.next_sibling("string").text().get());
        std::set<std::string> files;
        for (const auto& entry : fs::directory_iterator(glyphs))
            if (entry.path().extension() == ".glif") files.insert(entry.path().filename().string());
        std::set<std::string> named;
        for (const auto& [name, file] : listed) {
            named.insert(file);
            pugi::xml_document glif;
            ASSERT_TRUE(glif.load_file((glyphs / file).c_str())) << file;
            EXPECT_EQ(std::string(glif.child("glyph").attribute("name").value()), name) << file;
        }
        EXPECT_EQ(named, files) << "contents.plist and the GLIF files differ";
        EXPECT_EQ(listed.count("a"), 1u);
        if (c.outcome == Outcome::Refused) continue;
        EXPECT_EQ(listed.count(c.name), c.outcome == Outcome::Kept ? 1u : 0u);
        EXPECT_EQ(listed.size(), c.outcome == Outcome::Kept ? 2u : 1u);
    }
}

// The writer's file names never hold what contents.plist, which names them, cannot hold.
TEST(UnwritableNames, FileNamesLeaveOutWhatXmlCannotHold) {
    std::set<std::string> used;
    EXPECT_EQ(ufo_user_name_to_file_name("a\xEF\xBF\xBE", used, "", ".glif"), "a_.glif");
    EXPECT_EQ(ufo_user_name_to_file_name("b\xEF\xBF\xBF", used, "glyphs.", ""), "glyphs.b_");
    EXPECT_EQ(ufo_user_name_to_file_name("c\xEF\xB7\x90", used, "", ".glif"), "c\xEF\xB7\x90.glif");
    EXPECT_EQ(shown_name("x\xEF\xBF\xBEy\xEF\xBF\xBF"), "x<U+FFFE>y<U+FFFF>");
}

}  // namespace unwritable_names_test
