/*
 * Builds the desktop's AppPlatform, a hidden class that makes its dialogs once at construction and
 * keeps them for its lifetime. It reads the steady clock as seconds and writes error lines to
 * standard error.
 */
#include "app/app_platform.h"

#include <chrono>
#include <cstdio>

namespace control {

namespace {

class DesktopPlatform final : public AppPlatform {
public:
    DesktopPlatform() : m_dialogs(make_desktop_dialogs()) {}

    Dialogs& dialogs() override { return *m_dialogs; }

    double monotonic_seconds() override {
        // The steady clock's epoch is unspecified, so this count only means something as a
        // difference between two readings.
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    void error_line(std::string_view text) override {
        // Writes exactly size() bytes, so the text needs no terminating null.
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }

private:
    std::unique_ptr<Dialogs> m_dialogs;
};

}  // namespace

std::unique_ptr<AppPlatform> make_desktop_platform() { return std::make_unique<DesktopPlatform>(); }

}  // namespace control
