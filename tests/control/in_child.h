// Checks run in a child process: under an alarm, so that a call that blocks for ever
// fails its test instead of holding the whole suite, and, where a test needs it, as an
// ordinary user, whom file permissions bind (they do not bind root).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace control::testutil {

/// Passes when `check` returns true in a child process before the alarm ends it; what
/// the child printed on the error stream is shown when it fails.
template <class Check>
void expect_in_child(Check check, unsigned seconds = 60) {
    EXPECT_EXIT(
        {
            ::alarm(seconds);
            std::_Exit(check() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

/// In a child process: gives up root for the user "nobody" (65534), so that a file
/// without write permission is one that cannot be written. False when that failed.
inline bool become_ordinary_user() {
    if (::geteuid() != 0) return true;
    return ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

/// A copy of `file` in `folder` that every user may read, for a check run as the ordinary
/// user: the clone's own files may lie in a folder that this user cannot enter (a home
/// folder of mode 700), while `folder` is one the test opened to everyone.
inline std::filesystem::path readable_copy(const std::filesystem::path& file, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path copy = folder / file.filename();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    return copy;
}

}  // namespace control::testutil
