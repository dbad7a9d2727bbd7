// Linked into the test programs that hold no oracle test (tests/CMakeLists.txt).
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_files.h"

const bool testfiles::oracle_program = false;

namespace {

/// The text a build of a test of this program fails with when it runs the compiler found on
/// PATH: waiting for fontmake's font is the oracle programs' work.
constexpr const char* k_refusal =
    "this test runs fontmake but is not labelled \\\"oracle\\\": a test that waits for fontmake's font goes in a "
    "source named *_oracle_test.cpp (tests/CMakeLists.txt); a test of a stand-in compiler puts its own first on PATH";

/// For the program's length, the first fontmake on PATH is one that refuses every build,
/// saying why, as fontmake says its errors. The programs a test starts (the application,
/// death tests' children) find it too; a test that puts its own stand-in first is unchanged.
struct CompilerGuard {
    std::filesystem::path folder;

    CompilerGuard() {
        if (getenv("VELLUMAR_TEST_COMPILER_GUARD") != nullptr) return;  // a child of a test: its parent's
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/vellumar-test-guard-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        folder = pattern;
        const std::filesystem::path program = folder / "fontmake";
        std::ofstream(program) << "#!/bin/sh\necho \"fontmake: Error: " << k_refusal << "\" >&2\nexit 1\n";
        ::chmod(program.c_str(), 0700);
        const char* path = getenv("PATH");
        setenv("PATH", (pattern + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
        setenv("VELLUMAR_TEST_COMPILER_GUARD", std::to_string(getpid()).c_str(), 1);
    }

    ~CompilerGuard() {
        const char* owner = getenv("VELLUMAR_TEST_COMPILER_GUARD");
        std::error_code ec;
        if (!folder.empty() && owner != nullptr && owner == std::to_string(getpid()))
            std::filesystem::remove_all(folder, ec);
    }
};

const CompilerGuard compiler_guard;

}  // namespace
