/*
 * Loads each font with load_shaping_font and checks its units per em, glyph names, feature tags
 * and variation axes against facts printed by the oracle. The inputs include TTF, OTF, WOFF and
 * WOFF2 files, whose bytes come from sfnt_of. Corpus files that present_or_noted reports absent
 * are skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cff/sfnt_reader.h"
#include "io/file_bytes.h"
#include "core/font_test_support.h"
#include "test_files.h"
#include "shaping/font_queries.h"
#include "shaping/shaper_face.h"
#include "shaping/shaping_font.h"

using namespace core;
using namespace testing_fonts;

namespace {

// Holds what the oracle reports for one font; names is sized by the glyphs line and then filled by
// the name lines.
struct Facts {
    double upem = 0;
    std::vector<std::string> names;
    std::vector<std::string> features;
    std::vector<FontAxis> axes;
};

// Reads one keyword per line. "upem N" gives the units per em. "glyphs N" sizes the name list, so
// it must come before any "name GID text" line, or at() throws. "feature TAG" keeps everything
// after its first eight characters. "axis TAG min default max" gives one axis.
Facts oracle_facts(const std::string& path) {
    Facts f;
    for (const std::string& line : lines_of(run_oracle({"facts", path}))) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "upem") in >> f.upem;
        if (key == "glyphs") {
            std::size_t n;
            in >> n;
            f.names.resize(n);
        }
        if (key == "name") {
            std::size_t gid;
            in >> gid;
            // Skips the single space after the id, so the rest of the line, inner spaces included,
            // becomes the glyph name.
            in.get();
            std::getline(in, f.names.at(gid));
        }
        if (key == "feature") f.features.push_back(line.substr(8));
        if (key == "axis") {
            FontAxis a;
            double lo, def, hi;
            in >> a.tag >> lo >> def >> hi;
            // Read as double, then narrowed with float() into the axis fields.
            a.min = float(lo), a.default_ = float(def), a.max = float(hi);
            f.axes.push_back(a);
        }
    }
    return f;
}

}  // namespace

TEST(ShapingFontCorpus, NamesFeaturesAxesAndUpemMatchFontTools) {
    const std::string files[] = {
        fixture("fonts/TestTTF.ttf"),
        fixture("fonts/TestOTF.otf"),
        fixture("fonts/TestWOFF.woff"),
        fixture("fonts/NotoSans-VF-cubic.subset.ttf"),
        fixture("fonts/Amstelvar-avar2.subset.ttf"),
        fixture("fonts/MutatorSans-VF.ttf"),
        fixture("fonts/MutatorSans.ttf"),
        fixture("fonts/GreatVibes-Regular.subset.ttf"),
        fixture("fonts/Harmattan-Regular.v4.400.subset.ttf"),
        corpus("great-vibes/GreatVibes-Regular.ttf"),
        fixture("sfnt/GreatVibes-Regular.untransformed.woff2"),
        fixture("sfnt/MutatorSans-VF.woff"),
        corpus("harmattan/compiled/v4.300/Harmattan-Regular.ttf"),
        corpus("harmattan/compiled/v4.400/Harmattan-Regular.ttf"),
        corpus("harmattan/compiled/v4.400/Harmattan-Bold.ttf"),
        corpus("reem-kufi/ReemKufi-VF.ttf"),
    };
    for (const std::string& path : files) {
        if (!testfiles::present_or_noted(path)) continue;
        SCOPED_TRACE(path);
        auto font = load_shaping_font(sfnt_of(path));
        ASSERT_TRUE(font) << font.error();
        const Facts want = oracle_facts(path);
        EXPECT_EQ(font->units_per_em, want.upem);
        EXPECT_EQ(font->glyph_names, want.names);
        EXPECT_EQ(font->features, want.features);
        EXPECT_EQ(font->axes, want.axes);
    }
}
