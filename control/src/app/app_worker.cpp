#include "app/app_worker.h"

#include <utility>

#include "base/freed_memory.h"

namespace control {

AppWorker::AppWorker() : m_thread([this] { loop(); }) {}

AppWorker::~AppWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        // A check or a read not begun has nobody left to take what it would find.
        std::erase_if(m_jobs, [](const Job& job) { return job.run != nullptr; });
    }
    m_wake.notify_all();
    m_thread.join();
}

void AppWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({std::move(job), nullptr});
    }
    m_wake.notify_all();
}

void AppWorker::let_go(std::unique_ptr<LoadedFont> font) {
    if (!font) return;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back({nullptr, std::move(font)});
    }
    m_wake.notify_all();
}

void AppWorker::wait_idle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_running; });
}

void AppWorker::loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty()) return;  // stopped, and the fonts handed over are freed
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        lock.unlock();
        if (job.run) {
            job.run();
            job.run = nullptr;  // what it held goes here, not under the lock
        } else {
            job.font.reset();
            // The allocator keeps what a font freed for its own later use, in every arena the
            // reader's threads took: given back now, the window's size falls back to one font's
            // instead of growing with every reload. The last of several fonts freed in a row
            // gives it back for all of them.
            bool more_to_free = false;
            {
                std::lock_guard peek(m_mutex);
                for (const Job& next : m_jobs) more_to_free = more_to_free || next.font != nullptr;
            }
            if (!more_to_free) give_back_freed_memory();
        }
        lock.lock();
        m_running = false;
        if (m_jobs.empty()) m_idle.notify_all();
    }
}

}  // namespace control
