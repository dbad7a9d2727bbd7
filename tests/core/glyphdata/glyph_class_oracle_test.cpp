#include <gtest/gtest.h>

#include <sstream>

#include "core/font_test_support.h"
#include "glyphdata/glyph_class.h"
#include "glyphs/import.h"
#include "test_files.h"
#include "ufo/compiler_lib.h"

using namespace core;

namespace {

/// The lines of tests/oracles/glyphs_class_oracle.py with these arguments.
std::vector<std::string> oracle_classes(const std::vector<std::string>& args) {
    return testing_fonts::lines_of(testing_fonts::run_oracle_script("glyphs_class_oracle.py", args));
}

/// The class of a glyph with an attaching anchor, in glyphsLib's words.
std::string class_with_anchor(std::string_view name, const std::vector<std::uint32_t>& unicodes) {
    const std::string_view word = glyph_class_word(designer_glyph_class({name, &unicodes, {}, {}, true}));
    return std::string(word.empty() ? "base" : word);
}

}  // namespace

// Names a Glyphs source commonly holds, Arabic ones with their script suffix
// carried to a ligature's parts, unencoded and presentation-form marks, and
// suffixed forms of marks whose base the data lacks: each gets the class
// glyphsLib's own glyph data lookup gives it.
TEST(GlyphClass, AgreesWithGlyphsLibOnCommonNames) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> unicodes;
    };
    const Case cases[] = {
        {"lam_alef-ar", {}}, {"lam_alef-ar.fina", {}}, {"lam_meem-ar.init", {}}, {"beh_meem-ar", {}},
        {"lam_lam_heh-ar", {}}, {"yeh_noon-ar.fina", {}}, {"lam-ar", {0x644}}, {"lam-ar.init", {}},
        {"alef-ar.fina", {}}, {"beh-ar", {}}, {"dotabove-ar", {}}, {"twodotsverticalabove-ar", {}},
        {"threedotsupabove-ar", {}}, {"wasla-ar", {}}, {"fatha-ar", {0x64E}}, {"fatha-ar.small", {}},
        {"gafsarkashabove-ar", {}}, {"shadda_fatha-ar", {0xFC60}}, {"uniFC60", {}}, {"shadda-ar", {}},
        {"dieresisbelowcomb.case", {}}, {"brevebelowcomb.case", {}}, {"horncomb.case", {}},
        {"hookabovecomb.case", {}}, {"acutecomb.case", {}}, {"dieresiscomb", {}}, {"dieresis", {0xA8}},
        {"acute.case", {}}, {"f_i", {}}, {"f_f_i", {}}, {"a_dieresiscomb", {}}, {"one_two", {}},
        {"A", {0x41}}, {"a.sc", {}}, {"period", {0x2E}}, {"ampersand.ss01", {}}, {"uni0301", {}},
        {"uni0644_uni0627", {}}, {"foo", {0xE000}}, {"lam_alef-ar.alt", {0xE000}}, {"_part.stem", {}},
        {"alef-hb", {}}, {"dagesh-hb", {}}, {"ka-deva", {}}, {"viramacomb-deva", {}}, {"kassa-deva", {}},
        {"Ghe-cy", {}}, {"brevecomb-cy", {}}, {"tonos", {}}, {"caroncomb.alt", {}}, {"commaaccentcomb", {}},
        {"ringcomb.case", {}}, {"tildecomb_acutecomb", {}}, {"zerowidthjoiner", {}}, {"space", {0x20}},
        {"uni1DF1Adotless", {}}, {"uni1DF1Adotless.sc", {}}, {"uni1DF10301", {}}, {"uni1DF1030G", {}},
        {"u1DF1", {}}, {"u1DF1x", {}}, {"uD800", {}}, {"uniD8000301", {}}, {"x_uni1DF1Adotless_uni0301", {}},
        {"uni1DF1Adotless_a", {}},
    };
    std::vector<std::string> args;
    for (const Case& c : cases) {
        std::ostringstream arg;
        arg << c.name << std::hex;
        for (std::size_t i = 0; i < c.unicodes.size(); ++i) arg << (i == 0 ? ":" : ",") << c.unicodes[i];
        args.push_back(arg.str());
    }
    const std::vector<std::string> want = oracle_classes(args);
    ASSERT_EQ(want.size(), std::size(cases));
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(cases[i].name + std::string(" ") + class_with_anchor(cases[i].name, cases[i].unicodes), want[i]);
}

// Every name of the glyph data, bare and with a suffix, against glyphsLib.
TEST(GlyphClass, AgreesWithGlyphsLibOnEveryNameOfTheGlyphData) {
    const std::vector<std::string> want = oracle_classes({"--data"});
    ASSERT_GT(want.size(), 30000u);
    std::size_t differing = 0;
    std::string first;
    for (const std::string& line : want) {
        const std::size_t space = line.rfind(' ');
        const std::string name = line.substr(0, space);
        const std::string got = name + " " + class_with_anchor(name, {});
        if (got == line) continue;
        if (++differing <= 10) first += "\n  " + got + " au lieu de " + line;
    }
    EXPECT_EQ(differing, 0u) << first;
}

// Reem Kufi as the designer ships it: every glyph the program's import gives a
// class has the class of the shipped font's GDEF, its .case marks among them.
TEST(GlyphClass, ReemKufiClassesAreTheShippedFonts) {
    const std::filesystem::path folder = testfiles::corpus_root() / "reem-kufi";
    REQUIRE_CORPUS_FILE((folder / "ReemKufi.glyphspackage" / "fontinfo.plist").string());
    REQUIRE_CORPUS_FILE((folder / "ReemKufi-VF.ttf").string());
    Result<Font> font = import_glyphs_project(folder / "ReemKufi.glyphspackage");
    ASSERT_TRUE(font) << font.error();
    OutPlist::Dict lib;
    add_compiler_lib(font->masters.front().compiler_lib, lib);
    const auto& ours = std::get<OutPlist::Dict>(lib.at("public.openTypeCategories").value);
    std::size_t compared = 0, case_marks = 0;
    for (const std::string& line : oracle_classes({"--font", (folder / "ReemKufi-VF.ttf").string()})) {
        const std::size_t space = line.rfind(' ');
        const std::string name = line.substr(0, space);
        const auto found = ours.find(name);
        const std::string got = found == ours.end() ? "(aucune)" : std::get<std::string>(found->second.value);
        EXPECT_EQ(name + " " + got, line);
        ++compared;
        if (name.ends_with("comb.case")) ++case_marks;
    }
    EXPECT_GT(compared, 600u);
    EXPECT_GE(case_marks, 20u);
}
