// The line a program prints once its first frame is on screen, for the first-frame benchmark.
#pragma once

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace control {

/// The resident and peak resident memory of this process in kB, from /proc (0 when unknown).
inline std::pair<long, long> resident_kb() {
    std::ifstream status("/proc/self/status");
    long rss = 0, peak = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) rss = std::atol(line.c_str() + 6);
        if (line.starts_with("VmHWM:")) peak = std::atol(line.c_str() + 6);
    }
    return {rss, peak};
}

/// Prints "first-frame <seconds> rss <kB> peak <kB> cpu <seconds>": the moment read from
/// CLOCK_MONOTONIC, which every process of the machine shares, and the processor time that all
/// threads of this process have used so far, which a busy machine stretches far less.
inline void print_first_frame_line() {
    timespec now{}, cpu{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const auto [rss, peak] = resident_kb();
    std::printf("first-frame %.6f rss %ld peak %ld cpu %.6f\n", double(now.tv_sec) + double(now.tv_nsec) * 1e-9, rss,
                peak, double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9);
    std::fflush(stdout);
}

}  // namespace control
