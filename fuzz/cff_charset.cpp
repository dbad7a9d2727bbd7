// A CFF table's charset, read for the glyph names of a compiled font that has no post
// names.
#include "cff/cff_charset.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    core::cff_glyph_names(core::Bytes(data, size));
    return 0;
}
