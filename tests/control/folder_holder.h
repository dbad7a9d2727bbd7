// Test helper: another process that holds a folder's lock (the review folder's turn).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace control::testutil {

/// Another process that holds the review folder's turn until released (or destroyed).
class FolderHolder {
public:
    explicit FolderHolder(const std::filesystem::path& folder) {
        int taken[2], release[2];
        if (::pipe(taken) != 0 || ::pipe(release) != 0) return;
        m_child = ::fork();
        if (m_child == 0) {
            ::alarm(60);
            ::close(taken[0]);
            ::close(release[1]);
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) std::_Exit(2);
            char byte = 1;
            if (::write(taken[1], &byte, 1) != 1) std::_Exit(2);
            (void)::read(release[0], &byte, 1);  // until released, or the parent ends
            std::_Exit(0);
        }
        ::close(taken[1]);
        ::close(release[0]);
        m_release = release[1];
        char byte = 0;
        m_holding = ::read(taken[0], &byte, 1) == 1;
        ::close(taken[0]);
    }
    ~FolderHolder() { release(); }
    FolderHolder(const FolderHolder&) = delete;
    FolderHolder& operator=(const FolderHolder&) = delete;

    bool holding() const { return m_holding; }
    void release() {
        if (m_child <= 0) return;
        ::close(m_release);
        int status = 0;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
    }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_holding = false;
};

}  // namespace control::testutil
