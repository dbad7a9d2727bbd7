// The headless run's answer to the stop signals: the compilers go first, then the process.
#pragma once

namespace control {

/// From now on SIGINT, SIGTERM and SIGHUP (each unless the program was started with it
/// ignored, as nohup does) end the process cleanly: every compiler is stopped with what
/// it started, every build folder is removed, then the process ends by that same signal.
/// Call before any other thread starts, so that they all leave the signals to one waiter.
void stop_cleanly_on_signals();

}  // namespace control
