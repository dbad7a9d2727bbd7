// The command line: start options for the application object and the overrides main keeps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/start_options.h"
#include "record/settings.h"

namespace control {

/// Where reading stopped early.
enum class CommandStop : std::uint8_t { None, Version, Help };

/// The whole command line as read: the start options and what main keeps beside them.
struct CommandLine {
    CommandStop stop = CommandStop::None;
    /// The last --data= before the end of reading; main puts it into the environment
    /// before anything else happens.
    std::optional<std::string> data;
    StartOptions start;
    std::optional<Lang> lang;
    std::optional<Theme> theme;
    bool points = false;  ///< the command line can turn points on, never off
    std::optional<WindowSize> size;

    bool operator==(const CommandLine&) const = default;
};

/// Reads the arguments after the program name. Never fails: bad values fall back as
/// each option says, unknown "--" options are ignored, other arguments are font paths.
/// The first --help, -h or --version ends the reading.
CommandLine parse_command_line(std::span<const std::string_view> args);

/// The --pass= value: digits with one optional leading "+", within 64 bits.
std::optional<std::uint64_t> parse_pass_number(std::string_view text);

/// The --size= value: two 32-bit decimal numbers around the first lower-case "x".
std::optional<WindowSize> parse_window_size(std::string_view text);

/// The --keys= value split at ",", each piece trimmed, empty pieces dropped.
std::vector<std::string> split_keys(std::string_view text);

}  // namespace control
