// A links report run in this process, with what it printed on each stream.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "main/links_report.h"

namespace control::testutil {

struct ReportRun {
    int status = 0;
    std::string out, err;
};

/// The whole content of a temporary stream, which is closed after.
inline std::string read_all(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    return text;
}

inline ReportRun run_report(const std::vector<std::filesystem::path>& fonts, const std::filesystem::path& report) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ReportRun r;
    r.status = run_links_report(fonts, report, out, err);
    r.out = read_all(out);
    r.err = read_all(err);
    return r;
}

}  // namespace control::testutil
