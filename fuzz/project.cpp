// The project file, opened as the program opens a ".vellumar" file and drawn.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = fuzz::scratch_folder("project") / "Fuzz.vellumar";
    fuzz::write_member(file, fuzz::as_text(data, size));
    fuzz::open_and_draw(file);
    return 0;
}
