/*
 * Runs autosaves on one worker thread that sleeps on `m_wake` until `start` posts a job or the
 * destructor sets `m_stop`. Each job either replaces the worker's copy of the review or patches
 * one pass of it, saves that copy against `m_stored`, and leaves the result in `m_done`.
 * `m_running` is cleared only once that result is stored, so `busy`, `poll` and `finish` never see
 * a save as over before its result is there.
 */
#include "record/review_saver.h"

#include <utility>

namespace control {

ReviewSaver::ReviewSaver() : m_thread([this] { run(); }) {}

ReviewSaver::~ReviewSaver() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so the worker, which tests it in its wait predicate, cannot miss the
        // wake-up.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ReviewSaver::start(ReviewHandOff hand_off, StoredReview stored) {
    {
        std::lock_guard lock(m_mutex);
        m_stored = std::move(stored);
        m_job = std::move(hand_off);
        m_running = true;
    }
    m_wake.notify_all();
}

bool ReviewSaver::busy() const {
    std::lock_guard lock(m_mutex);
    return m_running || m_done.has_value();
}

std::optional<ReviewSaveDone> ReviewSaver::poll() {
    std::lock_guard lock(m_mutex);
    // While a save runs `m_done` is still empty; once it ends, taking the result clears it and
    // `busy` turns false.
    if (m_running) return std::nullopt;
    return std::exchange(m_done, std::nullopt);
}

std::optional<ReviewSaveDone> ReviewSaver::finish() {
    std::unique_lock lock(m_mutex);
    m_done_cv.wait(lock, [&] { return !m_running; });
    return std::exchange(m_done, std::nullopt);
}

StoredReview ReviewSaver::take_stored() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_stored, StoredReview{});
}

void ReviewSaver::forget_copy() {
    std::lock_guard lock(m_mutex);
    m_copy.reset();
}

bool ReviewSaver::has_copy() const {
    std::lock_guard lock(m_mutex);
    return m_copy.has_value();
}

void ReviewSaver::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || m_job.has_value(); });
        if (m_stop) return;
        ReviewHandOff job = std::move(*m_job);
        m_job.reset();
        // The copy and the stored review are the worker's until the job ends: the window
        // touches neither while `m_running` is set.
        lock.unlock();
        if (job.whole) {
            m_copy = std::move(job.whole);
        } else if (m_copy && job.pass < m_copy->passes.size()) {
            Pass& pass = m_copy->passes[job.pass];
            for (auto& [name, entry] : job.entries) {
                if (entry) pass.st.insert_or_assign(name, std::move(*entry));
                else if (auto at = pass.st.find(name); at != pass.st.end()) pass.st.erase(at);
            }
            pass.pos = std::move(job.pos);
        }
        ReviewSaveDone done;
        if (!m_copy) {
            done.outcome = core::fail("revue absente");
        } else {
            // Kept to tell the window what a merge brought, should there be one.
            Review handed = *m_copy;
            done.outcome = save_review_file(*m_copy, m_stored, job.path, job.lock_wait);
            // A failure also counts, as the copy may have been merged before the save failed.
            const bool read_file = !done.outcome || *done.outcome == ReviewSave::Merged;
            if (read_file && *m_copy != handed) {
                done.handed = std::move(handed);
                done.merged = *m_copy;
            }
        }
        lock.lock();
        m_done = std::move(done);
        m_running = false;
        m_done_cv.notify_all();
    }
}

}  // namespace control
