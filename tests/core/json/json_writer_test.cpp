/*
 * Checks the JSON writer's two output forms. The pretty form puts one entry per line with
 * two-space indentation, and the line form has no spaces or line breaks. Objects keep the order of
 * insertion, and set on an existing key replaces the value where it already stands. Non-finite
 * numbers are written as null. Strings escape only quotes, backslashes and bytes below 0x20.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/writer.h"

using namespace core;
using json::Value;

TEST(JsonWriter, PrettyPrintsAsTheFilesShowIt) {
    Value recent = Value::array();
    // An array nested in an array: each level indents two spaces more, and each backslash of the
    // path is doubled in the output.
    recent.push(Value(Value::Array{"C:\\fonts\\a.vellumar"}));
    Value settings = Value::object();
    settings.set("lang", "Fr");
    settings.set("recent", std::move(recent));
    // Whole-valued floats are written with a trailing .0, as 1380.0 here.
    settings.set("window_w", 1380.0f);
    settings.set("window_h", 880.0f);
    settings.set("points", false);
    // Empty containers stay on one line as [] and {}, even in the pretty form.
    settings.set("empty_list", Value::array());
    settings.set("empty_map", Value::object());
    settings.set("lang", "En");  // replaces, keeps its place
    EXPECT_EQ(json::to_pretty_string(settings),
              "{\n"
              "  \"lang\": \"En\",\n"
              "  \"recent\": [\n"
              "    [\n"
              "      \"C:\\\\fonts\\\\a.vellumar\"\n"
              "    ]\n"
              "  ],\n"
              "  \"window_w\": 1380.0,\n"
              "  \"window_h\": 880.0,\n"
              "  \"points\": false,\n"
              "  \"empty_list\": [],\n"
              "  \"empty_map\": {}\n"
              "}");
}

// A message of a line protocol: the same values, nested, with no line end inside even where a
// string holds one.
TEST(JsonWriter, OneLineHoldsNoLineEnd) {
    Value message = Value::object();
    message.set("id", 7);
    // The newline inside the string is written as the two-character escape, so the whole message
    // stays on one line.
    message.set("argv", Value(Value::Array{"-u", "a\nb.ufo"}));
    message.set("files", Value(Value::Object{{"x/y.glif", "d1"}}));
    message.set("none", Value::array());
    EXPECT_EQ(json::to_line_string(message), R"({"id":7,"argv":["-u","a\nb.ufo"],"files":{"x/y.glif":"d1"},"none":[]})");
}

TEST(JsonWriter, Scalars) {
    struct Case {
        Value v;
        std::string_view text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {Value(), "null"},
        {Value(true), "true"},
        {Value(-42), "-42"},
        {Value(std::uint64_t{18446744073709551615u}), "18446744073709551615"},
        {Value(2.0), "2.0"},
        {Value(0.1), "0.1"},
        {Value(1e16), "1e16"},
        {Value(1e-7), "1e-7"},
        {Value(0.1f), "0.1"},
        {Value(std::nan("")), "null"},
        {Value(-inf), "null"},
        {Value(std::numeric_limits<float>::infinity()), "null"},
        {Value("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f \xc3\xa9"),
         "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f \xc3\xa9\""},
    };
    for (const auto& c : cases) EXPECT_EQ(json::to_pretty_string(c.v), c.text);
}
