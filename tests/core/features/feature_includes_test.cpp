#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/build_test_support.h"
#include "features/feature_includes.h"

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

struct IncludeFolder {
    TempFolder folder;
    void write(const std::string& name, const std::string& text) const {
        fs::create_directories((folder.path / name).parent_path());
        std::ofstream(folder.path / name) << text;
    }
    std::string path(const std::string& name) const { return (folder.path / name).string(); }
};

}  // namespace

TEST(FeatureIncludes, TakeInTheFilesAsTheCompilerFindsThem) {
    IncludeFolder f;
    f.write("liga.fea", "feature liga { sub f i by f_i; } liga;\n");
    // Nested includes resolve against the same folder, not the including file's.
    f.write("fea/outer.fea", "@x = [a];\ninclude(fea/inner.fea);");
    f.write("fea/inner.fea", "@y = [b]; # last line, no line end");
    f.write("deep/1.fea", "include(deep/2.fea);");
    f.write("deep/2.fea", "include(deep/3.fea);");
    f.write("deep/3.fea", "include(deep/4.fea);");
    f.write("deep/4.fea", "@deep = [z];");
    const std::string absolute = f.path("liga.fea");
    const std::string liga = "feature liga { sub f i by f_i; } liga;\n";

    struct Case {
        std::string code;
        std::string expanded;
    };
    // Each included text starts a line, and the including line goes on on the next.
    const Case cases[] = {
        {"include(liga.fea);\n", liga + ";\n"},
        {"a include (liga.fea) ;", "a \n" + liga + " ;"},
        {"include(" + absolute + ");", liga + ";"},
        {"include(fea/outer.fea);", "@x = [a];\n@y = [b]; # last line, no line end\n;\n;"},
        // Not statements: a comment, a string, a class and a longer name.
        {"# include(liga.fea);\n", "# include(liga.fea);\n"},
        {"name \"include(liga.fea)\";", "name \"include(liga.fea)\";"},
        {"@include = [a]; sub.include", "@include = [a]; sub.include"},
        // Four files open (the top one counted) are still followed.
        {"include(deep/1.fea);", "@deep = [z];\n;\n;\n;\n;"},
    };
    for (const Case& c : cases) {
        Result<ExpandedFeatures> out = expand_feature_includes(c.code, f.folder.path, "top.fea");
        ASSERT_TRUE(out) << c.code << " : " << out.error();
        EXPECT_EQ(out->text, c.expanded) << c.code;
    }
    // Without a folder a relative name has nothing to resolve against, but an absolute one
    // still names its file: it is taken in, so that no build reads past what it was given.
    Result<ExpandedFeatures> unchanged = expand_feature_includes("include(liga.fea);", "", "top.fea");
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->text, "include(liga.fea);");
    Result<ExpandedFeatures> taken = expand_feature_includes("include(" + absolute + ");", "", "top.fea");
    ASSERT_TRUE(taken) << taken.error();
    EXPECT_EQ(taken->text, liga + ";");
}

// The files a feature text reaches, for watching them: every include at every depth, resolved
// as the expansion resolves it, once each, the missing ones too; never a fault.
TEST(FeatureIncludes, TheFilesIncludedAreListedAsTheyWouldBeTakenIn) {
    IncludeFolder f;
    f.write("otl/main.fea", "include(otl/gsub.fea);\n# include(otl/commented.fea);\ninclude(otl/gpos.fea);\n");
    f.write("otl/gsub.fea", "include(otl/classes.fea);\n");
    f.write("otl/gpos.fea", "include(otl/classes.fea); include(otl/missing.fea);\n");
    f.write("otl/classes.fea", "@a = [a];\n");
    f.write("loop/a.fea", "include(loop/b.fea);");
    f.write("loop/b.fea", "include(loop/a.fea);");
    f.write("deep/1.fea", "include(deep/2.fea);");
    f.write("deep/2.fea", "include(deep/3.fea);");
    f.write("deep/3.fea", "include(deep/4.fea);");
    f.write("deep/4.fea", "include(deep/5.fea);");
    f.write("deep/5.fea", "@z = [z];");
    const auto in = [&](std::initializer_list<const char*> names) {
        std::vector<fs::path> paths;
        for (const char* name : names) paths.push_back(f.path(name));
        return paths;
    };
    const struct Case {
        std::string code;
        std::vector<fs::path> files;
    } cases[] = {
        {"include(otl/main.fea);",
         in({"otl/main.fea", "otl/gsub.fea", "otl/classes.fea", "otl/gpos.fea", "otl/missing.fea"})},
        {"include(loop/a.fea);", in({"loop/a.fea", "loop/b.fea"})},
        // The compiler stops at the fifth open file: what that one would include is not reached.
        {"include(deep/1.fea);", in({"deep/1.fea", "deep/2.fea", "deep/3.fea", "deep/4.fea"})},
        {"include(" + f.path("otl/classes.fea") + ");", in({"otl/classes.fea"})},
        {"# include(otl/main.fea);\nname \"include(x.fea)\";", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(feature_include_files(c.code, f.folder.path), c.files);
    }
}

// A compile error in the expanded code is named by the designer's file and line.
TEST(FeatureIncludes, EveryLineMapsBackToItsOwnFile) {
    IncludeFolder f;
    f.write("a.fea", "# a1\n@a = [x];\ninclude(b.fea); # a3\n# a4\n");
    f.write("b.fea", "# b1\r\n# b2\rbad");
    const std::string top = "/designer/Font.ufo/features.fea";
    Result<ExpandedFeatures> out = expand_feature_includes("languagesystem DFLT dflt;\n  include(a.fea);\n# top3", f.folder.path, top);
    ASSERT_TRUE(out) << out.error();
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= out->text.size(); ++i)
        if (i == out->text.size() || out->text[i] == '\n' || (out->text[i] == '\r' && out->text[i + 1] != '\n')) {
            lines.push_back(out->text.substr(start, i - start));
            start = i + 1;
        }
    struct Case {
        std::string starts;  ///< the expanded line begins with this
        std::string place;   ///< of its first column
    };
    const Case cases[] = {
        {"languagesystem", top + ":1:1"}, {"  ", top + ":2:1"},          {"# a1", f.path("a.fea") + ":1:1"},
        {"@a", f.path("a.fea") + ":2:1"},  {"# b1", f.path("b.fea") + ":1:1"}, {"# b2", f.path("b.fea") + ":2:1"},
        {"bad", f.path("b.fea") + ":3:1"}, {";", f.path("a.fea") + ":3:15"}, {"# a4", f.path("a.fea") + ":4:1"},
        {";", top + ":2:17"},
    };
    ASSERT_GE(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(lines[i].starts_with(cases[i].starts)) << i << " : " << lines[i];
        EXPECT_EQ(out->place(i + 1, 1), cases[i].place) << i;
    }
    // The rest of the including line, and its columns.
    EXPECT_EQ(lines[7], "; # a3");
    EXPECT_EQ(out->place(8, 3), f.path("a.fea") + ":3:17");
    EXPECT_EQ(name_designer_places("In 'x': failed: /build/X.ufo/features.fea:7:1: Expected '['", "/build/X.ufo/features.fea", *out),
              "In 'x': failed: " + f.path("b.fea") + ":3:1: Expected '['");
}

// What the compiler refuses, and what the expansion itself refuses, fails at once with the
// designer's file and line: a fan-out of self-includes stops at its first chain, as the
// compiler does, never building the text of every branch; nothing hostile is read.
TEST(FeatureIncludes, HostileIncludesFailAtOnceNamingTheDesignersLine) {
    IncludeFolder f;
    std::string self = "# fan-out\n";
    for (int i = 0; i < 100; ++i) self += "include(s.fea);\n";
    f.write("s.fea", self);
    f.write("a.fea", "include(b.fea);\n");
    f.write("b.fea", "\n include(a.fea);\n");
    for (int i = 1; i < 1000; ++i) f.write("chain/" + std::to_string(i) + ".fea", "include(chain/" + std::to_string(i + 1) + ".fea);\n");
    f.write("chain/1000.fea", "@end = [a];\n");
    fs::create_directories(f.folder.path / "dir");
    fs::create_symlink("loop2", f.folder.path / "loop1");
    fs::create_symlink("loop1", f.folder.path / "loop2");
    ASSERT_EQ(::mkfifo(f.path("fifo.fea").c_str(), 0600), 0);
    {
        // A sparse file of 1 GB: refused by its size, never read.
        const int fd = ::open(f.path("huge.fea").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
        ::close(fd);
    }
    // Within the depth, a fan-out that would build far more text than the bound.
    f.write("mega.fea", "# " + std::string(1 << 20, 'x') + "\n");
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += "include(mega.fea);\n";
    f.write("hundred.fea", hundred);
    // Many empty files, each counted as a small read.
    f.write("empty.fea", "");
    std::string wide;
    for (int i = 0; i < 300; ++i) wide += "include(empty.fea);";
    f.write("wide.fea", wide);
    std::string wider;
    for (int i = 0; i < 300; ++i) wider += "include(wide.fea);";
    f.write("wider.fea", wider);

    const std::string top = "/designer/Font.ufo/features.fea";
    struct Case {
        std::string include;
        std::string error;
    };
    const Case cases[] = {
        {"s.fea", f.path("s.fea") + ":2:8: Too many recursive includes"},
        {"a.fea", f.path("b.fea") + ":2:9: Too many recursive includes"},
        {"chain/1.fea", f.path("chain/4.fea") + ":1:8: Too many recursive includes"},
        {"missing.fea", top + ":2:8: The following feature file should be included but cannot be found: missing.fea"},
        {"dir", top + ":2:8: [Errno 21] Is a directory: '" + f.path("dir") + "'"},
        {"loop1", top + ":2:8: [Errno 40] Too many levels of symbolic links: '" + f.path("loop1") + "'"},
        {"/dev/zero", top + ":2:8: inclusion refusée : « /dev/zero » n'est pas un fichier ordinaire"},
        {"fifo.fea", top + ":2:8: inclusion refusée : « " + f.path("fifo.fea") + " » n'est pas un fichier ordinaire"},
        {"huge.fea", top + ":2:8: inclusion refusée : « " + f.path("huge.fea") + " » dépasse 64 Mo"},
        {"hundred.fea", f.path("hundred.fea") + ":64:8: inclusion refusée : le code développé dépasserait 64 Mo"},
        {"wider.fea", f.path("wide.fea") + ":1:" + std::to_string(131 * 19 + 8) +
                          ": inclusion refusée : les fichiers inclus liraient plus de 256 Mo"},
    };
    for (const Case& c : cases) {
        Result<ExpandedFeatures> out =
            expand_feature_includes("languagesystem DFLT dflt;\ninclude(" + c.include + ");\n", f.folder.path, top);
        ASSERT_FALSE(out) << c.include;
        EXPECT_EQ(out.error(), c.error) << c.include;
    }
}

// The place of a fault counts its columns in characters, as the compiler does: letters
// written in several bytes before the include count once each.
TEST(FeatureIncludes, FaultColumnsCountCharacters) {
    IncludeFolder f;
    const std::string top = "/designer/Font.ufo/features.fea";
    struct Case {
        std::string line;
        std::string place;
    };
    const Case cases[] = {
        {"include(missing.fea);", top + ":2:8: "},
        {"\"é\" include(missing.fea);", top + ":2:12: "},
        {"\"日本語\" include(missing.fea);", top + ":2:14: "},
        {"# über\n\"ß\" \"€\" include(missing.fea);", top + ":3:16: "},
    };
    for (const Case& c : cases) {
        Result<ExpandedFeatures> out = expand_feature_includes("languagesystem DFLT dflt;\n" + c.line + "\n", f.folder.path, top);
        ASSERT_FALSE(out) << c.line;
        EXPECT_TRUE(out.error().starts_with(c.place)) << c.line << " : " << out.error();
    }
}

// A file whose size, when looked at, is short of what it holds (it grows while it is read;
// the kernel's files say 0) is taken in whole.
TEST(FeatureIncludes, AFileLongerThanItsSizeIsReadWhole) {
    const char* file = "/proc/self/mountinfo";
    struct stat st {};
    if (::stat(file, &st) != 0 || st.st_size != 0) GTEST_SKIP() << file << " is not a file that says 0 bytes";
    std::ifstream in(file);
    const std::string first_line = [&] {
        std::string l;
        std::getline(in, l);
        return l;
    }();
    ASSERT_FALSE(first_line.empty());
    IncludeFolder f;
    Result<ExpandedFeatures> out =
        expand_feature_includes(std::string("include(") + file + ");\n", f.folder.path, "/designer/features.fea");
    ASSERT_TRUE(out) << out.error();
    EXPECT_NE(out->text.find(first_line.substr(0, 20)), std::string::npos) << out->text.substr(0, 200);
    EXPECT_GT(out->text.size(), first_line.size());
}
