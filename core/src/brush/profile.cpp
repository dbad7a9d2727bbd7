/*
 * Reads whether profiling is switched on from the environment and writes one timing line per
 * inking step to standard error, rounded down to whole milliseconds.
 */
#include "brush/profile.h"

#include <cstdio>
#include <cstdlib>

namespace core {

bool profiling_enabled() { return std::getenv("VELLUMAR_PROFILE") != nullptr; }

void write_profile_line(std::string_view label, InkClock::time_point start) {
    const auto elapsed = InkClock::now() - start;
    // A negative elapsed count is reported as 0 ms.
    const long long ms =
        elapsed.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    std::string line = "encrage · ";
    line += label;
    line += " : " + std::to_string(ms) + " ms\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace core
