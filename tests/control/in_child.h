// Checks run in a child process: under an alarm, so that a call that blocks for ever
// fails its test instead of holding the whole suite, and, where a test needs it, as an
// ordinary user, whom file permissions bind (they do not bind root).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace control::testutil {

/// Passes when `check` returns true in a child process before the alarm ends it; what
/// the child printed on the error stream is shown when it fails.
template <class Check>
void expect_in_child(Check check, unsigned seconds = 10) {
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

}  // namespace control::testutil
