// Mutated and hostile project files: every read ends with a document or one
// well-formed error text, never a crash, a hang or a position outside the input.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "json/reader.h"
#include "model/project_reader.h"

using namespace core;

namespace {

// A project that SeedReads expects to parse with two glyphs, so every mutation starts from
// accepted input; it mixes keyed objects with positional arrays for masters, layers, glyphs and
// nodes, carries string escapes, nulls and empty values, and ends with an unrecognised key holding
// nested arrays and a number beyond double range, which the reader must skip rather than reject.
const char* const kSeed = R"({
  "format": "vellumar/1",
  "info": {"family": "Essai", "upm": 1000, "version_minor": 2},
  "axes": [["wght", "Weight", 100, 400, 900, [[100, 20], [900, 180]]]],
  "masters": [{"id": "m01", "location": {"wght": 400}, "kerning": {"a": {"b": -20.5}}},
              ["m02", "Bold", {"wght": 900}, 820, -210, 510, 720, 12.5, 0, {}, [[0, 500, 90, true]]]],
  "instances": [{"name": "Medium", "location": {"wght": 500}}],
  "glyphs": [
    {"name": "a", "unicodes": [97], "export": true, "mark": 4, "note": "caf\u00e9 \ud83d\ude00",
     "layers": {"m01": {"width": 500, "contours": [{"nodes": [[0, 0, "Line"], [10, 20, "Off"],
                 {"x": 30, "y": 40, "kind": {"Curve": null}, "w": 0.5, "cap": 30}], "closed": true}],
                "components": [{"base": "b", "xform": [1, 0, 0, 1, 10, 0]}],
                "anchors": [["top", 250, 700]], "ink": {"nib": "Broad", "min": 10},
                "notes": [[1, 2, "n"]], "lsb_key": "=b", "image": null},
                "m02": [600, [[[[0, 0, "Move"], [5, 5, "Line"]], false, ["c", "Round"]]]]}},
    ["b", [98, 99], {}, false, null, "", [[1, 2]], []]
  ],
  "groups": {"public.kern1.a": ["a", "b"]},
  "features": "feature liga { sub f i by fi; } liga;",
  "rules": [{"name": "r", "axis": "wght", "min": 600, "max": 900, "subs": [["a", "a.bold"]]}],
  "auto_features": true,
  "posters": [{"name": "p", "items": [{"Text": {"text": "x"}}]}],
  "unknown": [[[{"deep": [1e400, "\uDC00", -0.0]}]]]
})";

// Checks the shape of an error text and that its position lies in the input.
void check_error_text(const std::string& input, const std::string& error) {
    // regex_match must cover the whole text, so an error is a non-empty message followed by
    // exactly " at line N column M" with nothing after; the pattern is static so it is compiled
    // once across thousands of calls.
    static const std::regex positioned(R"((.+) at line (\d+) column (\d+))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(error, m, positioned)) << error;
    const std::size_t line = std::stoul(m[2]);
    const std::size_t column = std::stoul(m[3]);
    std::size_t start = 0;
    for (std::size_t l = 1; l < line; ++l) {
        start = input.find('\n', start);
        ASSERT_NE(start, std::string::npos) << error;
        ++start;
    }
    // The line ends at the next newline or the end of input, and the column may be one past its
    // last byte so an error can point just after truncated input: for "ab" the largest accepted
    // column is 3.
    const std::size_t end = std::min(input.find('\n', start), input.size());
    EXPECT_LE(column, end - start + 1) << error;
}

void read_checked(const std::string& input) {
    // Any failure must carry a positioned error; a success needs no further check here.
    auto first = parse_project(input);
    if (!first.ok()) check_error_text(input, first.error());
    // Reading is a pure function of the bytes.
    auto again = parse_project(input);
    ASSERT_EQ(first.ok(), again.ok());
    if (!first.ok()) {
        EXPECT_EQ(first.error(), again.error());
    }
    // The skipping path accepts any nesting and must end as well.
    json::Reader skipper(input);
    // The && runs finish only after skip_value succeeds, and a failure of either is held to the
    // same error shape as parse_project.
    if (!(skipper.skip_value() && skipper.finish())) check_error_text(input, skipper.error_text());
}

std::string mutate(const std::string& seed, std::mt19937& rng) {
    static const std::vector<std::string> pieces = {
        "[", "]", "{", "}", ",", ":", "\"", "\\", "\\u", "\\uD800", "null", "true", "-", "0", "1e",
        ".", "e+", "\xff", "\xc3", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\x01", "\n", "9999999999999999999999",
        "1e99999999999", "-1e400", std::string(10000, '['), std::string(10000, '{'),
        std::string(400, '7'), "{\"x\":" , "\"Corner\"", "{\"Off\":null}",
    };
    std::string s = seed;
    // One to four edits, stopped early once an edit leaves the string empty.
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        // at ranges from 0 to size inclusive, so inserts can append at the end while the byte
        // edits guard against at == size.
        const std::size_t at = rng() % (s.size() + 1);
        switch (rng() % 6) {
        case 0:  // truncate
            s.resize(at);
            break;
        case 1:  // flip a byte
            if (at < s.size()) s[at] = static_cast<char>(rng() & 0xFF);
            break;
        case 2:  // drop a span
            // erase clamps a count past the end, so this may drop fewer bytes than drawn.
            s.erase(at, rng() % 16);
            break;
        case 3:  // insert a piece of syntax
            s.insert(at, pieces[rng() % pieces.size()]);
            break;
        case 4: {  // repeat a span
            // len is clamped to the bytes left after at, so at == size repeats nothing.
            const std::size_t len = std::min<std::size_t>(rng() % 64, s.size() - std::min(at, s.size()));
            s.insert(at, s.substr(at, len));
            break;
        }
        default:  // swap two bytes
            if (at < s.size()) std::swap(s[at], s[rng() % s.size()]);
        }
    }
    return s;
}

}  // namespace

TEST(ProjectReaderFuzz, SeedReads) {
    auto r = parse_project(kSeed);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->glyphs.size(), 2u);
}

TEST(ProjectReaderFuzz, HostileInputs) {
    const std::string deep_typed = "{\"glyphs\":" + std::string(10000, '[');
    const std::string deep_objects = [] {
        std::string s;
        for (int i = 0; i < 10000; ++i) s += "{\"glyphs\":";
        return s;
    }();
    const std::string deep_skipped = "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const std::string inputs[] = {
        deep_typed,
        deep_objects,
        deep_skipped,
        "{\"x\":" + std::string(100000, '{'),
        "{\"info\":{\"upm\":" + std::string(100000, '9') + "}}",
        "{\"axes\":[[\"a\",\"b\"," + std::string(5000, '1') + ",0,0]]}",
        "{\"axes\":[[\"a\",\"b\",0." + std::string(100000, '0') + "1,0,0]]}",
        "{\"format\":\"" + std::string(100000, '\xff') + "\"}",
        "{\"format\":\"" + std::string(1000, '\\'),
        std::string(1, '\0'),
        std::string("{\"\0\":1}", 7),
    };
    for (const auto& input : inputs) read_checked(input);
    // Both errors are reported within the first repeated prefix, so the wrong type is rejected
    // before the deep nesting is entered.
    EXPECT_EQ(parse_project(deep_typed).error(), "invalid type: sequence, expected a string at line 1 column 12");
    EXPECT_EQ(parse_project(deep_objects).error(), "invalid type: map, expected a sequence at line 1 column 10");
    // The unrecognised key goes through the skipping path, which must accept 100000 balanced
    // levels.
    EXPECT_TRUE(parse_project(deep_skipped).ok());
}

TEST(ProjectReaderFuzz, MutatedSeeds) {
    // A fixed seed makes each of the 6000 inputs reproducible from the index that SCOPED_TRACE
    // reports.
    std::mt19937 rng(20240611);
    const std::string seed = kSeed;
    for (int i = 0; i < 6000; ++i) {
        const std::string input = mutate(seed, rng);
        SCOPED_TRACE(i);
        read_checked(input);
        // Assertions inside the helpers return only from the helper, so the loop stops here after
        // the first fatal failure instead of repeating it for every later input.
        if (HasFatalFailure()) return;
    }
}
