#include "app/font_reload.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <exception>
#include <utility>

#include "base/file_stamp.h"
#include "base/freed_memory.h"
#include "base/window_wake.h"
#include "links/joins_switch.h"
#include "source/background_compile.h"
#include "source/load_font.h"

namespace control {

namespace {

ReloadOutcome read_again(ReloadRequest request) {
    ReloadOutcome outcome{std::move(request)};
    const ReloadRequest& asked = outcome.request;
    // The build this read makes useless (set aside as it was asked for) lets go of what it holds
    // first, and what it and the last font freed left in the allocator's arenas is given back:
    // either would stay resident beside the font being read, which takes the room of a font.
    wait_for_superseded_builds();
    give_back_freed_memory();
    try {
        // The compilation waits for the swap (see App::swap_in_reloaded): its copy of the font
        // is made once the font replaced is freed. The stamps the check found stand for the
        // files read: they were taken before the read, as load_font's own are.
        core::Result<LoadedFont> loaded =
            load_font_stamped(asked.paths, CompileStart::WhenAsked, asked.seen.value_or(FileStamps{}));
        if (loaded) {
            auto font = std::make_unique<LoadedFont>(std::move(*loaded));
            set_joins_mode(*font, asked.mode);
            outcome.font = std::move(font);
        } else {
            outcome.font = loaded.failure();
        }
    } catch (const std::exception& e) {
        outcome.font = core::fail(e.what());
    }
    if (!asked.previous_paths.empty()) outcome.previous_changed = file_stamps(asked.previous_paths) != asked.previous_stamps;
    return outcome;
}

}  // namespace

void set_aside_build(LoadedFont& font) {
    if (font.compile_waiting || !font.model || !font.compile || !compile_pending(font)) return;
    auto waiting = std::make_shared<CompileSlot>();
    waiting->use_resident(font.compile->resident());
    // The slot let go raises its cancel: the build ends at its next look, its compiler killed.
    font.compile = std::move(waiting);
    font.compile_waiting = true;
}

void wait_for_superseded_builds() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (compile_workers_alive() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

FontReload::FontReload(AppWorker& worker) : m_worker(worker), m_shared(std::make_shared<Shared>()) {}

FontReload::~FontReload() = default;

bool FontReload::start(ReloadRequest request) {
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->reading || m_shared->outcome) return false;
        m_shared->reading = true;
    }
    m_worker.post([shared = m_shared, request = std::move(request)]() mutable {
        ReloadOutcome outcome = read_again(std::move(request));
        std::unique_lock lock(shared->mutex);
        shared->reading = false;
        shared->finished.notify_all();
        // Nobody is left to take it (the program is ending): it is freed here, not there.
        if (shared.use_count() == 1) return;
        shared->outcome = std::move(outcome);
        lock.unlock();
        // Taken at the window's next frame, which comes now instead of at its idle repaint.
        wake_window();
    });
    return true;
}

std::optional<ReloadOutcome> FontReload::take() {
    std::lock_guard lock(m_shared->mutex);
    return std::exchange(m_shared->outcome, std::nullopt);
}

bool FontReload::busy() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->reading || m_shared->outcome;
}

void FontReload::wait() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->finished.wait(lock, [this] { return !m_shared->reading; });
}

}  // namespace control
