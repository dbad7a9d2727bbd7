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

/// What this build was configured with (test_locations.cpp): the repository's fixtures, the
/// corpus used when VELLUMAR_CORPUS names none, and the programs the tests start.
const std::string& fixtures_root();
const std::string& default_corpus_root();
const std::string& control_program();
const std::string& shell_program();

/// The corpus folder: VELLUMAR_CORPUS, else the configured one.
inline std::filesystem::path corpus_folder() {
    const char* from_environment = std::getenv("VELLUMAR_CORPUS");
    if (from_environment != nullptr && *from_environment != '\0') return from_environment;
    return default_corpus_root();
}

/// The corpus folder, for a test that reads the corpus. Under CTest each test is told whether
/// it carries the label "corpus" (tests/CMakeLists.txt gives it to every suite of a source
/// that names the corpus); the run without the corpus runs only those, so a test that reads
/// the corpus without the label fails here.
inline std::filesystem::path corpus_root() {
    const char* label = std::getenv("VELLUMAR_TEST_CORPUS_LABEL");
    if (label != nullptr && std::string_view(label) == "0" &&
        ::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
        ADD_FAILURE() << "this test reads the shared corpus but is not labelled \"corpus\": its source "
                         "must name the corpus for tests/CMakeLists.txt to label its suites";
    return corpus_folder();
}

/// Whether this program is an oracle program (tests/oracle_program.cpp, linked into the
/// programs built from the sources named *_oracle_test.cpp) or not (tests/test_program.cpp).
extern const bool oracle_program;

/// Called by the helpers that start an oracle (fontTools' and glyphsLib's scripts, Python
/// with fontTools): a test of a program that is not an oracle program fails here, since
/// only the oracle programs' tests carry the label "oracle".
inline void require_oracle_program(std::string_view oracle) {
    if (!oracle_program && ::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
        ADD_FAILURE() << "this test runs " << oracle << " but is not labelled \"oracle\": the label comes from "
                         "the program, not from a list. A test that runs an oracle goes in a source named "
                         "*_oracle_test.cpp, which tests/CMakeLists.txt builds into its tree's oracle program "
                         "(core_oracle_tests, control_oracle_tests), whose every test carries the label";
}

/// A file of the shared corpus, by its path inside it ("mutatorsans/MutatorSans.ttf").
inline std::string corpus(std::string_view relative) { return (corpus_root() / relative).string(); }

/// A file of tests/fixtures, by its path inside it ("fonts/MutatorSans.ttf").
inline std::string fixture(std::string_view relative) {
    return (std::filesystem::path(fixtures_root()) / relative).string();
}

/// Whether `path` lies in the corpus folder (compared by path components, as written).
inline bool in_corpus(const std::filesystem::path& path) {
    const std::filesystem::path root = corpus_folder().lexically_normal();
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
