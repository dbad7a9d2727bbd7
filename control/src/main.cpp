// Program entry: the command line, then the headless report or the window.
#include <cstdio>
#include <string_view>

#include "main/version.h"

namespace {

void print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--version") {
            print(control::version_line());
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            print(control::version_line());
            print(control::usage_text());
            return 0;
        }
    }
    std::fputs("vellumar-control: the review window is not built yet\n", stderr);
    return 1;
}
