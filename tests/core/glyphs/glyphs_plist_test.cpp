#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "glyphs/plist.h"

using namespace core::glyphs;

namespace {

// A canonical text of a parsed value: strings in brackets (a leading ' marks a
// quoted one), data in <>, containers as written with their entries in order.
std::string dump(PlistValue v) {
    std::string s;
    if (v.is_dict()) {
        s += '{';
        for (std::size_t i = 0; i < v.size(); ++i) s.append(v.key_at(i)).append("=").append(dump(v[i])).append(";");
        s += '}';
    } else if (v.is_array()) {
        s += '(';
        for (std::size_t i = 0; i < v.size(); ++i) s.append(i ? "," : "").append(dump(v[i]));
        s += ')';
    } else if (v.is_string()) {
        s.append("[").append(v.quoted() ? "'" : "").append(v.text()).append("]");
    } else {
        s.append("<").append(v.text()).append(">");
    }
    return s;
}

}  // namespace

TEST(Plist, ParsesWhatGlyphsWrites) {
    struct Case {
        const char* source;
        const char* tree;
    };
    const Case cases[] = {
        // Unquoted tokens stay text: a hexadecimal code point keeps its zeros.
        {"{unicode = 0066;}", "{unicode=[0066];}"},
        {"{unicode = (65,97);}", "{unicode=([65],[97]);}"},
        {"{.appVersion = \"3219\"; glyphname = a.sc-ar;}", "{.appVersion=['3219];glyphname=[a.sc-ar];}"},
        {"(566.99,700,l,{name = x;})", "([566.99],[700],[l],{name=[x];})"},
        {"{a = {}; b = (); c = \"\";}", "{a={};b=();c=['];}"},
        {"(1, 2,)", "([1],[2])"},
        {"{d = <746865 206279>;}", "{d=<746865 206279>;}"},
        {"\xEF\xBB\xBF{a = 1;}", "{a=[1];}"},
        {"// generated\n{a /* first */ = 1;}\n", "{a=[1];}"},
        {"{\"@MMK_L_A\" = {V = -30;};}", "{@MMK_L_A={V=[-30];};}"},
        // Escapes are decoded; Glyphs 2 writes line ends as \012.
        {R"("a\012b")", "['a\nb]"},
        {R"("\"q\" \\ \t")", "['\"q\" \\ \t]"},
        {R"("\101\U00e9\u20AC")", "['A\xC3\xA9\xE2\x82\xAC]"},
        {R"("\UD83D\UDE00")", "['\xF0\x9F\x98\x80]"},
        {R"("\UD83Dx")", "['\xEF\xBF\xBDx]"},  // a lone surrogate is replaced
        {"\"two\nlines\"", "['two\nlines]"},
    };
    for (const auto& c : cases) {
        auto p = parse_plist(c.source);
        ASSERT_TRUE(p.ok()) << c.source << ": " << p.error();
        EXPECT_EQ(dump(p->root()), c.tree) << c.source;
    }
}

TEST(Plist, MalformedInputGivesLineAndReason) {
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"{a = 1;\nb = \"open;\n}", "unterminated string starting on line 2"},
        {"{a = \"bad \\q escape\";}", "bad escape \\q on line 1"},
        {"{a = \"\\U12\";}", "bad escape \\U (four hexadecimal digits expected) on line 1"},
        {"{a = \"\\777\";}", "bad escape \\511 (octal above 377) on line 1"},
        {"{a = \"x\\", "unterminated string starting on line 1"},
        {"{a = 1\n}", "unexpected '}', expected ';' after the value of \"a\" on line 2"},
        {"{a 1;}", "unexpected '1', expected '=' after the key \"a\" on line 1"},
        {"{a = ;}", "unexpected ';', expected a value on line 1"},
        {"(1 2)", "unexpected '2', expected ',' or ')' on line 1"},
        {"{a = (1,2};", "unexpected '}', expected ',' or ')' on line 1"},
        {"{a = 1;", "unexpected end of file, expected a key or '}' on line 1"},
        {"{a = 1;} x", "unexpected 'x', expected the end of the file on line 1"},
        {"", "unexpected end of file, expected a value on line 1"},
        {"{d = <12 3g>;}", "bad character in data value on line 1"},
        {"{d = <12", "unterminated data value starting on line 1"},
        {"/* never closed", "unterminated comment on line 1"},
    };
    for (const auto& c : cases) {
        auto p = parse_plist(c.source);
        ASSERT_FALSE(p.ok()) << c.source;
        EXPECT_EQ(p.error(), c.error) << c.source;
    }
}

TEST(Plist, NestingIsBounded) {
    const std::string deep = std::string(100000, '(') + std::string(100000, ')');
    auto p = parse_plist(deep);
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.error(), "values nested deeper than 512 levels on line 1");
    EXPECT_TRUE(parse_plist(std::string(500, '(') + std::string(500, ')')).ok());
}

// A tree of megabytes lives in blocks of its own: texts, escapes decoded in place and
// children stay where the views find them, also after the tree is moved.
TEST(Plist, BigTreesKeepEveryValue) {
    std::string text = "{list = (";
    for (int i = 0; i < 300000; ++i) text += (i % 3 == 0 ? "\"a\\u00E9" : "n") + std::to_string(i) + (i % 3 == 0 ? "\"," : ",");
    text += "); d = {k = (1, {x = 2;});};}";
    auto parsed = parse_plist(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    const Plist tree = std::move(*parsed);
    const PlistValue list = tree.root()["list"];
    ASSERT_EQ(list.size(), 300000u);
    bool same = true;
    for (std::size_t i = 0; same && i < list.size(); ++i)
        same = list[i].text() == (i % 3 == 0 ? "a\xC3\xA9" : "n") + std::to_string(i) && list[i].quoted() == (i % 3 == 0);
    EXPECT_TRUE(same);
    EXPECT_EQ(tree.root()["d"]["k"][1]["x"].integer(), 2);
    EXPECT_EQ(tree.root().key_at(1), "d");
}

// Quoted strings of every length up to a few scan widths, with a line break, an escape
// or an escaped quote at every place: each keeps its text, and the lines after it
// are counted right.
TEST(Plist, StringsKeepTheirTextAndLinesAtEveryLength) {
    struct Special {
        const char* raw;
        const char* decoded;
    };
    const Special specials[] = {{"\n", "\n"}, {"\\n", "\n"}, {"\\\"", "\""}, {"\\\\", "\\"}};
    int wrong = 0;
    for (std::size_t len = 0; len <= 40; ++len) {
        for (const Special& special : specials) {
            for (std::size_t at = 0; at <= len; ++at) {  // at == len: none
                std::string raw, decoded;
                int lines = 0;
                for (std::size_t i = 0; i < len; ++i) {
                    const bool here = i == at;
                    raw += here ? special.raw : (i % 7 == 3 ? "\n" : "x");
                    decoded += here ? special.decoded : (i % 7 == 3 ? "\n" : "x");
                    lines += here ? std::string_view(special.raw) == "\n" : i % 7 == 3;
                }
                auto good = parse_plist("(\"" + raw + "\", \"" + raw + "\")");
                if (!good.ok() || good->root()[0].text() != decoded || good->root()[1].text() != decoded) {
                    ADD_FAILURE() << "length " << len << " at " << at << " " << special.raw;
                    if (++wrong > 5) return;
                    continue;
                }
                auto bad = parse_plist("(\"" + raw + "\"\n;");
                const std::string expected = "unexpected ';', expected ',' or ')' on line " + std::to_string(lines + 2);
                if (bad.ok() || bad.error() != expected) {
                    ADD_FAILURE() << "length " << len << " at " << at << " " << special.raw << ": "
                                  << (bad.ok() ? "parsed" : bad.error());
                    if (++wrong > 5) return;
                }
            }
        }
    }
    // Never read past the end, whatever is left after the opening quote.
    for (std::size_t len = 0; len <= 40; ++len) {
        auto open = parse_plist("(\"" + std::string(len, 'x'));
        ASSERT_FALSE(open.ok());
        EXPECT_EQ(open.error(), "unterminated string starting on line 1");
    }
}

// Numbers read by the short path for plain decimals are the very doubles the full
// conversion gives, bit for bit, and every other text still goes the long way.
TEST(Plist, NumbersAreTheCorrectlyRoundedDoubles) {
    auto full = [](std::string_view t) -> std::optional<double> {
        double v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (t.empty() || ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
        return v;
    };
    auto same = [](std::optional<double> a, std::optional<double> b) {
        if (!a || !b) return !a && !b;
        return std::memcmp(&*a, &*b, sizeof(double)) == 0;
    };
    std::vector<std::string> texts = {"0", "-0", "0066", "1.", ".5", "-.5", "-12.5", "630", "0.1", "0.3", "-0.000000000000001",
                                      "123456789012345", "1234567890123456", "9007199254740993", "1.00000000000000000001",
                                      "1e3", "1.5E-2", "-", ".", "1.2.3", "12a", "--1", "0x10"};
    std::uint64_t seed = 88172645463325252u;
    for (int i = 0; i < 20000; ++i) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        std::string digits = std::to_string(seed % 1000000000000000u);
        const std::size_t point = (seed >> 50) % (digits.size() + 1);
        if (point < digits.size()) digits.insert(point, ".");
        texts.push_back((seed >> 62) & 1 ? "-" + digits : digits);
    }
    std::vector<std::string> differ;
    for (const std::string& t : texts)
        if (!same(parse_number(t), full(t))) differ.push_back(t);
    EXPECT_TRUE(differ.empty()) << differ.size() << " differ, the first " << differ.front();
    EXPECT_EQ(parse_number("+12.25"), 12.25);
}

TEST(Plist, ValuesAnswerTheirQueries) {
    auto p = parse_plist("{n = 1.5e2; i = -7; h = 0066; f = 0; s = \"12\"; list = (a, b);}");
    ASSERT_TRUE(p.ok());
    const PlistValue r = p->root();
    EXPECT_EQ(r["n"].number(), 150.0);
    EXPECT_EQ(r["n"].integer(), std::nullopt);
    EXPECT_EQ(r["i"].integer(), -7);
    EXPECT_EQ(r["h"].integer(), 66);  // decimal: the hexadecimal reading is the reader's business
    EXPECT_EQ(r["s"].number(), 12.0);  // quoted or not, a number is a number
    EXPECT_FALSE(r["f"].flag(true));
    EXPECT_TRUE(r["missing"].flag(true));
    EXPECT_EQ(r["list"].size(), 2u);
    EXPECT_EQ(r["list"][1].text(), "b");
    // Absent values answer "nothing" all the way down.
    EXPECT_FALSE(r["list"][5]["x"][0].present());
    EXPECT_EQ(r["n"]["x"].text(), "");
    EXPECT_EQ(r["list"].number(), std::nullopt);
    EXPECT_EQ(parse_number("+-1"), std::nullopt);
    EXPECT_EQ(parse_number("inf"), std::nullopt);
    EXPECT_EQ(parse_number("12abc"), std::nullopt);
}
