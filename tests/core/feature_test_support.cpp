/*
 * Builds fonts for the feature-generation tests from a compact list of glyph names, and has
 * fontTools' feaLib judge generated feature code by running a Python oracle over all checks at
 * once, then turning its output into one verdict per check.
 */
#include "feature_test_support.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "build_test_support.h"
#include "json/writer.h"
#include "test_files.h"

namespace core::testing {

Font glyph_font(std::string_view spec) {
    Font font = default_font();
    std::istringstream in{std::string(spec)};
    for (std::string token; in >> token;) {
        // A leading '-' marks a glyph as not exported and is stripped before the name is read.
        const bool exported = token[0] != '-';
        if (!exported) token.erase(0, 1);
        std::vector<std::uint32_t> codepoints;
        std::size_t slash = token.find('/');
        const std::string name = token.substr(0, slash);
        // Every '/' starts a hexadecimal code point, so "a/61/e000" gives glyph a with 0x61 and
        // 0xE000; text that does not parse leaves that code point at 0, since from_chars does not
        // write on failure.
        while (slash != std::string::npos) {
            const std::size_t next = token.find('/', slash + 1);
            const std::string hex = token.substr(slash + 1, next - slash - 1);
            std::uint32_t cp = 0;
            std::from_chars(hex.data(), hex.data() + hex.size(), cp, 16);
            codepoints.push_back(cp);
            slash = next;
        }
        Glyph glyph = new_glyph(name, std::nullopt);
        glyph.unicodes = codepoints;
        glyph.exported = exported;
        // Each glyph gets only an m01 layer, 500 units wide.
        glyph.layers["m01"].width = 500;
        font.glyphs.push_back(std::move(glyph));
    }
    // The name index is rebuilt once all glyphs are in.
    rebuild_glyph_index(font);
    return font;
}

Font case_font(const FeatureCase& c) {
    Font font = glyph_font(c.glyphs);
    if (c.setup) c.setup(font);
    font.features = c.user;
    font.auto_features = true;
    // Rebuilt again because setup can change the glyph list.
    rebuild_glyph_index(font);
    return font;
}

std::vector<std::string> fealib_verdicts(const std::vector<FeaCheck>& checks) {
    json::Value cases = json::Value::array();
    for (const FeaCheck& check : checks) {
        json::Value glyphs = json::Value::array();
        for (const Glyph& g : check.font.glyphs)
            if (g.exported) glyphs.push(g.name);
        json::Value one = json::Value::object();
        one.set("glyphs", std::move(glyphs));
        one.set("fea", check.fea);
        cases.push(std::move(one));
    }
    TempFolder folder;
    const std::string path = (folder.path / "cases.json").string();
    std::ofstream(path) << json::to_pretty_string(cases);

    testfiles::require_oracle_program("the oracle fea_compile.py");
    const std::string command = "/usr/bin/python3 '" + testfiles::fixtures_root() + "/../oracles/fea_compile.py' '" + path + "'";
    // popen runs the command through the shell; its stdout is read whole into `out`.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 65536> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
    // release() keeps the unique_ptr from calling pclose a second time; this call's result is the
    // oracle's exit status.
    const int status = pclose(pipe.release());

    std::vector<std::string> verdicts;
    std::istringstream lines(out);
    // "ok" starts an empty verdict and "error …" starts one holding that line; any other line is
    // appended to the latest verdict, so warnings after "ok" make that verdict non-empty.
    for (std::string line; std::getline(lines, line);) {
        if (line == "ok") {
            verdicts.emplace_back();
        } else if (line.starts_with("error ")) {
            verdicts.push_back(line);
        } else if (!verdicts.empty()) {
            verdicts.back() += (verdicts.back().empty() ? "" : "\n") + line;
        }
    }
    // If the oracle failed or gave a different number of verdicts, every check gets the same
    // failure text with the raw output, so no verdict is paired with the wrong check.
    if (status != 0 || verdicts.size() != checks.size())
        return std::vector<std::string>(checks.size(), "the feaLib oracle did not run: " + out);
    for (std::size_t i = 0; i < checks.size(); ++i)
        if (!verdicts[i].empty()) verdicts[i] = checks[i].title + ": " + verdicts[i];
    return verdicts;
}

}  // namespace core::testing
