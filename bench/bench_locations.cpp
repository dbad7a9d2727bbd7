/*
 * Hands out the folders fixed when this file was built, each made into a string once on its first
 * call and then returned by reference.
 */
#include "bench_locations.h"

namespace bench {

const std::string& corpus_folder() {
    static const std::string folder = VELLUMAR_CORPUS;
    return folder;
}

const std::string& fixtures_folder() {
    static const std::string folder = VELLUMAR_FIXTURES;
    return folder;
}

const std::string& scripts_folder() {
    static const std::string folder = VELLUMAR_BENCH_DIR;
    return folder;
}

}  // namespace bench
