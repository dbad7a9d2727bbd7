#include "base/path_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace control {
namespace {

// One rule for every reader: the extension as written (the review folder's "json" is exact),
// and lower-cased where files to open are recognised ("X.JSON" opened is a review).
TEST(PathNames, Extensions) {
    struct Case {
        const char* path;
        std::optional<std::string> as_written;
        std::string lowered;
    };
    const Case cases[] = {
        {"fonts/Essai.UFO", "UFO", "ufo"},
        {"fonts/Essai.ufo/", "ufo", "ufo"},
        {"fonts/.ufo", std::nullopt, ""},
        {"a/b.tar.GZ", "GZ", "gz"},
        {"a/noext", std::nullopt, ""},
        {"..", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"/x/Review.JSON", "JSON", "json"},
        {"/x/a.b.json", "json", "json"},
        {"x.\xC3\x89T\xC3\x89", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
        {"x.\xFF\xFE", "\xFF\xFE", ""},
        {"trailing.", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(path_extension(c.path), c.as_written) << c.path;
        EXPECT_EQ(file_extension(c.path), c.lowered) << c.path;
    }
}

}  // namespace
}  // namespace control
