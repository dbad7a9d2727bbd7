// Where the tests find their files: the fixtures of this repository, and the shared
// font corpus, which a fresh clone does not have.
//
// The corpus location is read at run time from VELLUMAR_CORPUS (else the folder the
// build was configured with), so one build runs with and without it. A test that needs
// a corpus file begins with REQUIRE_CORPUS_FILE, which skips it and names the file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

namespace testfiles {

inline std::filesystem::path corpus_root() {
    const char* from_environment = std::getenv("VELLUMAR_CORPUS");
    if (from_environment != nullptr && *from_environment != '\0') return from_environment;
    return VELLUMAR_DEFAULT_CORPUS;
}

/// A file of the shared corpus, by its path inside it ("mutatorsans/MutatorSans.ttf").
inline std::string corpus(std::string_view relative) { return (corpus_root() / relative).string(); }

/// A file of tests/fixtures, by its path inside it ("fonts/MutatorSans.ttf").
inline std::string fixture(std::string_view relative) {
    return (std::filesystem::path(VELLUMAR_FIXTURES) / relative).string();
}

/// Whether `path` lies in the corpus folder (compared by path components, as written).
inline bool in_corpus(const std::filesystem::path& path) {
    const std::filesystem::path root = corpus_root().lexically_normal();
    const std::filesystem::path normal = path.lexically_normal();
    auto at = normal.begin();
    for (auto part = root.begin(); part != root.end(); ++part, ++at) {
        if (part->empty() && std::next(part) == root.end()) break;  // the trailing "/" of "corpus/"
        if (at == normal.end() || *at != *part) return false;
    }
    return true;
}

/// For tables of cases that mix repository files with corpus files: false when `path` is
/// absent, so that the case is passed over. A corpus file's absence gets a note in the
/// test's output naming the file; a repository file's absence fails the test, since a
/// fresh clone has every one of them.
inline bool present_or_noted(const std::string& path) {
    if (std::filesystem::exists(path)) return true;
    if (!in_corpus(path)) {
        ADD_FAILURE() << "repository file missing: " << path;
        return false;
    }
    std::printf("[   NOTE   ] corpus file missing, its case is passed over: %s\n", path.c_str());
    return false;
}

}  // namespace testfiles

/// Skips the current test, naming the file, when the corpus file is absent.
#define REQUIRE_CORPUS_FILE(path)                                                   \
    do {                                                                            \
        const std::string vellumar_required_ = (path);                              \
        if (!std::filesystem::exists(vellumar_required_))                           \
            GTEST_SKIP() << "corpus file missing: " << vellumar_required_;          \
    } while (false)
