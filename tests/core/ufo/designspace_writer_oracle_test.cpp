/*
 * Exports fonts built by two_master_font to a designspace in a temporary folder and has fontTools'
 * designspaceLib read each result through run_python, so the checks compare what that library sees
 * rather than the XML text. A helper prints axes, sources, rules and instances as lines that are
 * compared whole or searched for one rule. The tests cover axis maps, layer sources for
 * intermediate glyph layers and the UFO folders they land in, every condition set of a rule, and
 * the document lib keys for rule order, feature tag and skipped glyphs.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "collide/feature_composition.h"
#include "core/build_test_support.h"
#include "features/feature_text.h"
#include "test_files.h"
#include "ufo/designspace_import.h"
#include "ufo/designspace_writer.h"

namespace designspace_writer_oracle_test {

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

// Reads a whole file as text, for checks on the raw XML.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// What fontTools makes of the designspace: sources, rules, instances, axes.
std::string designspace_summary(const fs::path& path) {
    // Locations and condition dictionaries are sorted before printing, so the lines do not depend
    // on dictionary order.
    const char* script = R"(
import sys
from fontTools.designspaceLib import DesignSpaceDocument
d = DesignSpaceDocument.fromfile(sys.argv[1])
for a in d.axes: print("axis", a.tag, a.name, a.minimum, a.default, a.maximum, a.map)
for s in d.sources: print("source", s.filename, s.layerName, s.name, s.styleName, sorted(s.location.items()))
for r in d.rules: print("rule", r.name, [[sorted(c.items()) for c in cs] for cs in r.conditionSets], r.subs)
for i in d.instances: print("instance", i.name, i.styleName, sorted(i.location.items()))
)";
    const CompilerExit run = run_python(script, {path.string()});
    // A failed run still returns text, so the comparison fails with the Python log in its message.
    return run.code == 0 ? run.log : "python failed: " + run.log;
}

}  // namespace

TEST(DesignspaceExport, AxesSourcesRulesAndInstances) {
    Font f = two_master_font();
    f.axes.push_back(Axis{"wdth", "Width", 75, 100, 100, {{75, 750}}});  // one pair: no map
    // Design values follow this map linearly: the masters sit at 40 and 70, {wght=500} at 40 +
    // 100/300 × 30 = 50, {wght=650} at 65 and the instance at 550 at 55, as the summary shows.
    f.axes[0].map = {{400, 40}, {700, 70}};
    f.glyphs[0].layers["{wght=500}"] = f.glyphs[0].layers["m01"];
    f.glyphs[1].layers["{wght=650}"] = f.glyphs[1].layers["m02"];
    f.glyphs[1].layers["{wght:500}"] = f.glyphs[1].layers["m02"];  // no location: ignored
    // Neither the substitution with an empty glyph name nor the rule on the unknown tag XXXX
    // appears in the summary.
    f.rules = {Rule{"fold", "wght", 600, 700, {{"f", "f_i"}, {"", "i"}}}, Rule{"wide", "XXXX", 0, 1, {}}};
    f.instances = {Instance{"Medium", {{"wght", 550}}}};
    TempFolder dir;
    Result<fs::path> out = export_designspace(f, dir.path, true);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(designspace_summary(*out),
              "axis wght Weight 400.0 400.0 700.0 [(400.0, 40.0), (700.0, 70.0)]\n"
              "axis wdth Width 75.0 100.0 100.0 []\n"
              "source Essai_Compil-Regular.ufo None Essai Compil Regular Regular [('Weight', 40.0), ('Width', 100.0)]\n"
              "source Essai_Compil-Bold.ufo None Essai Compil Bold Bold [('Weight', 70.0), ('Width', 100.0)]\n"
              "source Essai_Compil-Regular.ufo {wght=500} Essai Compil {wght=500} None [('Weight', 50.0), ('Width', 100.0)]\n"
              "source Essai_Compil-Bold.ufo {wght=650} Essai Compil {wght=650} None [('Weight', 65.0), ('Width', 100.0)]\n"
              "rule fold [[[('maximum', 700.0), ('minimum', 600.0), ('name', 'Weight')]]] [('f', 'f_i')]\n"
              "instance Essai Compil Medium Medium [('Weight', 55.0), ('Width', 100.0)]\n");
    // {wght=500} is written into the Regular UFO and not the Bold one; {wght=650} is absent from
    // the Regular UFO, and the summary lists it as a Bold source.
    EXPECT_TRUE(fs::exists(dir.path / "Essai_Compil-Regular.ufo" / "glyphs.{wght=500}" / "f.glif"));
    EXPECT_FALSE(fs::exists(dir.path / "Essai_Compil-Bold.ufo" / "glyphs.{wght=500}"));
    EXPECT_FALSE(fs::exists(dir.path / "Essai_Compil-Regular.ufo" / "glyphs.{wght=650}"));
}

TEST(DesignspaceExport, RulesKeepEveryConditionOfEverySet) {
    Font f = two_master_font();
    f.axes.push_back(Axis{"wdth", "Width", 75, 100, 100, {}});
    Rule both{"both", "wght", 600, 700, {{"f", "f_i"}}};
    // The rule's own range and also form its first set, and each or_sets entry a further set, as
    // the expected text shows.
    both.also = {{"wdth", 75, 90}};
    both.or_sets = {{{"wdth", 95, 100}}, {{"XXXX", 0, 1}}};  // a set on an unknown axis is left out
    Rule elsewhere{"elsewhere", "XXXX", 0, 1, {{"f", "f_i"}}};
    elsewhere.or_sets = {{{"wght", 400, 500}}};  // its own range is unknown, its other set is not
    f.rules = {both, elsewhere};
    TempFolder dir;
    Result<fs::path> out = export_designspace(f, dir.path, true);
    ASSERT_TRUE(out) << out.error();
    const std::string summary = designspace_summary(*out);
    EXPECT_NE(summary.find("rule both [[[('maximum', 700.0), ('minimum', 600.0), ('name', 'Weight')], "
                           "[('maximum', 90.0), ('minimum', 75.0), ('name', 'Width')]], "
                           "[[('maximum', 100.0), ('minimum', 95.0), ('name', 'Width')]]] [('f', 'f_i')]\n"),
              std::string::npos)
        << summary;
    // Its own range on an unknown axis is dropped, so only the weight set is left.
    EXPECT_NE(summary.find("rule elsewhere [[[('maximum', 500.0), ('minimum', 400.0), ('name', 'Weight')]]] "
                           "[('f', 'f_i')]\n"),
              std::string::npos)
        << summary;
}

TEST(DesignspaceExport, RulesOrderFeatureAndSkippedGlyphsReachTheCompiler) {
    // fontmake takes these from the designspace in a variable build, never from the UFOs.
    Font f = two_master_font();
    // Each setting reaches one key the script prints: rules_last becomes rulesProcessingLast,
    // rules_feature the feature-variations tag, and the unexported third glyph, f_i,
    // public.skipExportGlyphs.
    f.rules_last = true;
    f.rules_feature = "calt";
    f.glyphs[2].exported = false;
    Rule always{"always", "", 0, 0, {{"f", "f_i"}}};
    // The empty set survives as an empty list, a set that always holds, next to the weight set.
    always.or_sets = {{}, {{"wght", 600, 700}}};
    f.rules = {always};
    TempFolder dir;
    Result<fs::path> out = export_designspace(f, dir.path, true);
    ASSERT_TRUE(out) << out.error();
    const char* script = R"(
import sys
from fontTools.designspaceLib import DesignSpaceDocument
d = DesignSpaceDocument.fromfile(sys.argv[1])
print(d.rulesProcessingLast, sorted(d.lib.items()))
for r in d.rules: print(r.name, [[sorted(c.items()) for c in cs] for cs in r.conditionSets], r.subs)
)";
    const CompilerExit run = run_python(script, {out->string()});
    ASSERT_EQ(run.code, 0) << run.log;
    EXPECT_EQ(run.log,
              "True [('com.github.fonttools.varLib.featureVarsFeatureTag', 'calt'), "
              "('public.skipExportGlyphs', ['f_i'])]\n"
              "always [[], [[('maximum', 700.0), ('minimum', 600.0), ('name', 'Weight')]]] [('f', 'f_i')]\n");

    // Without them, the document says nothing and the compiler keeps its defaults.
    f = two_master_font();
    Result<fs::path> plain = export_designspace(f, dir.path, true);
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(read_text(*plain).find("<lib"), std::string::npos);
}

}  // namespace designspace_writer_oracle_test
