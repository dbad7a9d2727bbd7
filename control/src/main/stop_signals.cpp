#include "main/stop_signals.h"

#include <pthread.h>

#include <csignal>
#include <thread>
#include <unistd.h>

#include "compile/compile.h"

namespace control {

void stop_cleanly_on_signals() {
    sigset_t stops;
    sigemptyset(&stops);
    bool any = false;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaddset(&stops, signal);
            any = true;
        }
    }
    if (!any) return;
    // Blocked here, so in every thread started later; one thread takes them in turn. Its
    // work is no signal handler's: it may lock, wait and remove folders.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([stops] {
        int signal = 0;
        if (sigwait(&stops, &signal) != 0) return;
        core::stop_compilers_for_exit();
        std::signal(signal, SIG_DFL);
        sigset_t just_this;
        sigemptyset(&just_this);
        sigaddset(&just_this, signal);
        pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
        std::raise(signal);
        ::_exit(128 + signal);  // only when the signal could not end the process itself
    }).detach();
}

}  // namespace control
