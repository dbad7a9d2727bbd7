/*
 * Checks read_brush, which fills a Brush from JSON written either as an object of named fields or
 * as an array of fields in order. Every absent field is taken from default_brush. brush_of runs
 * one text through the reader and also requires finish, then turns any failure into the reader's
 * error text, which ends with a line and column.
 */
#include <gtest/gtest.h>

#include "model/brush_reader.h"

using namespace core;

namespace {

Result<Brush> brush_of(std::string_view text) {
    json::Reader r(text);
    Brush b;
    // The error text is read from the reader whichever of the two steps failed.
    if (!read_brush(r, b) || !r.finish()) return fail(r.error_text());
    return b;
}

}  // namespace

TEST(BrushReader, MissingFieldsComeFromPinceau) {
    Brush broad = default_brush();
    broad.nib = Nib::Broad;
    Brush max40 = default_brush();
    max40.max = 40;
    const Brush d = default_brush();
    const Brush named{"x", Nib::Round, 10, d.max, d.gamma, d.taper, d.angle, d.edge, d.smoothing, d.melt};
    struct Case {
        std::string_view text;
        Brush expected;
    };
    // Unknown keys such as Min are ignored, which shows that keys are case-sensitive, and object
    // fields may come in any order. The nib is either a bare variant name or a one-key object with
    // a null value. A shorter array fills the remaining fields from the default.
    const Case cases[] = {
        {"{}", default_brush()},
        {"[]", default_brush()},
        {R"({"nib":"Broad"})", broad},
        {R"({"nib":{"Broad":null}})", broad},
        {R"({"Min":1,"max":40})", max40},
        {R"(["x","Round",10])", named},
        {R"(["n","Broad",1,40,3,4,5,6,7,8])", Brush{"n", Nib::Broad, 1, 40, 3, 4, 5, 6, 7, 8}},
        {R"({"melt":0.25,"smoothing":1,"edge":2,"angle":-30,"taper":0,"gamma":2,"min":1,"max":2,"name":""})",
         Brush{"", Nib::Round, 1, 2, 2, 0, -30, 2, 1, 0.25}},
    };
    for (const auto& c : cases) {
        auto r = brush_of(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
        EXPECT_EQ(*r, c.expected) << c.text;
    }
}

TEST(BrushReader, Errors) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // Each message names the broken rule and the column where reading stopped. The cases cover a
    // duplicate key, a wrong type with no conversion of "40" to a number, an unknown nib, a nib
    // object with two keys or a number, an array of eleven fields, a bare string, and input that
    // ends early.
    const Case cases[] = {
        {R"({"min":1,"min":2})", "duplicate field `min` at line 1 column 14"},
        {R"({"max":null})", "invalid type: null, expected f64 at line 1 column 11"},
        {R"({"max":"40"})", "invalid type: string \"40\", expected f64 at line 1 column 11"},
        {R"({"nib":"Square"})", "unknown variant `Square`, expected `Round` or `Broad` at line 1 column 15"},
        {R"({"nib":{"Round":null,"Broad":null}})", "expected value at line 1 column 20"},
        {R"({"nib":0})", "expected value at line 1 column 8"},
        {R"(["n","Round",1,2,3,4,5,6,7,8,9])", "trailing characters at line 1 column 30"},
        {"\"Pinceau\"", "invalid type: string \"Pinceau\", expected struct Brush at line 1 column 9"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{\"name\":", "EOF while parsing a value at line 1 column 8"},
    };
    for (const auto& c : cases) {
        auto r = brush_of(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
}
