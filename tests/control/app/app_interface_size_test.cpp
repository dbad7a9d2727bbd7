// The application object's public face stays small: the screens read a view, the commands go
// through `run`, and what is only the frame's or the tests' stays private.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "test_files.h"

namespace app_interface_size_test {

namespace fs = std::filesystem;

/// The names declared in the public part of `class App` in the header's text: each member,
/// function (constructor and destructor as one name, assignment operators not counted) and
/// nested type once.
std::set<std::string> public_names(const std::string& header) {
    std::string text;
    // Comments out.
    std::istringstream lines(header);
    for (std::string line; std::getline(lines, line);) {
        if (const auto at = line.find("//"); at != std::string::npos) line.resize(at);
        text += line + "\n";
    }
    const std::size_t class_at = text.find("class App final");
    const std::size_t open = text.find('{', class_at);
    const std::size_t from = text.find("public:", open);
    const std::size_t to = text.find("private:", from);
    if (class_at == std::string::npos || from == std::string::npos || to == std::string::npos) return {};
    const std::string body = text.substr(from + 7, to - from - 7);
    std::set<std::string> names;
    const auto take = [&](std::string statement) {
        if (statement.find("operator") != std::string::npos) return;
        // A function: the name before its parameters; else the last name before an initialiser.
        std::size_t end = statement.find('(');
        if (end == std::string::npos) end = std::min(statement.find('='), statement.find('{'));
        if (end == std::string::npos) end = statement.size();
        std::size_t stop = end;
        while (stop > 0 && (std::isspace(static_cast<unsigned char>(statement[stop - 1])) || statement[stop - 1] == ';')) --stop;
        std::size_t start = stop;
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(statement[start - 1])) || statement[start - 1] == '_'))
            --start;
        if (start < stop) names.insert(statement.substr(start, stop - start));
    };
    int depth = 0;
    std::string statement;
    for (char c : body) {
        if (c == '{' || c == '(') ++depth;
        if (c == '}' || c == ')') --depth;
        statement += c;
        if (depth == 0 && (c == ';' || c == '}')) {
            take(statement);
            statement.clear();
        }
    }
    return names;
}

TEST(AppInterface, SixtyPublicNamesAtMost) {
    const fs::path header = fs::path(testfiles::fixtures_root()).parent_path().parent_path() / "control" / "src" /
                            "app" / "app.h";
    std::ifstream in(header);
    ASSERT_TRUE(in) << header;
    std::ostringstream text;
    text << in.rdbuf();
    const std::set<std::string> names = public_names(text.str());
    // The counting itself, on names it must find.
    for (const char* name : {"App", "update", "run", "font", "exit_status", "shown_item", "review"})
        EXPECT_TRUE(names.contains(name)) << name;
    std::string listed;
    for (const std::string& name : names) listed += name + " ";
    EXPECT_LE(names.size(), 60u) << listed;
}

}  // namespace app_interface_size_test
