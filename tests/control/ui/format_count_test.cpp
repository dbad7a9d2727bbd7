/*
 * Checks format_count against fixed strings for French and English: French groups thousands with a
 * no-break space (U+00A0), English with a comma, and numbers below 1000 take no separator.
 */
#include <gtest/gtest.h>

#include "ui/menu_entry.h"

namespace control {
namespace {

TEST(FormatCount, ThousandsSeparatorOfEachLanguage) {
    struct Case {
        std::uint64_t count;
        const char* fr;
        const char* en;
    };
    const Case cases[] = {
        {0, "0", "0"},
        {100, "100", "100"},
        {999, "999", "999"},
        {1000, "1\u00A0000", "1,000"},
        {1204, "1\u00A0204", "1,204"},
        {1234567, "1\u00A0234\u00A0567", "1,234,567"},
        {18446744073709551615ull, "18\u00A0446\u00A0744\u00A0073\u00A0709\u00A0551\u00A0615",
         "18,446,744,073,709,551,615"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_count(c.count, Lang::Fr), c.fr) << c.count;
        EXPECT_EQ(format_count(c.count, Lang::En), c.en) << c.count;
    }
}

}  // namespace
}  // namespace control
