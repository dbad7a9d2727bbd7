// The Glyphs file, opened as the program opens a ".glyphs" (its feature tokens expanded,
// its includes taken from the folder) and drawn.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = fuzz::scratch_folder("glyphs_file") / "Fuzz.glyphs";
    fuzz::write_member(file, fuzz::as_text(data, size));
    fuzz::open_and_draw(file);
    return 0;
}
