// The headless run's answer to the stop signals: the compilers go first, then the process.
#pragma once

#include <csignal>
#include <functional>

namespace control {

/// The signals that stop a run: SIGINT, SIGTERM, SIGHUP and SIGQUIT (Ctrl+\, which the
/// compilers, in process groups of their own, never see from the terminal).
inline constexpr int k_stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

/// From now on a write to a pipe or socket whose reader is gone (a compiler process killed,
/// a report piped into a program that ended) fails with its error instead of ending the
/// program by SIGPIPE. The children this program starts get the signal's default back.
void ignore_broken_pipes();

/// From now on the stop signals (each unless the program was started with it ignored,
/// as nohup does) end the process cleanly: every compiler is stopped with what it
/// started, every build folder is removed, then the process ends by that same signal.
/// Once a stop signal is taken the run gives no outcome of its own: `claim_run_outcome`
/// never returns. `before_ending`, when given, runs on the stop's own thread once the
/// compilers are stopped, just before the process ends (tests hold the ending back with
/// it). Call before any other thread starts, so that they all leave the signals to one
/// waiter.
void stop_cleanly_on_signals(std::function<void(int signal)> before_ending = {});

/// Called by the run just before it gives its outcome (writes its result, prints its
/// failure): when a stop signal was taken first, this never returns and the process ends
/// by that signal, so that a run stopped (its compiler killed under it) never reports
/// what it then finds. After it, a stop signal waits for `end_run`. Does nothing unless
/// `stop_cleanly_on_signals` was called.
void claim_run_outcome();

/// The run's exit status once its outcome is given; when a stop signal came meanwhile,
/// the process ends by that signal instead.
int end_run(int status);

}  // namespace control
