#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "compile/compile.h"
#include "compile/compiler_process.h"
#include "core/build_test_support.h"
#include "edit/clip.h"
#include "geometry/path_ops.h"
#include "glyphs/import.h"
#include "shaping/glyph_outline.h"
#include "shaping/shape_text.h"
#include "shaping/shaping_font.h"
#include "test_files.h"
#include "ufo/designspace_import.h"
#include "ufo/designspace_writer.h"
#include "ufo/file_bytes.h"

using namespace core;
using namespace core::testing;
namespace fs = std::filesystem;

namespace {

/// How far from its true outline the canvas may fill a glyph, in font units: the
/// flattening tolerance of the drawing.
constexpr double k_drawing_tolerance = 0.25;

/// The area the non-zero fill of the outline covers.
double filled_area(const Path& outline) {
    const std::optional<std::vector<Path>> united = clip_paths(outline, Path{}, FillRule::NonZero, BooleanOp::Union);
    EXPECT_TRUE(united);
    double area = 0;
    if (united)
        for (const Path& contour : *united) area += path_signed_area(contour);
    return std::abs(area);
}

/// The area that one outline fills and the other does not.
double differing_area(const Path& a, const Path& b) {
    const std::optional<std::vector<Path>> apart = clip_paths(a, b, FillRule::NonZero, BooleanOp::Xor);
    EXPECT_TRUE(apart);
    double area = 0;
    if (apart)
        for (const Path& contour : *apart) area += path_signed_area(contour);
    return std::abs(area);
}

double length_of(const Path& outline) {
    double length = 0;
    for (const Polyline& line : flatten_path(outline, k_drawing_tolerance)) {
        const std::size_t n = line.points.size();
        for (std::size_t i = 0; i + 1 < n + (line.closed ? 1 : 0); ++i) {
            const Point& p = line.points[i];
            const Point& q = line.points[(i + 1) % n];
            length += std::hypot(q.x - p.x, q.y - p.y);
        }
    }
    return length;
}

struct Source {
    const char* what;
    std::string path;
    bool one_master;
    /// Words shaped with every feature of the font switched on and off in turn.
    std::vector<const char*> words;
};

Result<Font> read_source(const std::string& path) {
    if (path.ends_with(".designspace")) return load_designspace(path);
    return import_glyphs_project(path);
}

FontBytes compiled(const fs::path& folder, const std::vector<std::string>& command, const fs::path& output) {
    const Result<CompilerExit> exit = run_compiler_process(command, folder);
    EXPECT_TRUE(exit && !exit->signaled && exit->code == 0) << (exit ? compiler_error_text(*exit) : exit.error());
    std::string bytes;
    EXPECT_TRUE(read_file_bytes(output, bytes));
    return FontBytes(bytes.begin(), bytes.end());
}

/// Where each master lies in the compiled variable font (every axis, in user units), or the
/// default alone for a one-master font.
std::vector<std::vector<AxisSetting>> master_locations(const Font& font, bool one_master) {
    if (one_master) return {{}};
    std::vector<std::vector<AxisSetting>> locations;
    for (const Master& master : font.masters) {
        std::vector<AxisSetting> at;
        for (const Axis& axis : font.axes) {
            const auto value = master.location.find(axis.tag);
            at.push_back({axis.tag, static_cast<float>(value != master.location.end() ? value->second : axis.default_)});
        }
        locations.push_back(at);
    }
    return locations;
}

}  // namespace

// What the compiler is told to leave out changes nothing the context shows: with the
// options and without, every shaped run is the same, and every glyph fills the same area at
// every master, within the drawing's own tolerance.
TEST(UnseenWork, LeavingItOutShapesAndFillsAsTheDefaultBuild) {
    const std::vector<const char*> latin = {"Hamburgefonstiv", "office affluent", "The quick brown fox", "Jumps 1234",
                                            "Quizzical Wyvern", "AVATAR Type, kerning.", "ffi ffl Th st"};
    const Source sources[] = {
        {"MutatorSans, one master", testfiles::fixture("mutatorsans/MutatorSans.designspace"), true, {"SHAPE IRIS", "VASE ABC"}},
        {"MutatorSans, variable", testfiles::fixture("mutatorsans/MutatorSans.designspace"), false, {"SHAPE IRIS", "VASE ABC"}},
        {"Great Vibes, one master", testfiles::corpus("great-vibes/GreatVibes-Pro.glyphs"), true, latin},
        {"Reem Kufi, variable", testfiles::corpus("reem-kufi/ReemKufi.glyphspackage"), false,
         {"بسم الله الرحمن الرحيم", "كتب قلم", "مستشفى", "لا إله", "Reem Kufi 2024"}},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.what);
        if (!testfiles::present_or_noted(source.path)) continue;
        Result<Font> read = read_source(source.path);
        ASSERT_TRUE(read) << read.error();
        const Font font = source.one_master ? single_master_font(*read, read->masters.front().id) : *read;

        TempFolder tmp;
        const Result<CompileSources> written = export_compile_sources(font, tmp.path / "sources");
        ASSERT_TRUE(written) << written.error();
        const bool variable = written->path.extension() == ".designspace";
        ASSERT_EQ(variable, !source.one_master);
        const std::vector<std::string> lean = compiler_command(written->path, tmp.path / "lean.ttf");
        std::vector<std::string> plain = compiler_command(written->path, tmp.path / "plain.ttf");
        const std::vector<std::string> options = unseen_work_options(variable);
        ASSERT_FALSE(options.empty());
        for (const std::string& option : options) {
            const auto at = std::find(plain.begin(), plain.end(), option);
            ASSERT_NE(at, plain.end()) << option;
            plain.erase(at);
        }
        // Side by side: the two builds take the wall time of one.
        auto plain_build = std::async(std::launch::async, [&] { return compiled(tmp.path, plain, tmp.path / "plain.ttf"); });
        const FontBytes lean_bytes = compiled(tmp.path, lean, tmp.path / "lean.ttf");
        const FontBytes plain_bytes = plain_build.get();
        const Result<ShapingFont> with = load_shaping_font(lean_bytes);
        const Result<ShapingFont> without = load_shaping_font(plain_bytes);
        ASSERT_TRUE(with && without);
        ASSERT_EQ(with->glyph_names, without->glyph_names);
        ASSERT_EQ(with->features, without->features);

        const std::vector<std::vector<AxisSetting>> locations = master_locations(font, source.one_master);
        std::size_t runs = 0;
        for (const std::vector<AxisSetting>& at : locations) {
            std::vector<std::vector<FeatureToggle>> settings = {{}};
            for (const std::string& tag : with->features) settings.push_back({{tag, true}}), settings.push_back({{tag, false}});
            for (const char* word : source.words)
                for (const std::vector<FeatureToggle>& toggles : settings) {
                    const std::vector<ShapedGlyph> a = shape_text_no_language(*with, word, toggles, at);
                    ASSERT_EQ(a, shape_text_no_language(*without, word, toggles, at))
                        << word << (toggles.empty() ? "" : " " + toggles[0].tag + (toggles[0].enabled ? "=1" : "=0"));
                    ++runs;
                }
            double worst = 0;
            std::uint32_t worst_glyph = 0;
            for (std::uint32_t gid = 0; gid < with->glyph_names.size(); ++gid) {
                const Path a = glyph_outline_at(*with, gid, at);
                const Path b = glyph_outline_at(*without, gid, at);
                const double length = std::max(length_of(a), length_of(b));
                if (length == 0) continue;
                // On average, the outline lies no farther off than the drawing's tolerance, and
                // the filled areas differ by no more than that band.
                const double apart = differing_area(a, b) / length;
                EXPECT_LE(std::abs(filled_area(a) - filled_area(b)), length * k_drawing_tolerance) << with->glyph_names[gid];
                EXPECT_LE(apart, k_drawing_tolerance) << with->glyph_names[gid];
                if (apart > worst) worst = apart, worst_glyph = gid;
            }
            std::printf("[   INFO   ] %s: widest mean gap %.4f units (%s)\n", source.what, worst,
                        with->glyph_names[worst_glyph].c_str());
        }
        std::printf("[   INFO   ] %s: %zu runs shaped alike\n", source.what, runs);
    }
}
