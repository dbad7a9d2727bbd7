#include <gtest/gtest.h>

#include <cstdio>

#include "control/in_child.h"
#include "control/temp_folder.h"
#include "test_files.h"
#include "main/links_report.h"
#include "control/links/report_run.h"
#include "source/joins_mode.h"
#include "source/load_font.h"

namespace links_report_test {

using namespace control;

namespace {

const std::filesystem::path k_fixtures = testfiles::fixture("");
const std::filesystem::path k_regular = k_fixtures / "fonts/Harmattan-Regular.v4.400.subset.ttf";
const std::filesystem::path k_bold = k_fixtures / "fonts/Harmattan-Bold.v4.400.subset.ttf";

using testutil::run_report;
using testutil::ReportRun;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(text.substr(at, nl - at));
    EXPECT_EQ(at, text.size()) << "the last line ends with a line feed";
    return lines;
}

JoinMeasure crossing_at(double angle, double x = 10, double y = 20) {
    JoinMeasure m;
    m.crossings = {{x, y, angle}};
    m.corner_angle = angle;
    return m;
}

JoinMeasure gap_of(double d) {
    JoinMeasure m;
    m.gap = JoinGap{{0, 0}, d, {d, 0}};
    return m;
}

const std::string k_header = "paire\tgroupe\tstyle\tglyphes\ttouche\tecart\tangle\tnoeud\tcroisements\tsuspecte\tou";

}  // namespace

TEST(LinksReport, Rows) {
    auto loaded = load_font({k_regular}, false);
    ASSERT_TRUE(loaded.ok());
    LoadedFont& font = *loaded;
    font.upm = 1000;
    enter_joins_mode(font, {{21, 'n', 'o'}, {23, 'n', U'é'}, {24, U'ب', U'ا'}});
    // Shaped forms as the cache holds them; the glyph names come from there.
    font.joins_state->pair_cache->pairs[{0, 0}] =
        std::make_shared<ShapedPair>(ShapedPair{{{"n", 0, 0, false}, {"o", 500, 0, true}}, 1000, false});

    JoinMeasure knot = crossing_at(12.25, -0.4, 431.5);
    knot.knot = JoinKnot{4, {-0.4, 431.5}};
    JoinMeasure tie = crossing_at(45, 1, 2);
    tie.crossings.push_back({3, 4, 45});
    tie.crossings.push_back({5, 6, 20});
    const std::vector<MeasuredJoin> measures = {
        {0, 0, JoinMeasure::skipped()},
        {0, 0, gap_of(0.5)},
        {0, 0, gap_of(12.25)},
        {0, 0, crossing_at(29.95)},
        {0, 0, crossing_at(30)},
        {0, 0, knot},
        {1, 0, tie},
        {1, 0, gap_of(3)},
    };
    const std::vector<std::string> rows = links_report_rows(font, measures, {21});
    const std::string no = "n\u2192o\tLiaisons : minuscules\tRegular\tn o\t";
    const std::string ne = "n\u2192\u00e9\tLiaisons : lettres accentuées\tRegular\tn eacute\t";  // shaped on demand
    const std::vector<std::string> want = {
        k_header,
        no + "ligature\t\t0.0\t\t0\t\t",
        no + "non\t0.5\t0.0\t\t0\t\t",         // a gap of exactly 0.5 is not suspicious
        no + "non\t12.2\t0.0\t\t0\toui\t",     // in a touching group, a wider one is; ties to even
        no + "oui\t\t29.9\t\t1\t\t10;20",
        no + "oui\t\t30.0\t\t1\toui\t10;20",   // 30 degrees is
        no + "oui\t\t12.2\t4.0@-0;432\t1\toui\t-0;432",  // a knot of 0.004 em is
        ne + "oui\t\t45.0\t\t3\toui\t3;4",     // the last of the sharpest crossings
        ne + "non\t3.0\t0.0\t\t0\t\t",          // a gap outside a touching group is fine
    };
    EXPECT_EQ(rows, want);
}

TEST(LinksReport, CompiledFonts) {
    testutil::TempFolder dir;
    const auto report = dir / "r.tsv";
    const ReportRun r = run_report({k_regular, k_bold}, report);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = lines_of(testutil::read_text(report));
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ(lines[0], k_header);
    EXPECT_EQ(r.out, std::to_string(lines.size() - 1) + " mesures écrites dans " + report.string() + "\n");
    // Every pair in both styles, Regular first: Harmattan shapes every pair it lists.
    EXPECT_EQ(lines[1].substr(0, lines[1].find('\t', lines[1].find('\t') + 1) + 8), "a\u2192a\tLiaisons : minuscules\tRegular");
    EXPECT_NE(lines[2].find("\tBold\t"), std::string::npos);
    std::size_t arabic = 0;
    for (const std::string& line : lines) arabic += line.find("Liaisons : arabe") != std::string::npos;
    // 11 of the font's 15 Arabic letters join to the next one.
    EXPECT_EQ(arabic, 2u * 11u * 15u);
}

TEST(LinksReport, Failures) {
    testutil::TempFolder dir;
    struct Case {
        const char* what;
        std::vector<std::filesystem::path> fonts;
        std::filesystem::path report;
        std::string err;  // empty: only checked to be non-empty
    };
    const Case cases[] = {
        {"no font", {}, dir / "a.tsv", "aucun fichier\n"},
        {"unknown format", {dir / "x.txt"}, dir / "b.tsv", (dir / "x.txt").string() + " : format non reconnu\n"},
        {"a report in a missing folder", {k_regular}, dir / "missing" / "c.tsv",
         (dir / "missing" / "c.tsv").string() + " : No such file or directory\n"},
        {"a report where a folder is", {k_regular}, dir.path(), dir.path().string() + " : Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReportRun r = run_report(c.fonts, c.report);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        if (c.err.empty()) {
            EXPECT_FALSE(r.err.empty());
        } else {
            EXPECT_EQ(r.err, c.err);
        }
        if (c.report != dir.path()) {
            EXPECT_FALSE(std::filesystem::exists(c.report));
        }
    }
}

// A report that may not be replaced names itself in the refusal, as a font that cannot be
// read does: a bare "Permission denied" says nothing of which file.
TEST(LinksReport, AReadOnlyReportIsNamedInTheRefusal) {
    testutil::TempFolder dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);  // reachable for the user below
    const std::filesystem::path font = testutil::readable_copy(k_regular, dir.path());
    const std::filesystem::path report = dir / "r.tsv";
    testutil::write_text(report, "earlier");
    std::filesystem::permissions(report, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    testutil::expect_in_child([&] {
        if (!testutil::become_ordinary_user()) return false;
        const ReportRun r = run_report({font}, report);
        const std::string expected = report.string() + " : Permission denied\n";
        if (r.err != expected) std::fprintf(stderr, "got \"%s\"\n", r.err.c_str());
        return r.status == 1 && r.err == expected && r.out.empty();
    });
    EXPECT_EQ(testutil::read_text(report), "earlier");
}

TEST(LinksReport, FontWithoutPairs) {
    // Capitals only: no pair at all, which is an answer, not a failure.
    testutil::TempFolder dir;
    const ReportRun r = run_report({k_fixtures / "fonts/MutatorSans.ttf"}, dir / "r.tsv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testutil::read_text(dir / "r.tsv"), k_header + "\n");
    EXPECT_EQ(r.out, "0 mesures écrites dans " + (dir / "r.tsv").string() + "\n");
}

TEST(LinksReport, FailedCompilationIsToldAndNothingMeasuredFails) {
    testutil::TempFolder dir;
    const auto source = dir / "essai.vellumar";
    const std::string square = R"("layers":{"m01":{"width":200,"contours":[{"nodes":[{"x":0,"y":0,"kind":"Line"},)"
                               R"({"x":100,"y":0,"kind":"Line"},{"x":100,"y":100,"kind":"Line"}],"closed":true}]}})";
    // Glyphs not marked for export: the compilation fails before the compiler runs.
    testutil::write_text(source, R"({"glyphs":[{"name":"n","unicodes":[110],)" + square + R"(},)"
                                 R"({"name":"o","unicodes":[111],)" + square + R"(}]})");
    const ReportRun r = run_report({source}, dir / "r.tsv");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("la fonte n'a pas pu être compilée pour le contexte"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("aucune paire n'a pu être mesurée\n"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "r.tsv"));
}

}  // namespace links_report_test
