// A compiled font (TrueType or OpenType, WOFF, WOFF2), opened as the program opens such
// a file: its tables read by the program's own code (directory, names, post, CFF
// charset, OS/2, fvar, feature lists, glyf), then its glyphs drawn. Built once per
// format: VELLUMAR_FUZZ_TARGET names the target, VELLUMAR_FONT_FILE the file opened.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = fuzz::scratch_folder(VELLUMAR_FUZZ_TARGET) / VELLUMAR_FONT_FILE;
    fuzz::write_member(file, fuzz::as_text(data, size));
    fuzz::open_and_draw(file);
    return 0;
}
