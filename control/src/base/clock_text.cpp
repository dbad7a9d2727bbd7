/*
 * Formats a system_clock moment as UTC text in an extended or a compact layout. civil_time splits
 * the moment into calendar and clock fields with the chrono calendar types, after dropping the
 * fraction and clamping pre-1970 moments. civil_text prints those six fields through a printf
 * format that the two public functions supply.
 */
#include "base/clock_text.h"

#include <cstdio>

namespace control {

namespace {

struct Civil {
    int year;
    unsigned month, day, hour, minute, second;
};

Civil civil_time(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    // Flooring drops the fraction: 1970-01-02 00:00:01.5 becomes 86401 s, that is day 1 plus 1 s,
    // giving 1970-01-02T00:00:01Z.
    auto secs = floor<seconds>(when);
    if (secs < sys_seconds{}) secs = sys_seconds{};
    const auto days = floor<std::chrono::days>(secs);
    const year_month_day date{days};
    // After the clamp, the remainder is under one day, so hh_mm_ss gives hours 0–23.
    const hh_mm_ss time{secs - days};
    return Civil{int(date.year()),           unsigned(date.month()),
                 unsigned(date.day()),       unsigned(time.hours().count()),
                 unsigned(time.minutes().count()), unsigned(time.seconds().count())};
}

/// The moment's fields in `format`: year, month, day, hour, minute, second.
std::string civil_text(std::chrono::system_clock::time_point when, const char* format) {
    const Civil c = civil_time(when);
    // The extended form takes 20 characters for a four-digit year; snprintf truncates rather than
    // overrun the buffer.
    char buf[32];
    std::snprintf(buf, sizeof buf, format, c.year, c.month, c.day, c.hour, c.minute, c.second);
    return buf;
}

}  // namespace

std::string date_time_text(std::chrono::system_clock::time_point when) {
    return civil_text(when, "%04d-%02u-%02uT%02u:%02u:%02uZ");
}

std::string date_time_stamp(std::chrono::system_clock::time_point when) {
    return civil_text(when, "%04d%02u%02uT%02u%02u%02uZ");
}

std::string now_string() { return date_time_text(std::chrono::system_clock::now()); }

}  // namespace control
