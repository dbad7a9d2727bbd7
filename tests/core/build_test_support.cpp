/*
 * Helpers for the compile tests. They compile a font and list its axis tags, compare two fonts
 * table by table, build rectangle contours and a small two-master font, manage a temporary folder,
 * run Python scripts and find build folders this process left behind. The compile and Python
 * helpers first require their outside programs through the test file support.
 */
#include "build_test_support.h"

#include "test_files.h"

#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "cff/sfnt_reader.h"
#include "compile/compile.h"
#include "model/font.h"
#include "shaping/shaping_font.h"

namespace core::testing {

std::string compiled_axes(const Font& font) {
    // It waits for fontmake's font: only the oracle programs' tests may.
    testfiles::require_oracle_program("fontmake");
    Result<FontBytes> bytes = compile_font(font);
    // Failures come back as text after "erreur : ", so a test can compare one string whether or
    // not the compile worked.
    if (!bytes) return "erreur : " + bytes.error();
    Result<ShapingFont> compiled = load_shaping_font(*bytes);
    if (!compiled) return "erreur : " + compiled.error();
    std::string tags;
    for (const auto& axis : compiled->axes) tags += (tags.empty() ? "" : " ") + axis.tag;
    return tags;
}

namespace fs = std::filesystem;

std::string table_differences(const FontBytes& a, const FontBytes& b) {
    const Result<FontTables> ta = read_font_tables(a), tb = read_font_tables(b);
    if (!ta || !tb) return "unreadable";
    const auto data = [](const FontTables& t, const TableRecord& r) {
        std::string d(reinterpret_cast<const char*>(t.file.data()) + r.offset, r.length);
        // In head, bytes 8–11 (the checksum adjustment) and 20–35 (the dates) are cut out before
        // comparing. A head shorter than 36 bytes is compared whole.
        return tag_text(r.tag) == "head" && d.size() >= 36 ? d.substr(0, 8) + d.substr(12, 8) + d.substr(36) : d;
    };
    std::map<std::string, std::string> tables;
    // If font a holds one tag twice, the map keeps the last copy.
    for (const TableRecord& r : ta->records) tables[tag_text(r.tag)] = data(*ta, r);
    std::string out;
    for (const TableRecord& r : tb->records) {
        const std::string tag = tag_text(r.tag);
        const auto it = tables.find(tag);
        if (it == tables.end() || it->second != data(*tb, r)) out += tag + " ";
        // Matched tags are erased, so whatever remains afterwards is a table that only font a
        // holds.
        if (it != tables.end()) tables.erase(it);
    }
    for (const auto& [tag, d] : tables) out += tag + " ";
    return out.empty() ? "equal" : out;
}

Contour rectangle(double x0, double y0, double x1, double y1) {
    Contour c;
    c.closed = true;
    // The corners go (x0,y0), (x1,y0), (x1,y1), (x0,y1), which runs anticlockwise when x0 < x1 and
    // y0 < y1.
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) {
        Node n;
        n.x = x, n.y = y, n.kind = NodeKind::Line;
        c.nodes.push_back(n);
    }
    return c;
}

Font two_master_font() {
    Font f = default_font();
    f.info.family = "Essai Compil";
    f.axes = {Axis{"wght", "Weight", 400, 400, 700, {}}};
    // Bold starts as a copy of Regular, so every other master setting stays the same.
    Master bold = f.masters[0];
    bold.id = "m02", bold.name = "Bold", bold.location = {{"wght", 700}};
    f.masters[0].location = {{"wght", 400}};
    f.masters.push_back(bold);
    // Each glyph is one rectangle whose stem width doubles in Bold. The masters therefore share
    // their structure and can interpolate.
    auto glyph = [&](const char* name, std::optional<std::uint32_t> cp, double stem) {
        Glyph g = new_glyph(name, cp);
        for (const auto& [id, w] : {std::pair{std::string("m01"), stem}, {std::string("m02"), stem * 2}}) {
            Layer l;
            l.width = 600;
            l.contours = {rectangle(100, 0, 100 + w, 700)};
            g.layers[id] = l;
        }
        return g;
    };
    f.glyphs = {glyph("f", 'f', 80), glyph("i", 'i', 60), glyph("f_i", std::nullopt, 120)};
    Glyph space = new_glyph("space", ' ');
    space.layers["m01"].width = 250;
    space.layers["m02"].width = 300;
    f.glyphs.push_back(space);
    f.features = "feature liga {\n    sub f i by f_i;\n} liga;\n";
    // Runs after the glyph list has been replaced as a whole.
    rebuild_glyph_index(f);
    return f;
}

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vellumar-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside the string's own buffer. If it fails, path stays empty
    // and the destructor removes nothing.
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code form is used so that a failed removal does not throw from the destructor.
    if (!path.empty()) fs::remove_all(path, ec);
}

CompilerExit run_python(const std::string& script, const std::vector<std::string>& args) {
    testfiles::require_oracle_program("Python with fontTools");
    // The script is passed with -c, and the extra arguments follow it in argv.
    std::vector<std::string> argv{"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    Result<CompilerExit> run = run_compiler_process(argv, fs::temp_directory_path());
    // A process that could not be run becomes an outcome that carries the error text, so callers
    // only handle one type.
    if (!run) return CompilerExit{true, 0, run.error()};
    return *run;
}

std::vector<fs::path> leftover_build_folders() {
    // The process id in the prefix keeps folders made by other processes out of the search.
    const std::string prefix = "vellumar-build-" + std::to_string(::getpid()) + "-";
    const auto left = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
            if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
        return found;
    };
    // A removal process of its own takes each folder once moved aside: it may still be at work.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<fs::path> found = left();
    // Polls every 10 ms and stops as soon as none is left or the 20 s have passed.
    while (!found.empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        found = left();
    }
    return found;
}

}  // namespace core::testing
