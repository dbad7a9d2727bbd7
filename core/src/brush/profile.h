// Durations of the inking steps on the standard error stream, when VELLUMAR_PROFILE is set.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace core {

using InkClock = std::chrono::steady_clock;

/// Whether VELLUMAR_PROFILE is present in the environment (any value); looked up at every call.
bool profiling_enabled();

/// Writes "encrage · {label} : {ms} ms": the whole milliseconds since `start`.
void write_profile_line(std::string_view label, InkClock::time_point start);

/// With profiling on, the step's line; the label is only built then.
template <class MakeLabel>
void profile_step(MakeLabel&& make_label, InkClock::time_point start) {
    if (profiling_enabled()) write_profile_line(std::string(make_label()), start);
}

}  // namespace core
