// The folders and programs this build was configured with. Only this file is compiled with
// their paths, so that every other test file compiles the same in any clone of the
// repository, and a compiler cache hands one clone's work to another.
#include <string>

#include "test_files.h"

namespace testfiles {

const std::string& fixtures_root() {
    static const std::string folder = VELLUMAR_FIXTURES;
    return folder;
}

const std::string& default_corpus_root() {
    static const std::string folder = VELLUMAR_DEFAULT_CORPUS;
    return folder;
}

const std::string& control_program() {
    static const std::string program = VELLUMAR_CONTROL_BIN;
    return program;
}

const std::string& shell_program() {
    static const std::string program = VELLUMAR_SHELL_BIN;
    return program;
}

}  // namespace testfiles
