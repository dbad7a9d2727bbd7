// A worker beside the frames: jobs run there one at a time, in the order handed over, on one
// thread that lives as long as its owner (the application object keeps two: one for the reload's
// read and the freeing of the fonts it replaces, one for the file-change check). Reading and
// freeing the fonts on one thread keeps their memory in one place, given back to the system once
// a font is freed: a new thread for each would leave every freed font in an arena of its own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "source/loaded_font.h"

namespace control {

class AppWorker {
public:
    AppWorker();
    /// Stops the worker: the jobs not begun are dropped, the fonts waiting are freed, the job
    /// under way is waited for.
    ~AppWorker();
    AppWorker(const AppWorker&) = delete;
    AppWorker& operator=(const AppWorker&) = delete;

    /// Runs `job` on the worker after what was handed over before it.
    void post(std::function<void()> job);
    /// Frees the font on the worker, then gives the memory it held back to the system: a font
    /// of tens of thousands of glyphs takes longer to free than a frame may last. Nothing else
    /// may hold a part of it that is not shared.
    void let_go(std::unique_ptr<LoadedFont> font);
    /// Waits until every job handed over so far is done.
    void wait_idle();

private:
    struct Job {
        std::function<void()> run;          ///< none for a font to free
        std::unique_ptr<LoadedFont> font;   ///< the font to free
    };
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_running = false;  ///< a job is under way
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace control
