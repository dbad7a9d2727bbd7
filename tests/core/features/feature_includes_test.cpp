#include <gtest/gtest.h>

#include <fstream>

#include "core/build_test_support.h"
#include "features/feature_includes.h"

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

TEST(FeatureIncludes, TakeInTheFilesAsTheCompilerFindsThem) {
    TempFolder folder;
    const auto write = [&](const std::string& name, const std::string& text) {
        fs::create_directories((folder.path / name).parent_path());
        std::ofstream(folder.path / name) << text;
    };
    write("liga.fea", "feature liga { sub f i by f_i; } liga;\n");
    // Nested includes resolve against the same folder, not the including file's.
    write("fea/outer.fea", "@x = [a];\ninclude(fea/inner.fea);");
    write("fea/inner.fea", "@y = [b]; # last line, no line end");
    write("deep/1.fea", "include(deep/2.fea);");
    write("deep/2.fea", "include(deep/3.fea);");
    write("deep/3.fea", "include(deep/4.fea);");
    write("deep/4.fea", "include(deep/5.fea);");
    write("deep/5.fea", "@deep = [z];");
    const std::string absolute = (folder.path / "liga.fea").string();

    struct Case {
        std::string code;
        std::string expanded;
    };
    const Case cases[] = {
        {"include(liga.fea);\n", "feature liga { sub f i by f_i; } liga;\n;\n"},
        {"a include (liga.fea) ;", "a feature liga { sub f i by f_i; } liga;\n ;"},
        {"include(" + absolute + ");", "feature liga { sub f i by f_i; } liga;\n;"},
        {"include(fea/outer.fea);", "@x = [a];\n@y = [b]; # last line, no line end\n;\n;"},
        // Not statements: a comment, a string, a class and a longer name.
        {"# include(liga.fea);\n", "# include(liga.fea);\n"},
        {"name \"include(liga.fea)\";", "name \"include(liga.fea)\";"},
        {"@include = [a]; sub.include", "@include = [a]; sub.include"},
        // Left for the compiler to name as it would for the designer's source.
        {"include(missing.fea);", "include(missing.fea);"},
        {"include( liga.fea);", "include( liga.fea);"},
        // Four files deep the compiler stops following.
        {"include(deep/1.fea);", "include(deep/5.fea);\n;\n;\n;\n;"},
    };
    for (const Case& c : cases) EXPECT_EQ(expand_feature_includes(c.code, folder.path), c.expanded) << c.code;
    EXPECT_EQ(expand_feature_includes("include(liga.fea);", ""), "include(liga.fea);");
}
