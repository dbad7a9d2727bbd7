/*
 * Tests a JSON reader that fills C++ values from text, driven by the Record, Enum and Read
 * specializations declared below for the test types Point, Bag, Tree and a two-way variant. Each
 * test hands text to read_document<T> and checks either the values read or the exact error
 * message, whose position is given as line and column. Most tests run tables through check_errors,
 * where an empty expected message means the text must read without error. Two tests check the
 * number text that the messages use (format_f64, append_f32), and several sweep lengths and
 * offsets so that fast multi-byte scans are compared against byte-by-byte results.
 */
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/number_text.h"
#include "json/record_reader.h"

namespace json_reader_test {

// Read with x and y required; the tests accept it both as an object with named keys and as a list
// whose elements fill x, y, w and flag in that order.
struct Point {
    double x = 0;
    double y = 0;
    // Absent and null both leave this empty; the tests read "w":null as std::nullopt.
    std::optional<double> w;
    bool flag = false;
    // The defaulted comparison lets EXPECT_EQ compare whole records that were read.
    bool operator==(const Point&) const = default;
};

// The three enumerations have four, two and one names, which exercise the three forms of the
// unknown-variant message: "one of" followed by a list, "`Round` or `Broad`", and a lone "`Only`".
enum class Kind : std::uint8_t { Move, Line, Curve, Off };
enum class Pen : std::uint8_t { Round, Broad };
enum class Solo : std::uint8_t { Only };

// One field of every kind the reading rules know.
struct Bag {
    // The defaults "def" here and 7 in u16 are checked after a read that omits these keys, which
    // shows that missing fields keep their initial values.
    std::string s = "def";
    bool b = false;
    double f = 0;
    float g = 0;
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 7;
    std::uint32_t u32 = 0;
    // Covers the full 64-bit unsigned range; the tests accept 18446744073709551615 and refuse
    // anything beyond it.
    std::uint64_t usize = 0;
    std::vector<double> list;
    std::map<std::string, double> map;
    // Must be a list of exactly two elements; one element is refused as invalid length, and three
    // are refused as trailing characters at the third.
    std::pair<double, double> pair;
    // A fixed six-element array, held to the same length rule as pair but with "an array of length
    // 6" in the message.
    std::array<double, 6> xform{};
    Kind kind = Kind::Line;
    Pen pen = Pen::Round;
    Solo solo = Solo::Only;
    // Null reads as std::nullopt, and a string fills the value; any other type is refused with
    // "expected a string".
    std::optional<std::string> opt;
    std::vector<Point> points;
};

// Lists of records of lists…: each level is one record and one list.
struct Tree {
    // The only field, so each level of nesting costs one record plus one list, and the tests use
    // that cost to reach the recursion limit.
    std::vector<Tree> kids;
};

}  // namespace json_reader_test

namespace core::json {

// The name appears in messages as "struct Point", and the order of fields sets the element order
// for the list form, which reports "with 4 elements" because four fields are declared.
template <>
struct Record<json_reader_test::Point> {
    using P = json_reader_test::Point;
    static constexpr std::string_view name = "Point";
    // Keys declared required give "missing field" when absent; keys declared with field may be
    // left out.
    static constexpr auto fields = json::fields(required("x", &P::x), required("y", &P::y),
                                                field("w", &P::w), field("flag", &P::flag));
};

template <>
struct Record<json_reader_test::Bag> {
    using B = json_reader_test::Bag;
    static constexpr std::string_view name = "Bag";
    // Holds one entry for each member of Bag plus skipped("later"), whose value is stepped over
    // yet still counted for duplicates, as the test at "later" twice shows.
    static constexpr auto fields = json::fields(
        field("s", &B::s), field("b", &B::b), field("f", &B::f), field("g", &B::g),
        field("u8", &B::u8), field("u16", &B::u16), field("u32", &B::u32), field("usize", &B::usize),
        field("list", &B::list), field("map", &B::map), field("pair", &B::pair),
        field("xform", &B::xform), field("kind", &B::kind), field("pen", &B::pen),
        field("solo", &B::solo), field("opt", &B::opt), field("points", &B::points),
        skipped("later"));
};

template <>
struct Record<json_reader_test::Tree> {
    static constexpr std::string_view name = "Tree";
    // The record refers to its own type through the vector, and that recursion is what the
    // nesting-limit test relies on.
    static constexpr auto fields = json::fields(field("kids", &json_reader_test::Tree::kids));
};

template <>
struct Enum<json_reader_test::Kind> {
    // Names are listed in enumerator order, and the tests depend on that order: "Off" reads as
    // Kind::Off. Matching is case-sensitive, so "line" is refused.
    static constexpr std::array<std::string_view, 4> names{"Move", "Line", "Curve", "Off"};
};
template <>
struct Enum<json_reader_test::Pen> {
    static constexpr std::array<std::string_view, 2> names{"Round", "Broad"};
};
template <>
struct Enum<json_reader_test::Solo> {
    static constexpr std::array<std::string_view, 1> names{"Only"};
};

// A tagged variant whose alternatives carry a body, built from the reader's
// variant steps as custom readers do.
using Item = std::variant<json_reader_test::Point, json_reader_test::Tree>;

// Reads an Item written as a one-key object whose key picks the alternative and whose value is
// that alternative's body.
template <>
struct Read<Item> {
    static bool read(Reader& r, Item& out) {
        // The order must follow the variant's alternatives, because index 0 is taken to mean Point
        // below.
        static constexpr std::array<std::string_view, 2> names{"Pt", "Tr"};
        std::size_t index = 0;
        bool in_object = false;
        // On success, begin_variant sets index to the matched name and in_object to whether the
        // name came as an object key rather than a bare string. An unknown name fails inside it
        // with the "unknown variant" message.
        if (!r.begin_variant(names, index, in_object)) return false;
        // Both alternatives carry a body, so the bare-string form is refused here. The tests
        // expect this error to be placed where the enclosing list stopped reading.
        if (!in_object) return r.fail_custom("invalid type: unit variant, expected newtype variant");
        // emplace switches the variant to the chosen alternative before its body is read in place.
        // Any index other than 0 is read as Tree, which holds only while names has two entries.
        bool ok = index == 0 ? read_value(r, out.emplace<json_reader_test::Point>())
                             : read_value(r, out.emplace<json_reader_test::Tree>());
        // Because && short-circuits, the object is closed only after a body that read
        // successfully. A second key after the body is then refused as "expected value", which is
        // what the test with "Pt" and "Tr" together shows.
        return ok && r.end_variant();
    }
};

}  // namespace core::json

namespace json_reader_test {

using namespace core;

namespace {

// Returns an empty string on success, so the tables can write "" for texts that must read cleanly.
template <class T>
std::string error_of(std::string_view text) {
    auto r = json::read_document<T>(text);
    return r.ok() ? std::string() : r.error();
}

struct ErrorCase {
    std::string_view input;
    // Each message ends with " at line L column C". In these tables, C is the count of bytes on
    // the line up to and including the one the reader stopped at. In "{\"x\":1 \"y\":2}" that is
    // the quote at column 8.
    std::string_view error;  // empty: read without error
};

// Taking the reader as a function pointer lets one table format serve any target type, such as
// error_of<Point> or error_of<Bag>.
void check_errors(const char* what, std::initializer_list<ErrorCase> cases,
                  std::string (*read)(std::string_view)) {
    for (const auto& c : cases) {
        // Labels each failure with its input, so a failing row in a long table can be found.
        SCOPED_TRACE(std::string(what) + ": " + std::string(c.input));
        EXPECT_EQ(read(c.input), c.error);
    }
}

}  // namespace

// The rows show several rules: a byte-order mark is not skipped, trailing spaces, tabs, CR and LF
// are accepted, "+1" and leading zeros are refused, and an exponent that overflows is refused
// while one that underflows, or any exponent on a zero, reads without error.
TEST(JsonReader, SyntaxErrorsAndTheirPositions) {
    check_errors("syntax",
                 {
                     {"", "EOF while parsing a value at line 1 column 0"},
                     {"  \n ", "EOF while parsing a value at line 2 column 1"},
                     {"\xEF\xBB\xBF{\"x\":1,\"y\":2}", "expected value at line 1 column 1"},
                     {"{\"x\":1,\"y\":2} x", "trailing characters at line 1 column 15"},
                     {"{\"x\":1,\"y\":2}\n\n  \t\r\n", ""},
                     {"{\"x\":1,\"y\":2,}", "trailing comma at line 1 column 14"},
                     {"{\"x\":1 \"y\":2}", "expected `,` or `}` at line 1 column 8"},
                     {"{\"x\" 1}", "expected `:` at line 1 column 6"},
                     {"{\"x\":1", "EOF while parsing an object at line 1 column 6"},
                     {"{\"x\"", "EOF while parsing an object at line 1 column 4"},
                     {"{1:2}", "key must be a string at line 1 column 2"},
                     {"{,}", "key must be a string at line 1 column 2"},
                     {"{\"x\":tru}", "expected ident at line 1 column 9"},
                     {"{\"x\":nul", "EOF while parsing a value at line 1 column 8"},
                     {"{\"x\":-}", "invalid number at line 1 column 7"},
                     {"{\"x\":01}", "invalid number at line 1 column 7"},
                     {"{\"x\":1.}", "invalid number at line 1 column 8"},
                     {"{\"x\":1.", "EOF while parsing a value at line 1 column 7"},
                     {"{\"x\":1e}", "invalid number at line 1 column 8"},
                     {"{\"x\":1e", "EOF while parsing a value at line 1 column 7"},
                     {"{\"x\":1e999}", "number out of range at line 1 column 10"},
                     {"{\"x\":-1e999}", "number out of range at line 1 column 11"},
                     {"{\"x\":1e99999999999}", "number out of range at line 1 column 17"},
                     {"{\"x\":1e-99999999999,\"y\":0e99999999999}", ""},
                     {"{\"x\":+1}", "expected value at line 1 column 6"},
                     {"{\n  \"x\": 1,\n  \"y\": @\n}", "expected value at line 3 column 8"},
                     {"[1,2", "EOF while parsing a list at line 1 column 4"},
                     {"[1,", "EOF while parsing a value at line 1 column 3"},
                     {"[1 2]", "expected `,` or `]` at line 1 column 4"},
                     {"[,1]", "expected value at line 1 column 2"},
                 },
                 error_of<Point>);
}

TEST(JsonReader, StringErrors) {
    check_errors("strings",
                 {
                     {"{\"s\":\"a", "EOF while parsing a string at line 1 column 7"},
                     {"{\"s\":\"\x01\"}",
                      "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
                     {"{\"s\":\"a\nb\"}",
                      "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
                     {"{\"s\":\"\\q\"}", "invalid escape at line 1 column 8"},
                     {"{\"s\":\"\\", "EOF while parsing a string at line 1 column 7"},
                     {"{\"s\":\"\\u12G4\"}", "invalid escape at line 1 column 11"},
                     {"{\"s\":\"\\u12", "EOF while parsing a string at line 1 column 10"},
                     {"{\"s\":\"\\uDC00\"}", "lone leading surrogate in hex escape at line 1 column 12"},
                     {"{\"s\":\"\\uD800\"}", "unexpected end of hex escape at line 1 column 13"},
                     {"{\"s\":\"\\uD800\\n\"}", "unexpected end of hex escape at line 1 column 14"},
                     {"{\"s\":\"\\uD800\\u0041\"}", "lone leading surrogate in hex escape at line 1 column 18"},
                     {"{\"s\":\"\xff\"}", "invalid unicode code point at line 1 column 8"},
                     {"{\"s\":\"\xc3\"}", "invalid unicode code point at line 1 column 8"},
                     {"{\"s\":\"\xed\xa0\x80\"}", "invalid unicode code point at line 1 column 10"},
                     {"{\"s\":\"\xc0\xaf\"}", "invalid unicode code point at line 1 column 9"},
                     {"{\"\xff\":1}", "invalid unicode code point at line 1 column 4"},
                     // Skipped values are checked for syntax only.
                     {"{\"zz\":\"\xff\\uDC00\"}", ""},
                     {"{\"zz\":\"\x01\"}",
                      "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
                 },
                 error_of<Bag>);

    // Covers every short escape and a surrogate-pair escape, which must decode to the single
    // four-byte UTF-8 sequence checked below, while raw UTF-8 in opt is kept byte for byte.
    auto r = json::read_document<Bag>(
        "{\"s\":\"caf\\u00e9 \\uD83D\\uDE00 \\\"q\\\" \\\\ \\/ \\b\\f\\n\\r\\t\", \"opt\": \"\xc3\xa9t\xc3\xa9\"}");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->s, "caf\xc3\xa9 \xf0\x9f\x98\x80 \"q\" \\ / \b\f\n\r\t");
    EXPECT_EQ(r->opt, "\xc3\xa9t\xc3\xa9");
}

// Non-objects are named by type in the message, duplicates are caught for both required and
// optional keys, and the list form needs the two required elements and allows at most four.
// Unknown keys such as "X" (keys are case-sensitive) and "zz" are skipped, but their values must
// still be valid JSON.
TEST(JsonReader, RecordForms) {
    check_errors("records",
                 {
                     {"5", "invalid type: integer `5`, expected struct Point at line 1 column 1"},
                     {"\"p\"", "invalid type: string \"p\", expected struct Point at line 1 column 3"},
                     {"null", "invalid type: null, expected struct Point at line 1 column 4"},
                     {"{\"y\":1}", "missing field `x` at line 1 column 7"},
                     {"{\"flag\":true}", "missing field `x` at line 1 column 13"},
                     {"{\"x\":1,\"x\":2,\"y\":3}", "duplicate field `x` at line 1 column 10"},
                     {"{\"x\":1, \"x\" : 2}", "duplicate field `x` at line 1 column 12"},
                     {"{\"x\":1,\"y\":2,\"w\":1,\"w\":1}", "duplicate field `w` at line 1 column 22"},
                     {"[1]", "invalid length 1, expected struct Point with 4 elements at line 1 column 3"},
                     {"[]", "invalid length 0, expected struct Point with 4 elements at line 1 column 2"},
                     {"[1,2]", ""},
                     {"[1,2,null,true]", ""},
                     {"[1,2,null,true,5]", "trailing characters at line 1 column 16"},
                     {"[1,2,null,true,]", "trailing comma at line 1 column 16"},
                     {"[1,2,]", "trailing comma at line 1 column 6"},
                     {"{\"x\":1,\"y\":2,\"flag\":null}",
                      "invalid type: null, expected a boolean at line 1 column 24"},
                     {"{\"x\":1,\"y\":2,\"X\":[1,{\"b\":[null,\"\\u0000\"]}],\"zz\":{}}", ""},
                     {"{\"x\":1,\"y\":2,\"zz\":[1,]}", "expected value at line 1 column 22"},
                     {"{\"x\":1,\"y\":2,\"zz\":{\"a\":1,}}", "key must be a string at line 1 column 26"},
                     {"{\"x\":1,\"y\":2,\"zz\":-}", "invalid number at line 1 column 20"},
                     {"{\"x\":1,\"y\":2,\"zz\":[1}", "expected `,` or `]` at line 1 column 21"},
                 },
                 error_of<Point>);

    auto p = json::read_document<Point>("{\"\\u0078\":1.5,\"y\":-2,\"w\":null}");
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(*p, (Point{1.5, -2, std::nullopt, false}));
    // In the list form, the third element fills w and flag keeps its default.
    p = json::read_document<Point>("[3, 4, 0.5]");
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(*p, (Point{3, 4, 0.5, false}));
}

// Unsigned targets accept only integers within range, and "invalid value" names the out-of-range
// integer. Any number written with a fraction or exponent, even 2.0, 1e3 or -0, is "invalid type:
// floating point". Integers beyond the 64-bit ranges are also reported as floating point, as
// 18446744073709551616 and -9223372036854775809 show.
TEST(JsonReader, ScalarsAndTheirMessages) {
    // Floating values in messages use the shortest layout that reads back to the same value: 1e3
    // shows as `1000.0`, 0.00001 stays decimal and 1e-7 keeps an exponent, which matches the
    // format_f64 cases at the end of the file.
    check_errors("scalars",
                 {
                     {"{\"b\":1}", "invalid type: integer `1`, expected a boolean at line 1 column 6"},
                     {"{\"s\":true}", "invalid type: boolean `true`, expected a string at line 1 column 9"},
                     {"{\"s\":[]}", "invalid type: sequence, expected a string at line 1 column 5"},
                     {"{\"f\":{}}", "invalid type: map, expected f64 at line 1 column 5"},
                     {"{\"f\":\"a\\\"b\\n\"}",
                      "invalid type: string \"a\\\"b\\n\", expected f64 at line 1 column 13"},
                     {"{\"g\":false}", "invalid type: boolean `false`, expected f32 at line 1 column 10"},
                     {"{\"u16\":2048}", ""},
                     {"{\"u16\":65536}", "invalid value: integer `65536`, expected u16 at line 1 column 12"},
                     {"{\"u16\":-1}", "invalid value: integer `-1`, expected u16 at line 1 column 9"},
                     {"{\"u16\":1000.5}",
                      "invalid type: floating point `1000.5`, expected u16 at line 1 column 13"},
                     {"{\"u16\":1e3}", "invalid type: floating point `1000.0`, expected u16 at line 1 column 10"},
                     {"{\"u16\":2.0}", "invalid type: floating point `2.0`, expected u16 at line 1 column 10"},
                     {"{\"u16\":-0}", "invalid type: floating point `-0.0`, expected u16 at line 1 column 9"},
                     {"{\"u8\":255}", ""},
                     {"{\"u8\":256}", "invalid value: integer `256`, expected u8 at line 1 column 9"},
                     {"{\"u32\":4294967295}", ""},
                     {"{\"u32\":4294967296}", "invalid value: integer `4294967296`, expected u32 at line 1 column 17"},
                     {"{\"u32\":65.0}", "invalid type: floating point `65.0`, expected u32 at line 1 column 11"},
                     {"{\"usize\":18446744073709551615}", ""},
                     {"{\"usize\":18446744073709551616}",
                      "invalid type: floating point `1.8446744073709552e19`, expected usize at line 1 column 29"},
                     {"{\"usize\":-9223372036854775808}",
                      "invalid value: integer `-9223372036854775808`, expected usize at line 1 column 29"},
                     {"{\"usize\":-9223372036854775809}",
                      "invalid type: floating point `-9.223372036854776e18`, expected usize at line 1 column 29"},
                     {"{\"u8\":\"1\"}", "invalid type: string \"1\", expected u8 at line 1 column 9"},
                     {"{\"b\":0.00001}", "invalid type: floating point `0.00001`, expected a boolean at line 1 column 12"},
                     {"{\"b\":1e-7}", "invalid type: floating point `1e-7`, expected a boolean at line 1 column 9"},
                 },
                 error_of<Bag>);
}

// A long value where another type belongs is quoted by its first 48 characters and an
// ellipsis, so that the message (shown whole in a box) stays readable; never half a character.
TEST(JsonReader, LongValuesAreQuotedShort) {
    const std::string accented48 = [] {
        std::string s;
        for (int i = 0; i < 48; ++i) s += "\u00e9";
        return s;
    }();
    struct Case {
        const char* label;
        std::string member;  ///< the member of a Bag whose value is given
        std::string value;   ///< as written in the file, quotes included
        std::string quoted;  ///< how the message shows it
    };
    // The tab row has 47 letters plus an escaped tab, which counts as one character. That makes
    // 48, so the message cuts after "\\t" and shows the tab escaped.
    const Case cases[] = {
        {"70,112 letters", "f", "\"" + std::string(70112, 'a') + "\"", "string \"" + std::string(48, 'a') + "…\""},
        {"48 letters, whole", "f", "\"" + std::string(48, 'a') + "\"", "string \"" + std::string(48, 'a') + "\""},
        {"49 letters", "f", "\"" + std::string(49, 'a') + "\"", "string \"" + std::string(48, 'a') + "…\""},
        {"two-byte letters", "f", "\"" + accented48 + accented48 + "\"", "string \"" + accented48 + "…\""},
        {"an escaped tab among them", "f", "\"" + std::string(47, 'a') + "\\tbbb\"",
         "string \"" + std::string(47, 'a') + "\\t…\""},
        {"a variant name", "kind", "\"" + std::string(500, 'L') + "\"",
         "`" + std::string(48, 'L') + "…`, expected one of `Move`, `Line`, `Curve`, `Off`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Builds, for example, {"f":"aaa…"} so the wrong-typed value sits in one member of Bag.
        const std::string message = error_of<Bag>("{\"" + c.member + "\":" + c.value + "}");
        // Enum names are quoted with backquotes under "unknown variant", while strings placed
        // where a number belongs are quoted with double quotes under "invalid type".
        const std::string head = c.member == "kind" ? "unknown variant " + c.quoted : "invalid type: " + c.quoted + ", expected f64";
        // Cuts the message at " at line " so the position suffix, which varies with value length,
        // is left out of the comparison.
        EXPECT_EQ(message.substr(0, message.find(" at line ")), head);
        // Even the 70,112-letter value must give a message under 200 bytes.
        EXPECT_LT(message.size(), 200u);
    }
}

// Numbers are rounded to the nearest double. 9007199254740993 is 2^53 + 1 and rounds to the even
// neighbour 2^53, and 1e-400 underflows to 0 without an error.
TEST(JsonReader, NumbersReadToTheNearestDouble) {
    struct Case {
        std::string_view text;
        double value;
    };
    const Case cases[] = {
        {"0", 0.0},
        {"-12", -12.0},
        {"0.1", 0.1},
        {"123.456", 123.456},
        {"1e-7", 1e-7},
        {"2.5E+3", 2500.0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"0.30000000000000004441", 0.30000000000000004},
        {"9007199254740993", 9007199254740992.0},
        {"5e-324", 5e-324},
        {"1e-400", 0.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"0.000000000000000000000000000001", 1e-30},
    };
    for (const auto& c : cases) {
        std::string doc = "{\"f\":" + std::string(c.text) + "}";
        auto r = json::read_document<Bag>(doc);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(r->f, c.value) << c.text;
    }
    // "-0" must keep its sign bit, which EXPECT_EQ alone cannot tell from +0.
    auto neg_zero = json::read_document<Bag>("{\"f\":-0}");
    ASSERT_TRUE(neg_zero.ok());
    EXPECT_TRUE(std::signbit(neg_zero->f));
    // This text rounds past the largest finite double and is refused. Column 27 is the last digit:
    // 5 bytes of {"f": plus 22 bytes of number.
    EXPECT_EQ(error_of<Bag>("{\"f\":1.7976931348623159e308}"), "number out of range at line 1 column 27");

    // g is a float and must equal 0.1f. u16 is read as 0, replacing its default of 7.
    auto g = json::read_document<Bag>("{\"g\":0.1,\"u16\":0}");
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g->g, 0.1f);
    EXPECT_EQ(g->u16, 0);
}

// An enumeration is read from a bare name string or a one-key object whose value is null. Any
// other form, an empty object or a second key is refused as "expected value", and a non-null body
// as "expected unit".
TEST(JsonReader, ContainersAndEnumerations) {
    check_errors("containers",
                 {
                     {"{\"list\":null}", "invalid type: null, expected a sequence at line 1 column 12"},
                     {"{\"list\":[1,2,]}", "trailing comma at line 1 column 14"},
                     {"{\"map\":[]}", "invalid type: sequence, expected a map at line 1 column 7"},
                     {"{\"map\":{\"a\":1,}}", "trailing comma at line 1 column 15"},
                     {"{\"pair\":[1]}", "invalid length 1, expected a tuple of size 2 at line 1 column 11"},
                     {"{\"pair\":[1,2,3]}", "trailing characters at line 1 column 14"},
                     {"{\"pair\":1}", "invalid type: integer `1`, expected a tuple of size 2 at line 1 column 9"},
                     {"{\"xform\":[1,0,0,1,0]}",
                      "invalid length 5, expected an array of length 6 at line 1 column 20"},
                     {"{\"xform\":[1,0,0,1,0,0,0]}", "trailing characters at line 1 column 23"},
                     {"{\"kind\":\"Corner\"}",
                      "unknown variant `Corner`, expected one of `Move`, `Line`, `Curve`, `Off` at line 1 column 16"},
                     {"{\"pen\":\"Square\"}", "unknown variant `Square`, expected `Round` or `Broad` at line 1 column 15"},
                     {"{\"solo\":\"X\"}", "unknown variant `X`, expected `Only` at line 1 column 11"},
                     {"{\"kind\":{\"Corner\":null}}",
                      "unknown variant `Corner`, expected one of `Move`, `Line`, `Curve`, `Off` at line 1 column 17"},
                     {"{\"kind\":{\"Off\":null,\"Line\":null}}", "expected value at line 1 column 19"},
                     {"{\"kind\":{\"Off\":1}}", "invalid type: integer `1`, expected unit at line 1 column 16"},
                     {"{\"kind\":{\"Off\"}}", "expected `:` at line 1 column 15"},
                     {"{\"kind\":{}}", "expected value at line 1 column 10"},
                     {"{\"kind\":{\"Off\":null", "EOF while parsing an object at line 1 column 19"},
                     {"{\"kind\":5}", "expected value at line 1 column 9"},
                     {"{\"kind\":null}", "expected value at line 1 column 9"},
                     {"{\"kind\":\"line\"}",
                      "unknown variant `line`, expected one of `Move`, `Line`, `Curve`, `Off` at line 1 column 14"},
                     {"{\"opt\":nul}", "expected ident at line 1 column 11"},
                     {"{\"opt\":1}", "invalid type: integer `1`, expected a string at line 1 column 8"},
                     {"{\"points\":[[1,2],{\"y\":4}]}", "missing field `x` at line 1 column 24"},
                     {"{\"later\":[{\"any\":[1,{}]}], \"later\":1}", "duplicate field `later` at line 1 column 34"},
                 },
                 error_of<Bag>);

    // Reads every kind of member together; keys not present in the text must keep their defaults.
    auto r = json::read_document<Bag>(R"({
      "map": {"b": 2, "a": 1, "b": 3},
      "pair": [1, 2.5],
      "xform": [1, 0, 0, 1, 10, -20],
      "kind": {"Off": null}, "pen": "Broad",
      "opt": null,
      "points": [[1, 2], {"x": 3, "y": 4, "w": 0.5, "note": "skipped"}],
      "later": [[[{"deep": true}]]]
    })");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->s, "def");  // missing fields keep their defaults
    EXPECT_EQ(r->u16, 7);
    EXPECT_EQ(r->map, (std::map<std::string, double>{{"a", 1}, {"b", 3}}));
    EXPECT_EQ(r->pair, (std::pair<double, double>{1, 2.5}));
    EXPECT_EQ(r->xform, (std::array<double, 6>{1, 0, 0, 1, 10, -20}));
    EXPECT_EQ(r->kind, Kind::Off);
    EXPECT_EQ(r->pen, Pen::Broad);
    EXPECT_EQ(r->opt, std::nullopt);
    EXPECT_EQ(r->points, (std::vector<Point>{{1, 2, {}, false}, {3, 4, 0.5, false}}));
}

// Drives Read<Item> through a list of items, both for good input and for the errors that its
// variant steps report.
TEST(JsonReader, VariantsWithABody) {
    using Items = std::vector<json::Item>;
    check_errors("variants",
                 {
                     {"[{\"Pt\":[1,2]},{\"Tr\":{}}]", ""},
                     // Placed where the enclosing list stopped reading.
                     {"[\"Pt\"]", "invalid type: unit variant, expected newtype variant at line 1 column 6"},
                     {"[\"Pt\", 1]", "invalid type: unit variant, expected newtype variant at line 1 column 7"},
                     {"[{\"Pt\":[1,2],\"Tr\":[]}]", "expected value at line 1 column 12"},
                     {"[{\"Pt\":[1]}]", "invalid length 1, expected struct Point with 4 elements at line 1 column 10"},
                     {"[{\"Sq\":[]}]", "unknown variant `Sq`, expected `Pt` or `Tr` at line 1 column 6"},
                 },
                 error_of<Items>);
    // The "Pt" body in list form fills x and y, and w and flag keep their defaults.
    auto r = json::read_document<Items>("[{\"Pt\":[1,2]}]");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(std::get<Point>((*r)[0]), (Point{1, 2, {}, false}));
}

// The recursion limit allows 127 typed levels: the 128th opening bracket, at column 128, is
// refused however deep the text goes.
TEST(JsonReader, NestingLimitCountsTypedLevelsOnly) {
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    EXPECT_EQ(error_of<Tree>(nested(127)), "");
    EXPECT_EQ(error_of<Tree>(nested(128)), "recursion limit exceeded at line 1 column 128");
    EXPECT_EQ(error_of<Tree>(nested(10000)), "recursion limit exceeded at line 1 column 128");
    // Object form: one level per record and one per list.
    std::string objects;
    // Each "{\"kids\":[" is 9 bytes and adds two levels, so 64 of them reach level 128 at the
    // final bracket, column 64 × 9 = 576.
    for (int i = 0; i < 64; ++i) objects += "{\"kids\":[";
    EXPECT_EQ(error_of<Tree>(objects), "recursion limit exceeded at line 1 column 576");
    // A skipped value may nest to any depth.
    EXPECT_EQ(error_of<Tree>("{\"zz\":" + nested(10000) + "}"), "");
    EXPECT_EQ(error_of<Tree>("{\"zz\":" + std::string(10000, '[') + "}"),
              "expected value at line 1 column 10007");
}

// The scans that step over many bytes at once (runs of plain string bytes, runs of
// white space) stop where the byte-by-byte rules stop: a quote, escape, control byte
// or bad UTF-8 at every offset of strings longer and shorter than one step.
TEST(JsonReader, LongRunsStopWhereEachByteWould) {
    // Head lengths of 0 to 40 and tail lengths of 0, 3, 17 and 33 place the special byte at every
    // offset around the width of a multi-byte scan step.
    for (std::size_t before = 0; before <= 40; ++before)
        for (std::size_t after : {std::size_t{0}, std::size_t{3}, std::size_t{17}, std::size_t{33}}) {
            SCOPED_TRACE("before " + std::to_string(before) + ", after " + std::to_string(after));
            const std::string head(before, 'a'), tail(after, 'b');
            // The value starts after the 6 bytes of {"s":" so the middle begins at column 6 +
            // before + 1.
            auto read_s = [&](const std::string& middle) { return json::read_document<Bag>("{\"s\":\"" + head + middle + tail + "\"}"); };
            auto escaped = read_s("\\n");
            ASSERT_TRUE(escaped.ok()) << escaped.error();
            EXPECT_EQ(escaped->s, head + "\n" + tail);
            auto plain = read_s("\xc3\xa9");
            ASSERT_TRUE(plain.ok()) << plain.error();
            EXPECT_EQ(plain->s, head + "\xc3\xa9" + tail);
            // A raw 0x1F must be reported on the byte itself, column 6 + before + 1, whatever
            // follows it.
            auto control = read_s("\x1f");
            EXPECT_EQ(control.ok() ? "" : control.error(),
                      "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                          std::to_string(6 + before + 1));
            // A cut three-byte sequence is reported at the closing quote, which comes after the 2
            // cut bytes and the tail.
            auto broken = read_s("\xe2\x82");
            EXPECT_EQ(broken.ok() ? "" : broken.error(),
                      "invalid unicode code point at line 1 column " + std::to_string(6 + before + 2 + after + 1));
            // Indentation of any length, then a byte that is not white space.
            const std::string spaces = std::string(before, ' ') + "\n" + std::string(after, ' ');
            auto indented = json::read_document<Bag>("{" + spaces + "\"b\"" + spaces + ":" + spaces + "true" + spaces + "}");
            ASSERT_TRUE(indented.ok()) << indented.error();
            EXPECT_TRUE(indented->b);
            EXPECT_EQ(error_of<Bag>("{\"b\":true}" + spaces + "x"),
                      "trailing characters at line 2 column " + std::to_string(after + 1));
        }
}

// UTF-8 is checked once over the whole text; a string is still refused, or accepted,
// by its own bytes wherever the first bad byte of the text lies.
TEST(JsonReader, EachStringJudgedByItsOwnBytes) {
    // Invalid bytes in a skipped value do not fail the document. A later string that uses a valid
    // sequence is still accepted, and one with invalid bytes is refused at its own closing quote,
    // such as column 17 for "\xc3" after an invalid "zz".
    check_errors("bad bytes elsewhere",
                 {
                     {"{\"zz\":\"\xff\",\"s\":\"ok\"}", ""},
                     {"{\"s\":\"ok\",\"zz\":\"\xff\"}", ""},
                     {"{\"zz\":\"\xff\",\"s\":\"\xc3\"}", "invalid unicode code point at line 1 column 17"},
                     {"{\"zz\":\"\xff\",\"s\":\"\xe2\x82\xac\",\"opt\":\"\xed\xa0\x80\"}",
                      "invalid unicode code point at line 1 column 31"},
                     {"{\"s\":\"\xe2\x82\xac\\n\xc3\"}", "invalid unicode code point at line 1 column 13"},
                 },
                 error_of<Bag>);
}

// Lists are gathered in per-thread scratch lists, one per nesting level: nothing
// of one list leaks into the next, through a failure and at any depth.
TEST(JsonReader, ListsReadAfterListsAndFailures) {
    using Lists = std::vector<std::vector<double>>;
    // Fails partway through the second inner list. The following read must not show any of its
    // elements.
    EXPECT_FALSE(json::read_document<Lists>("[[1,2,3],[4,x]]").ok());
    auto lists = json::read_document<Lists>("[[5],[],[6,7]]");
    ASSERT_TRUE(lists.ok()) << lists.error();
    EXPECT_EQ(*lists, (Lists{{5}, {}, {6, 7}}));
    // Same check for lists nested three levels deep inside records, failing in a later branch
    // after deeper lists were already read.
    EXPECT_FALSE(json::read_document<Tree>("{\"kids\":[{\"kids\":[{\"kids\":[{}]}]},{\"kids\":[x]}]}").ok());
    auto tree = json::read_document<Tree>("{\"kids\":[{\"kids\":[{\"kids\":[{}]},{}]},{}]}");
    ASSERT_TRUE(tree.ok()) << tree.error();
    ASSERT_EQ(tree->kids.size(), 2u);
    ASSERT_EQ(tree->kids[0].kids.size(), 2u);
    EXPECT_EQ(tree->kids[0].kids[0].kids.size(), 1u);
    EXPECT_TRUE(tree->kids[0].kids[1].kids.empty());
    EXPECT_TRUE(tree->kids[1].kids.empty());
}

// Numbers are written in the shortest form that reads back to the same value, with ".0" added to
// integral values. A double stays decimal up to 1e15 and takes an exponent from 1e16, while a
// float switches at 1e13. At the small end, 0.00001 and the float 1e-6 stay decimal, while the
// double 1e-6 takes an exponent.
TEST(NumberText, ShortestRoundTripLayout) {
    struct Case {
        double v;
        std::string_view text;
    };
    const Case f64_cases[] = {
        {0.0, "0.0"},         {-0.0, "-0.0"},       {1380.0, "1380.0"},   {0.1, "0.1"},
        {1000.5, "1000.5"},   {-2.0, "-2.0"},       {1e15, "1000000000000000.0"},
        {1e16, "1e16"},       {1.5e16, "1.5e16"},   {123456.789, "123456.789"},
        {0.00001, "0.00001"}, {1e-6, "1e-6"},       {1.5e-7, "1.5e-7"},   {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e308"}, {0.30000000000000004, "0.30000000000000004"},
    };
    for (const auto& c : f64_cases) EXPECT_EQ(json::format_f64(c.v), c.text);
    struct Case32 {
        float v;
        std::string_view text;
    };
    const Case32 f32_cases[] = {
        {1380.0f, "1380.0"}, {0.1f, "0.1"}, {1e12f, "1000000000000.0"}, {1e13f, "1e13"},
        {1e-6f, "0.000001"}, {1e-7f, "1e-7"}, {16777216.0f, "16777216.0"},
    };
    for (const auto& c : f32_cases) {
        std::string text;
        // append_f32 writes into an existing string, so text starts empty for each case.
        json::append_f32(text, c.v);
        EXPECT_EQ(text, c.text);
    }
}

// Keys and variant names are first looked for in the text as their own bytes: a
// text that only starts like the expected key, spells it with an escape, or ends
// inside it reads exactly as the decoded string would.
TEST(JsonReader, KeysAndNamesMatchedInPlaceReadAsDecoded) {
    // Keys that only share a prefix with a declared name, such as "xx", or that extend it, such as
    // "x\"", are different keys; the second of these leaves x missing. The empty key is skipped as
    // unknown. A key spelled with an escape still clashes with the plain spelling.
    check_errors("keys and names",
                 {
                     {"{\"xx\":1,\"x\":2,\"y\":3}", ""},
                     {"{\"\\u0078\":1,\"x\":2,\"y\":3}", "duplicate field `x` at line 1 column 15"},
                     {"{\"x\\\"\":1,\"y\":3}", "missing field `x` at line 1 column 15"},
                     {"{\"x", "EOF while parsing a string at line 1 column 3"},
                     {"{\"x\"", "EOF while parsing an object at line 1 column 4"},
                     {"{\"\":1,\"x\":2,\"y\":3}", ""},
                     {"{\"y\":1,\"x\":2,\"y\":3}", "duplicate field `y` at line 1 column 16"},
                     {"{\"x\":1,\"y\":2,\"w\":3,\"flag\x01\":true}",
                      "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 25"},
                 },
                 error_of<Point>);
    check_errors("names",
                 {
                     {"{\"kind\":\"Of\"}",
                      "unknown variant `Of`, expected one of `Move`, `Line`, `Curve`, `Off` at line 1 column 12"},
                     {"{\"kind\":\"Offs\"}",
                      "unknown variant `Offs`, expected one of `Move`, `Line`, `Curve`, `Off` at line 1 column 14"},
                     {"{\"kind\":\"Off", "EOF while parsing a string at line 1 column 12"},
                     {"{\"kind\":\"\\u004Fff\"}", ""},
                     {"{\"kind\":{\"Curve\":null},\"b\":true}", ""},
                 },
                 error_of<Bag>);
    // The skipped "xx" must leave x to come from the later "x":2.
    auto p = json::read_document<Point>("{\"xx\":1,\"x\":2,\"y\":3,\"flag\":true}");
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(*p, (Point{2, 3, {}, true}));
    auto bag = json::read_document<Bag>("{\"kind\":\"\\u004Fff\",\"pen\":\"Broad\",\"b\":false}");
    ASSERT_TRUE(bag.ok()) << bag.error();
    EXPECT_EQ(bag->kind, Kind::Off);
    EXPECT_EQ(bag->pen, Pen::Broad);
    EXPECT_FALSE(bag->b);
}

// Plain decimals (no exponent) are converted as their digits are read: every length
// of integer part and fraction around the limits of that path rounds as the whole
// text does, and a fault inside one is placed as before.
TEST(JsonReader, DecimalsReadOnceRoundAsTheirWholeText) {
    // whole runs to 21 digits and fraction to 24, which goes beyond the 19-digit range of a 64-bit
    // integer in both parts.
    const std::string digits = "9007199254740993123456789";
    for (std::size_t whole = 0; whole <= 21; ++whole)
        for (std::size_t fraction = 1; fraction <= 24; ++fraction)
            for (const char* sign : {"", "-"})
                for (const char* lead : {"", "0.000", "0.00000000"}) {
                    std::string text = sign;
                    // With a lead and no integer part, the text is the lead followed by the first
                    // fraction digits, such as fraction 3 with "0.000" giving "0.000900".
                    // Otherwise it is whole leading digits, a dot and the last fraction digits,
                    // such as whole 2 and fraction 3 giving "90.789".
                    if (*lead && whole == 0) {
                        text += lead + digits.substr(0, fraction);
                    } else {
                        text += whole ? digits.substr(0, whole) : "0";
                        text += "." + digits.substr(digits.size() - fraction);
                    }
                    SCOPED_TRACE(text);
                    double expected = 0;
                    // The expected value comes from the standard library's own conversion of the
                    // same text.
                    std::from_chars(text.data(), text.data() + text.size(), expected);
                    auto r = json::read_document<Bag>("{\"f\":" + text + ",\"b\":true}");
                    ASSERT_TRUE(r.ok()) << r.error();
                    EXPECT_EQ(r->f, expected);
                    // The sign bit is checked on its own, so that texts such as "-0.000" must read
                    // as -0.0.
                    EXPECT_EQ(std::signbit(r->f), std::signbit(expected));
                    // A member after the number confirms that reading continued at the right byte.
                    EXPECT_TRUE(r->b);
                }
    check_errors("decimals",
                 {
                     {"{\"f\":1.}", "invalid number at line 1 column 8"},
                     {"{\"f\":1.", "EOF while parsing a value at line 1 column 7"},
                     {"{\"f\":-0.5e}", "invalid number at line 1 column 11"},
                     {"{\"f\":12.5e1}", ""},
                     {"{\"f\":0.25x}", "expected `,` or `}` at line 1 column 10"},
                     {"{\"u8\":2.5}", "invalid type: floating point `2.5`, expected u8 at line 1 column 9"},
                 },
                 error_of<Bag>);
    auto e = json::read_document<Bag>("{\"f\":12.5e1}");
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e->f, 125.0);
}

// UTF-8 is checked a window of the text at a time, ahead of the reading: a sequence
// that a window's end cuts is judged whole, whether the string goes on or ends with it.
TEST(JsonReader, SequencesAcrossCheckWindowsJudgedWhole) {
    // Valid two-, three- and four-byte sequences, each of which must read back unchanged.
    const std::string_view whole[] = {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
    // Cut prefixes of each length, plus an encoded surrogate, all of which must be refused.
    const std::string_view cut[] = {"\xc3", "\xe2\x82", "\xf0\x9f\x98", "\xed\xa0\x80"};
    // Windows of 65536 and 131072 bytes are tried, with the sequence ending from 4 bytes before to
    // 4 bytes after the window's end.
    for (std::size_t window : {std::size_t{1} << 16, std::size_t{2} << 16})
        for (int d = -4; d <= 4; ++d)
            for (const char* tail : {"", "bc"}) {
                auto doc = [&](std::string_view seq, std::string& value) {
                    // The prefix {"s":" is 6 bytes, so the sequence ends at byte window + d. For
                    // window 65536, d = 0 and a two-byte sequence, head is 65528 and the sequence
                    // fills bytes 65534 and 65535.
                    const std::size_t head = window + static_cast<std::size_t>(d + 4) - 4 - 6 - seq.size();
                    value = std::string(head, 'a') + std::string(seq) + tail;
                    return "{\"s\":\"" + value + "\"}";
                };
                for (std::string_view seq : whole) {
                    SCOPED_TRACE("whole, " + std::to_string(seq.size()) + " bytes ending at " + std::to_string(d) +
                                 " from the window's end, tail " + tail);
                    std::string value;
                    auto r = json::read_document<Bag>(doc(seq, value));
                    ASSERT_TRUE(r.ok()) << r.error();
                    EXPECT_EQ(r->s, value);
                }
                for (std::string_view seq : cut) {
                    SCOPED_TRACE("cut, " + std::to_string(seq.size()) + " bytes ending at " + std::to_string(d) +
                                 " from the window's end, tail " + tail);
                    std::string value;
                    const std::string text = doc(seq, value);
                    // text.size() - 1 is the column of the closing quote, which is where the
                    // tables place invalid UTF-8, with or without the tail "bc".
                    EXPECT_EQ(error_of<Bag>(text),
                              "invalid unicode code point at line 1 column " + std::to_string(text.size() - 1));
                }
            }
}

// A list is sized at its first element for the length of the list of its type read
// before it: longer and shorter lists read whole, and a short list after a long one
// does not keep the long one's room.
TEST(JsonReader, ListsSizedByTheListBeforeReadWhole) {
    using Lists = std::vector<std::vector<double>>;
    // Builds "[0,1,…,n-1]", for example "[0,1,2]" for n = 3, so that each element equals its
    // index.
    auto list_text = [](std::size_t n) {
        std::string t = "[";
        for (std::size_t i = 0; i < n; ++i) t += (i ? "," : "") + std::to_string(i);
        return t + "]";
    };
    // The lengths repeat, grow to 1000, drop to 2 and 0, and grow again, so that each list follows
    // one of a different length.
    const std::size_t lengths[] = {3, 3, 1000, 2, 0, 5, 5, 6, 1};
    std::string doc = "[";
    for (std::size_t k = 0; k < std::size(lengths); ++k) doc += (k ? "," : "") + list_text(lengths[k]);
    doc += "]";
    auto lists = json::read_document<Lists>(doc);
    ASSERT_TRUE(lists.ok()) << lists.error();
    ASSERT_EQ(lists->size(), std::size(lengths));
    for (std::size_t k = 0; k < std::size(lengths); ++k) {
        SCOPED_TRACE("list " + std::to_string(k));
        const auto& list = (*lists)[k];
        ASSERT_EQ(list.size(), lengths[k]);
        for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i], static_cast<double>(i));
        // The room a list keeps must be at most twice its length, so the 2 after the 1000 cannot
        // keep the larger room, and the empty list may keep none at all.
        EXPECT_LE(list.capacity(), 2 * list.size());
    }
}

}  // namespace json_reader_test
