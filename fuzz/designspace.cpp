// The designspace document, written beside two small UFOs ("Basic3.ufo", "Second.ufo")
// and opened as the program opens a ".designspace", then drawn.
#include <filesystem>

#include "fuzz_support.h"

namespace {

const std::filesystem::path& document() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path& folder = fuzz::scratch_folder("designspace");
        for (const char* ufo : {"Basic3.ufo", "Second.ufo"})
            std::filesystem::copy(fuzz::fixtures_folder() / "ufo" / ufo, folder / ufo,
                                  std::filesystem::copy_options::recursive);
        return folder / "Fuzz.designspace";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::write_member(document(), fuzz::as_text(data, size));
    fuzz::open_and_draw(document());
    return 0;
}
