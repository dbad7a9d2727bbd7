/*
 * Checks decode_base64 on the standard alphabet with padding required. Valid text decodes to its
 * bytes. Each kind of invalid input fails with a fixed message naming the reason and, where one
 * byte is at fault, its value and zero-based offset in the whole text.
 */
#include <gtest/gtest.h>

#include "model/base64.h"

using namespace core;

TEST(Base64, DecodesCanonicalText) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    // Covers the empty text, padded endings of one and two bytes, an exact multiple of three, and
    // bytes above 0x7f including a zero byte, the last decoded from + and /.
    const Case cases[] = {
        {"", ""},
        {"iVBORw0KGgo=", std::string("\x89PNG\r\n\x1a\n", 8)},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYmFyYmF6cXV4", "foobarbazqux"},
        {"+/8A", std::string("\xfb\xff\x00", 3)},
    };
    for (const auto& c : cases) {
        const auto r = decode_base64(c.text);
        ASSERT_TRUE(r) << c.text << ": " << r.error();
        EXPECT_EQ(*r, c.bytes) << c.text;
    }
}

TEST(Base64, RejectsAnythingElseWithTheDecodersText) {
    struct Case {
        const char* text;
        const char* error;
    };
    // A byte outside the alphabet is reported before any length problem, as with Zm9v followed by
    // a newline. After that, a length of 1 mod 4 is an invalid length, while 2 or 3 mod 4 is
    // invalid padding. A last symbol with unused bits set is refused, so each byte string has
    // exactly one accepted text.
    const Case cases[] = {
        {"iVBORw0KGgo", "Invalid padding"},
        {"iVBO\nRw0KGgo=", "Invalid symbol 10, offset 4."},
        {"Zm9v\n", "Invalid symbol 10, offset 4."},         // a stray last byte is named
        {"Zm9vY", "Invalid input length: 5"},
        {"Z", "Invalid input length: 1"},
        {"Zm9vZ===", "Invalid symbol 61, offset 5."},       // padding after one symbol
        {"Zg=A", "Invalid symbol 61, offset 2."},           // data after padding
        {"Zg=", "Invalid padding"},
        {"Zg===", "Invalid symbol 61, offset 2."},           // the first quad holds no padding
        {"Zh==", "Invalid last symbol 104, offset 1."},     // unused bits set
        {"Zm9=", "Invalid last symbol 57, offset 2."},
        {"Zm 9v", "Invalid symbol 32, offset 2."},
        {"Zm9v=AAA", "Invalid symbol 61, offset 4."},
        {"Zm-v", "Invalid symbol 45, offset 2."},           // URL-safe alphabet refused
    };
    for (const auto& c : cases) {
        const auto r = decode_base64(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
}
