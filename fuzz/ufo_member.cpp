// One member of a UFO folder (a property list or a glyph file), written over that member
// of a copy of a small UFO, which is then opened as the program opens a ".ufo" and drawn.
// Built once per member: VELLUMAR_FUZZ_TARGET names the target, VELLUMAR_UFO_MEMBER the
// file within the folder.
#include <filesystem>

#include "fuzz_support.h"

namespace {

const std::filesystem::path& ufo_folder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path ufo = fuzz::scratch_folder(VELLUMAR_FUZZ_TARGET) / "Fuzz.ufo";
        std::filesystem::copy(fuzz::fixtures_folder() / "ufo/Basic3.ufo", ufo, std::filesystem::copy_options::recursive);
        return ufo;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::write_member(ufo_folder() / VELLUMAR_UFO_MEMBER, fuzz::as_text(data, size));
    fuzz::open_and_draw(ufo_folder());
    return 0;
}
