// The collisions blocks the composition must give: the golden cases, shared by the tests of
// the texts and the compile of each (feature_compile_oracle_test).
#include <gtest/gtest.h>

#include <algorithm>

#include "collide/collisions_block.h"
#include "core/feature_test_support.h"

using namespace core;
using namespace core::testing;

namespace {

// Languagesystem lines that the expected blocks open with when the user's features declare none.
const std::string kLatin = "languagesystem DFLT dflt;\nlanguagesystem latn dflt;";
// These Turkic languages are declared whenever a ligature with i is generated, so that each of
// them can exclude it.
const std::string kTurkic =
    "languagesystem latn TRK;\nlanguagesystem latn AZE;\nlanguagesystem latn CRT;\nlanguagesystem latn KAZ;\n"
    "languagesystem latn TAT;";
const std::string kNoLigatureWithI = "    # i et ı sont deux lettres dans ces langues : pas de ligature avec i";

/// Each Turkic language without the default ligatures, with the dotless ones.
const std::string kTurkicDotless = R"(    script latn;
    language TRK exclude_dflt;
    lookup liga_collisions_dotless;
    language AZE exclude_dflt;
    lookup liga_collisions_dotless;
    language CRT exclude_dflt;
    lookup liga_collisions_dotless;
    language KAZ exclude_dflt;
    lookup liga_collisions_dotless;
    language TAT exclude_dflt;
    lookup liga_collisions_dotless;
} liga;)";

Fix lig(const char* a, const char* b) { return {a, b, FixKind::Ligature}; }
Fix alt(const char* a, const char* b) { return {a, b, FixKind::Alternate}; }

// The fields of each case are its title, the glyphs of the font, the expected block, the fixes to
// set and, in one case, the user's own feature text.
std::vector<FeatureCase> make_collisions_cases() {
    return {
        {"no fix applies", "f i", "", [](Font& f) { f.fixes = {lig("f", "l"), alt("x", "y")}; }},
        {"alternates only", "a n m a.short b", kLatin + R"(

feature calt {
    sub a' [n m n] by a.short;
} calt;)",
         [](Font& f) { f.fixes = {alt("a", "n"), alt("a", "m"), alt("a", "n"), alt("b", "n")}; }},
        {"a ligature with i", "f i f_i", kLatin + "\n" + kTurkic + R"(

feature liga {
    lookup liga_collisions {
        sub f i by f_i;
    } liga_collisions;
)" + kNoLigatureWithI + R"(
    script latn;
    language TRK exclude_dflt;
    language AZE exclude_dflt;
    language CRT exclude_dflt;
    language KAZ exclude_dflt;
    language TAT exclude_dflt;
} liga;)",
         [](Font& f) { f.fixes = {lig("f", "i")}; }},
        {"ligatures with and without i", "f i l f_i f_l", kLatin + "\n" + kTurkic + R"(

feature liga {
    lookup liga_collisions {
        sub f i by f_i;
        sub f l by f_l;
    } liga_collisions;
)" + kNoLigatureWithI + R"(
    lookup liga_collisions_dotless {
        sub f l by f_l;
    } liga_collisions_dotless;
)" + kTurkicDotless,
         [](Font& f) { f.fixes = {lig("f", "l"), lig("f", "i")}; }},
        {"more pieces first; the user's declarations", "f j f_i f_f_i f_j",
         "languagesystem latn dflt;\n" + kTurkic + R"(

feature liga {
    lookup liga_collisions {
        sub f f_i by f_f_i;
        sub f j by f_j;
    } liga_collisions;
)" + kNoLigatureWithI + R"(
    lookup liga_collisions_dotless {
        sub f j by f_j;
    } liga_collisions_dotless;
)" + kTurkicDotless,
         [](Font& f) { f.fixes = {lig("f", "j"), lig("f", "f_i")}; },
         "languagesystem DFLT dflt;\nlanguagesystem  latn dflt;\n"},
        {"a ligature without its glyph does not count for i", "f i a n b b.short", kLatin + R"(

feature calt {
    sub b' [n] by b.short;
} calt;)",
         [](Font& f) { f.fixes = {lig("f", "i"), alt("a", "n"), alt("b", "n")}; }},
        {"glyphs that are not exported", "f l -f_l a n -a.short", "",
         [](Font& f) { f.fixes = {lig("f", "l"), alt("a", "n")}; }},
    };
}

}  // namespace

namespace core::testing {

const std::vector<FeatureCase>& collisions_cases() {
    // Built once, on the first call.
    static const std::vector<FeatureCase> cases = make_collisions_cases();
    return cases;
}

}  // namespace core::testing
