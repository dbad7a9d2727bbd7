#include "main/stop_signals.h"

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "compile/compile.h"

namespace control {

namespace {

std::atomic<bool> g_installed{false};
/// The stop signal taken, 0 while none was.
std::atomic<int> g_taken{0};

/// The run's ending, taken for good by whichever comes first: the stop, which then ends
/// the process by its signal, or the run's outcome. Never released and never destroyed:
/// the one that comes second waits there until the process ends.
std::mutex& ending() {
    static auto* gate = new std::mutex;
    return *gate;
}

[[noreturn]] void end_by(int signal) {
    core::stop_compilers_for_exit();
    std::signal(signal, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    std::raise(signal);
    ::_exit(128 + signal);  // only when the signal could not end the process itself
}

}  // namespace

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

void stop_cleanly_on_signals(std::function<void(int signal)> before_ending) {
    sigset_t stops;
    sigemptyset(&stops);
    bool any = false;
    for (int signal : k_stop_signals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaddset(&stops, signal);
            any = true;
        }
    }
    if (!any) return;
    g_installed = true;
    // Blocked here, so in every thread started later; one thread takes them in turn. Its
    // work is no signal handler's: it may lock, wait and remove folders.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([stops, before_ending = std::move(before_ending)] {
        int signal = 0;
        if (sigwait(&stops, &signal) != 0) return;
        // Said before anything is stopped: a compiler killed here fails its compilation,
        // and the run must not take that failure for the font's.
        g_taken = signal;
        ending().lock();  // when the run's outcome came first, it ends the process itself
        core::stop_compilers_for_exit();
        if (before_ending) before_ending(signal);
        end_by(signal);
    }).detach();
}

void claim_run_outcome() {
    static std::atomic<bool> claimed{false};
    if (!g_installed || claimed.exchange(true)) return;
    ending().lock();
    // Taken just before the stop could take the gate: nothing was stopped yet, but the
    // signal still has the last word.
    if (const int signal = g_taken) end_by(signal);
}

int end_run(int status) {
    if (const int signal = g_taken) end_by(signal);
    return status;
}

}  // namespace control
