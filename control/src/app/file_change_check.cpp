#include "app/file_change_check.h"

#include <thread>
#include <utility>

#include "base/file_stamp.h"

namespace control {

FileChangeCheck::FileChangeCheck() : m_shared(std::make_shared<Shared>()) {}

bool FileChangeCheck::start(std::vector<std::filesystem::path> paths, FileStamps stamps, std::uint64_t font_serial) {
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->walking || m_shared->verdict) return false;
        m_shared->walking = true;
    }
    std::thread([shared = m_shared, paths = std::move(paths), stamps = std::move(stamps), font_serial] {
        FileVerdict verdict{font_serial, false, file_stamps(paths)};
        verdict.changed = verdict.fresh != stamps;
        std::lock_guard lock(shared->mutex);
        shared->verdict = std::move(verdict);
        shared->walking = false;
        shared->finished.notify_all();
    }).detach();
    return true;
}

std::optional<FileVerdict> FileChangeCheck::take() {
    std::lock_guard lock(m_shared->mutex);
    return std::exchange(m_shared->verdict, std::nullopt);
}

void FileChangeCheck::wait() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->finished.wait(lock, [this] { return !m_shared->walking; });
}

}  // namespace control
