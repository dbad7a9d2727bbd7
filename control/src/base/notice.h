// What an operation wants the user told, for the application object to show its own way.
#pragma once

#include <cstdint>
#include <string>

namespace control {

/// A message for the message line (short or long), an error (message line and message
/// box), or nothing to say.
struct Notice {
    enum class Kind : std::uint8_t { None, Message, LongMessage, Error };
    Kind kind = Kind::None;
    std::string text;

    static Notice message(std::string text) { return {Kind::Message, std::move(text)}; }
    static Notice long_message(std::string text) { return {Kind::LongMessage, std::move(text)}; }
    static Notice error(std::string text) { return {Kind::Error, std::move(text)}; }

    bool operator==(const Notice&) const = default;
};

}  // namespace control
