// Where the benchmarks find their files, as this build was configured. Only
// bench_locations.cpp is compiled with these paths, so that the benchmarks compile the same in
// any clone and a compiler cache serves them all.
#pragma once

#include <string>

namespace bench {

/// The shared corpus beside the repository (a benchmark may let VELLUMAR_CORPUS name another).
const std::string& corpus_folder();
/// The repository's tests/fixtures.
const std::string& fixtures_folder();
/// This folder, bench/, with the scripts that make the benchmarks' large inputs.
const std::string& scripts_folder();

}  // namespace bench
