// The UTC date-time text written into reviews and exports.
#pragma once

#include <chrono>
#include <string>

namespace control {

/// The moment in UTC as YYYY-MM-DDTHH:MM:SSZ, the fraction of a second dropped;
/// a moment before 1970 gives 1970-01-01T00:00:00Z.
std::string date_time_text(std::chrono::system_clock::time_point when);

/// date_time_text of the current moment.
std::string now_string();

/// The moment in the compact form YYYYMMDDTHHMMSSZ, safe in a file name everywhere.
std::string date_time_stamp(std::chrono::system_clock::time_point when);

}  // namespace control
