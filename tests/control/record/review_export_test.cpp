/*
 * These tests cover exporting a review pass to JSON and reading it back. build_review_export turns
 * an ExportSource into a ReviewExport, and write_review_export prints it as text, which is
 * compared byte for byte with golden files. read_review_export parses text back into entries and
 * counts the marks it skipped, and keep_listed_entries then trims that result to a pass's names.
 * Other tests cover mark rounding, telling a review file from an export, the mode flag, the
 * refusal and completion messages, and the clipboard copy of a fix list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control/temp_folder.h"
#include "record/navigation.h"
#include "record/review_export.h"
#include "record/review_helpers.h"
#include "test_files.h"

using namespace control;
namespace fs = std::filesystem;

namespace {

// The comparison is exact, so any change in spacing or member order in the writer shows up against
// these files.
std::string golden(const char* name) {
    return testutil::read_text(fs::path(testfiles::fixture("export")) / name);
}

// A glyph-mode pass 2 of five items, two to fix, one with an unusual status, and an
// entry outside the item list that must not leak into the export.
struct GlyphPass {
    Pass pass;
    // Position 2 in this list is eacute. The status on "zz" has no name here, so it must not be
    // exported.
    std::vector<std::string_view> names = {"a", "b", "eacute", "space", "f_i"};
    std::vector<fs::path> paths = {"/fonts/Harmattan-Regular.ttf", "/fonts/Harmattan-Bold.ttf"};

    GlyphPass() {
        pass.st["a"] = Entry{"ok", "", {}};
        // The note holds a quote and a tab to exercise escaping. The coordinates 12.5 and -3.5 end
        // in halves, which round away from zero to 13 and -4.
        pass.st["b"] = Entry{"fix", "trop \"large\"\tici", {Mark{12.5, -3.5, "Bold", "pointe"}, Mark{1.2, 4, "", ""}}};
        pass.st["eacute"] = Entry{"fix", "", {}};
        // "plus tard" is neither "ok" nor "fix", so it is not read back as a status.
        pass.st["f_i"] = Entry{"plus tard", "", {}};
        pass.st["zz"] = Entry{"fix", "ailleurs", {}};
    }

    ExportSource source() const {
        ExportSource s;
        s.family = "Harmattan Test";
        s.font_paths = paths;
        s.pass = &pass;
        s.pass_index = 1;
        s.item_names = names;
        s.position = 2;
        s.exported = "2026-12-13T21:27:05Z";
        // Index 1 (b) gets "b", and any other index gets "é", which covers eacute, the other item
        // to fix.
        s.describe = [](std::size_t k, FixItem& item) {
            const std::uint32_t cp = k == 1 ? U'b' : U'é';
            item.car = utf8_of(cp);
            item.code = code_point_labels(std::span(&cp, 1));
            item.groupe = k == 1 ? "Latin de base" : "Latin-1";
        };
        return s;
    }
};

TEST(ReviewExport, GlyphModeMatchesGoldenFile) {
    const GlyphPass g;
    EXPECT_EQ(write_review_export(build_review_export(g.source())), golden("glyphs.json"));
}

TEST(ReviewExport, JoinsModeMatchesGoldenFile) {
    Pass pass;
    pass.st["ب→ه"] = Entry{"fix", "", {}};
    const std::vector<std::string_view> names = {"ب→ه", "ل→ا"};
    ExportSource s;
    s.family = "Harmattan";
    s.pass = &pass;
    s.item_names = names;
    // With two names, index 2 is one past the end; the golden file shows how such a position is
    // written.
    s.position = 2;  // past the end of the list
    s.mode = ReviewMode::Joins;
    s.exported = "2026-01-02T03:04:05Z";
    // glyphes and mesure are filled here, in Joins mode, where the export also carries the joins
    // flag.
    s.describe = [](std::size_t, FixItem& item) {
        const std::uint32_t cps[] = {0x0628, 0x0647};
        item.car = utf8_of(cps[0]) + utf8_of(cps[1]);
        item.code = code_point_labels(cps);
        item.groupe = "Arabe";
        item.glyphes = {"beh-ar.init", "heh-ar.fina"};
        item.mesure = "écart 12";
    };
    EXPECT_EQ(write_review_export(build_review_export(s)), golden("joins.json"));
}

// With no statuses, every count is 0 and the position is absent. The text then ends with a null
// position, an empty fix list and an empty status object. With the mode left as constructed, no
// "liaisons" key is written.
TEST(ReviewExport, PassWithNothingSeenHasEmptyLists) {
    const Pass pass;
    const std::vector<std::string_view> names = {"a", "b", "c"};
    ExportSource s;
    s.pass = &pass;
    s.item_names = names;
    s.exported = "2026-01-02T03:04:05Z";
    const ReviewExport e = build_review_export(s);
    EXPECT_EQ(e.total, 3u);
    EXPECT_EQ(e.vus + e.valides + e.a_corriger, 0u);
    EXPECT_FALSE(e.position.has_value());
    const std::string text = write_review_export(e);
    EXPECT_NE(text.find("\"position\": null,\n  \"liste_a_corriger\": [],\n  \"statuts\": {}\n}"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("liaisons"), std::string::npos);
}

// "/" has no file name, so it is dropped. The relative "c.ttf" keeps its name.
TEST(ReviewExport, FileNamesOfTheFont) {
    const std::vector<fs::path> paths = {"/a/b.ufo", "/", "c.ttf"};
    EXPECT_EQ(source_file_names(paths), (std::vector<std::string>{"b.ufo", "c.ttf"}));
}

TEST(ReviewExport, MarksRoundHalvesAwayFromZero) {
    const std::vector<Repere> r = marks_to_reperes({Mark{10.5, -10.5, "", "n"}, Mark{12.4, -3.5, "Bold", ""}});
    EXPECT_EQ(r, (std::vector<Repere>{{11, -11, "", "n"}, {12, -4, "Bold", ""}}));
    EXPECT_EQ(reperes_to_marks(r)[1], (Mark{12, -4, "Bold", ""}));
}

// ---- reading back ------------------------------------------------------------------

TEST(ReviewImport, ExportReadsBackToTheSameEntries) {
    // Only the "ok" and "fix" statuses come back: f_i's "plus tard" is lost, and zz was never
    // exported. The marks come back rounded, 12.5 as 13 and 1.2 as 1, while the note's quote and
    // tab survive.
    const GlyphPass g;
    auto read = read_review_export(write_review_export(build_review_export(g.source())));
    ASSERT_TRUE(read) << read.error();
    std::map<std::string, Entry, std::less<>> expected;
    expected["a"] = Entry{"ok", "", {}};
    expected["b"] = Entry{"fix", "trop \"large\"\tici", {Mark{13, -4, "Bold", "pointe"}, Mark{1, 4, "", ""}}};
    expected["eacute"] = Entry{"fix", "", {}};
    EXPECT_EQ(read->entries, expected);
    EXPECT_EQ(read->skipped_mark_count(), 0u);
}

TEST(ReviewImport, ReadingRules) {
    struct Case {
        const char* what;
        const char* text;
        std::map<std::string, Entry, std::less<>> entries;
        std::size_t skipped = 0;
    };
    // A mark can be an object or a two-element array, and an empty object reads as 0, 0 with empty
    // texts. A mark with a string x drops every mark of that item, while other items keep theirs.
    // A null coordinate skips that one mark and adds one to the skipped count, which gives 2 in
    // the last case.
    const Case cases[] = {
        {"only ok and fix count; notes only from the fix list",
         R"({"statuts": {"a": "ok", "b": "fix", "c": "later", "d": 3}})",
         {{"a", {"ok", "", {}}}, {"b", {"fix", "", {}}}}},
        {"an ok item keeps no note even when the list gives one",
         R"({"statuts": {"a": "ok"}, "liste_a_corriger": [{"nom": "a", "note": "x"}]})",
         {{"a", {"ok", "", {}}}}},
        {"a mark whose x is a string loses the marks of that item only",
         R"({"statuts": {"a": "fix", "b": "fix"}, "liste_a_corriger": [
              {"nom": "a", "note": "n", "reperes": [{"x": "1"}]},
              {"nom": "b", "reperes": [{"x": 2, "y": 3, "style": "Bold", "note": "m"}, [5, 7], {}]}]})",
         {{"a", {"fix", "n", {}}}, {"b", {"fix", "", {{2, 3, "Bold", "m"}, {5, 7, "", ""}, {0, 0, "", ""}}}}}},
        {"a mark of five fields or a member twice is refused",
         R"({"statuts": {"a": "fix", "b": "fix"}, "liste_a_corriger": [
              {"nom": "a", "reperes": [[1, 2, "", "", 5]]}, {"nom": "b", "reperes": [{"x": 1, "x": 2}]}]})",
         {{"a", {"fix", "", {}}}, {"b", {"fix", "", {}}}}},
        {"elements without a string name are skipped; the later element wins",
         R"({"statuts": {"a": "fix"}, "liste_a_corriger": [3, {"nom": 1, "note": "x"}, {"note": "y"},
              {"nom": "a", "note": "first", "reperes": [[1, 1]]}, {"nom": "a", "note": 4, "reperes": 5}]})",
         {{"a", {"fix", "", {{1, 1, "", ""}}}}}},
        {"a list that is no array gives no notes",
         R"({"police": 1, "liste_a_corriger": {"nom": "a"}, "statuts": {"a": "fix"}})",
         {{"a", {"fix", "", {}}}}},
        {"a mark without a finite coordinate is skipped and counted",
         R"({"statuts": {"a": "fix"}, "liste_a_corriger": [{"nom": "a", "reperes": [[null, 1], [2, 3], {"y": null}]}]})",
         {{"a", {"fix", "", {{2, 3, "", ""}}}}},
         2},
    };
    for (const Case& c : cases) {
        auto read = read_review_export(c.text);
        ASSERT_TRUE(read) << c.what << ": " << read.error();
        EXPECT_EQ(read->entries, c.entries) << c.what;
        EXPECT_EQ(read->skipped_mark_count(), c.skipped) << c.what;
    }
}

// A document with no "statuts" object at the top, including one where the key appears twice, gets
// the same French message. A syntax error gets the parser's own message with its line and column,
// even after a valid "statuts". Invalid UTF-8 in a key is refused too.
TEST(ReviewImport, RefusedDocuments) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[1, 2]", "pas de « statuts » dans ce fichier"},
        {R"({"statuts": ["a"]})", "pas de « statuts » dans ce fichier"},
        {R"({"liste_a_corriger": []})", "pas de « statuts » dans ce fichier"},
        {R"({"statuts": {}, "statuts": 1})", "pas de « statuts » dans ce fichier"},
        // A broken text is the reader's fault, even after a good "statuts".
        {"{\"statuts\": {}, \"x\": [1, }", "expected value at line 1 column 26"},
        {"{\"statuts\": {}} x", "trailing characters at line 1 column 17"},
        {"{\"statuts\": {\"a\": 1e999}}", "number out of range at line 1 column 23"},
    };
    for (const Case& c : cases) {
        auto read = read_review_export(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error(), c.error) << c.text;
    }
    EXPECT_FALSE(read_review_export("{\"statuts\": {\"\xff\": \"ok\"}}"));
}

// Text counts as a review file only when its top level is an object with "passes" and without
// "statuts". An array, an empty object or broken text counts as no review file.
TEST(ReviewImport, AReviewFileIsToldFromAnExport) {
    struct Case {
        const char* text;
        bool review_file;
    };
    const Case cases[] = {
        {R"({"family": "Sans", "passes": [], "current": 0})", true},
        {R"({"passes": [{"st": {}}]})", true},
        {R"({"statuts": {}})", false},
        {R"({"passes": [], "statuts": {}})", false},  // an export, whatever else it holds
        {"{}", false},
        {R"([{"passes": []}])", false},
        {R"({"passes": [)", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_review_file_text(c.text), c.review_file) << c.text;
}

// read_repere reads one value from the reader. Missing fields default to 0 and empty text, and
// unknown members such as "zz" are ignored. A style that is not a string, a fifth array element,
// or a bare string is refused.
TEST(ReviewImport, ReadRepereDirectly) {
    struct Case {
        const char* text;
        bool ok;
        Repere expected;
    };
    const Case cases[] = {
        {"{}", true, {0, 0, "", ""}},
        {"[5, 7]", true, {5, 7, "", ""}},
        {R"({"note": "n", "zz": [1], "y": -2.5, "style": "B"})", true, {0, -2.5, "B", "n"}},
        {R"([1, 2, "B", "n", "extra"])", false, {}},
        {R"({"style": 3})", false, {}},
        {R"("x")", false, {}},
    };
    for (const Case& c : cases) {
        core::json::Reader r(c.text);
        Repere out;
        EXPECT_EQ(read_repere(r, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.expected) << c.text;
        }
    }
}

// Only a boolean "liaisons" gives a mode: false gives Glyphs, while a string or broken text gives
// nullopt. In import_mode_refusal, a file with no mode is treated as Glyphs, so it is refused only
// in Joins mode, and matching modes give no refusal.
TEST(ReviewImport, ModeOfTheFile) {
    using M = ReviewMode;
    EXPECT_EQ(review_export_mode(R"({"liaisons": true, "statuts": {}})"), M::Joins);
    EXPECT_EQ(review_export_mode(R"({"liaisons": false})"), M::Glyphs);
    EXPECT_EQ(review_export_mode(R"({"liaisons": "true"})"), std::nullopt);
    EXPECT_EQ(review_export_mode(R"([true])"), std::nullopt);
    EXPECT_EQ(review_export_mode(R"({"liaisons": true)"), std::nullopt);

    EXPECT_EQ(import_mode_refusal(M::Joins, M::Glyphs, Lang::En),
              "This review is about joins: switch to Joins mode (L) to import it.");
    EXPECT_EQ(import_mode_refusal(std::nullopt, M::Joins, Lang::Fr),
              "Cette revue porte sur les glyphes : passez en mode Glyphes (L) pour l'importer.");
    EXPECT_EQ(import_mode_refusal(std::nullopt, M::Glyphs, Lang::En), std::nullopt);
    EXPECT_EQ(import_mode_refusal(M::Joins, M::Joins, Lang::En), std::nullopt);
}

TEST(ReviewImport, KeepsOnlyTheNamesOfThePass) {
    auto read = read_review_export(
        R"({"statuts": {"a": "fix", "b": "fix", "c": "ok"}, "liste_a_corriger": [{"nom": "a", "reperes": [[null, 0]]}]})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->skipped_mark_count(), 1u);
    const std::vector<std::string_view> names = {"b", "c", "d"};
    // "a" is dropped because the pass does not list it, which removes its skipped null mark from
    // the count. "d" is listed but has no entry, so it adds nothing.
    keep_listed_entries(*read, names);
    EXPECT_EQ(read->entries.size(), 2u);
    EXPECT_TRUE(read->entries.contains("b") && read->entries.contains("c"));
    EXPECT_EQ(read->skipped_mark_count(), 0u);  // the mark of an item left out is not told
    // The arguments are the number imported, the pass number and the skipped marks. With zero
    // skipped marks, the clause about ignored marks is left out.
    EXPECT_EQ(import_done_text(2, 2, 0, Lang::En), "2 status(es) imported into pass 2");
    EXPECT_EQ(import_done_text(1, 1, 3, Lang::Fr),
              "1 statut(s) importé(s) dans la passe 1 ; 3 repère(s) ignoré(s), coordonnées non finies");
}

// ---- clipboard -----------------------------------------------------------------------

TEST(FixListCopy, LinesAndMessage) {
    std::vector<FixItem> items(2);
    items[0].nom = "a_n";
    items[0].car = "an";
    items[1].nom = "b";
    items[1].car = "b";
    items[1].note = "trop gras";
    // Lines are joined with newlines and no trailing one, and the empty note becomes "no note". An
    // empty list gives no clipboard text at all, together with a message saying there is nothing
    // to fix.
    const FixListCopy en = fix_list_copy(items, Lang::En);
    EXPECT_EQ(en.clipboard, "an\ta_n\tno note\nb\tb\ttrop gras");
    EXPECT_EQ(en.message, "2 glyph(s) copied");
    const FixListCopy fr = fix_list_copy(std::span(items).first(1), Lang::Fr);
    EXPECT_EQ(fr.clipboard, "an\ta_n\tsans note");
    EXPECT_EQ(fr.message, "1 glyphe(s) copié(s)");
    const FixListCopy none = fix_list_copy({}, Lang::En);
    EXPECT_EQ(none.clipboard, std::nullopt);
    EXPECT_EQ(none.message, "Nothing to fix yet.");
}

}  // namespace
