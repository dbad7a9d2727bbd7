// The Glyphs package, cut at "%%" lines into its members: fontinfo.plist, then
// order.plist, then one glyph file each (glyphs/g1.glyph, glyphs/g2.glyph…); opened as
// the program opens a ".glyphspackage" and drawn.
#include <filesystem>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path package = fuzz::scratch_folder("glyphs_package") / "Fuzz.glyphspackage";
    std::filesystem::remove_all(package);
    const std::vector<std::string_view> members = fuzz::split_members(fuzz::as_text(data, size));
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::filesystem::path member = i == 0   ? package / "fontinfo.plist"
                                             : i == 1 ? package / "order.plist"
                                                      : package / "glyphs" / fuzz::numbered_name("g", i - 1, ".glyph");
        fuzz::write_member(member, members[i]);
    }
    fuzz::open_and_draw(package);
    return 0;
}
