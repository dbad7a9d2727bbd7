// Damaged fonts, made by mutating good ones at random (fixed seed): every reader
// must answer with a value or an error text, never a crash. Meant for the
// sanitizer build, where a stray read fails the run.
#include <gtest/gtest.h>

#include <random>

#include "cff/sfnt_reader.h"
#include "core/font_test_support.h"
#include "shaping/glyph_outline.h"
#include "shaping/shape_text.h"
#include "woff/woff.h"

namespace font_mutation_test {

using namespace core;
using namespace testing_fonts;

namespace {

enum class Kind { Sfnt, Woff, Woff2 };

std::vector<std::uint8_t> mutated(std::vector<std::uint8_t> bytes, std::mt19937& rng) {
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const std::uint32_t words[] = {0, 1, 0x7FFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF, static_cast<std::uint32_t>(rng())};
    switch (pick(4)) {
        case 0:  // a few bytes anywhere
            for (std::size_t i = 0, n = 1 + pick(8); i < n; ++i) bytes[pick(bytes.size())] = static_cast<std::uint8_t>(rng());
            break;
        case 1:  // cut short
            bytes.resize(pick(bytes.size()));
            break;
        case 2:  // a hostile number in the headers and directories
            if (bytes.size() >= 4) put32(&bytes[pick(std::min<std::size_t>(bytes.size() - 3, 400))], words[pick(8)]);
            break;
        default: {  // a hostile number inside one table
            auto tables = read_font_tables(bytes);
            if (!tables || tables->records.empty()) break;
            const TableRecord& r = tables->records[pick(tables->records.size())];
            if (auto data = tables->find(r.tag); data && data->size() >= 4) {
                const std::size_t at = static_cast<std::size_t>(data->data() - bytes.data()) + pick(std::min<std::size_t>(data->size() - 3, 200));
                if (pick(2)) put32(&bytes[at], words[pick(8)]);
                else put16(&bytes[at], static_cast<std::uint16_t>(words[pick(8)]));
            }
        }
    }
    return bytes;
}

/// Everything a loaded font is used for.
void exercise(const ShapingFont& font) {
    const std::vector<AxisSetting> location = {{"wght", 700}, {"wdth", 80}, {"opsz", 30}};
    for (std::uint32_t gid = 0; gid < font.glyph_names.size() && gid < 64; ++gid) {
        glyph_outline_at(font, gid, {});
        glyph_outline_at(font, gid, location);
    }
    shape_text_no_language(font, "AVATAR office fi", {{"liga", false}}, location);
    shape_text(font, "\xD8\xA8\xD8\xB3\xD9\x85 i", {}, {}, "tr");
}

}  // namespace

TEST(FontMutation, DamagedFontsGiveValuesOrErrorTexts) {
    struct Source {
        std::string path;
        Kind kind;
    };
    const Source sources[] = {
        {fixture("fonts/TestTTF.ttf"), Kind::Sfnt},
        {fixture("fonts/TestOTF.otf"), Kind::Sfnt},
        {fixture("fonts/NotoSans-VF-cubic.subset.ttf"), Kind::Sfnt},
        {fixture("fonts/Amstelvar-avar2.subset.ttf"), Kind::Sfnt},
        {fixture("fonts/MutatorSans-VF.ttf"), Kind::Sfnt},
        {fixture("fonts/TestWOFF.woff"), Kind::Woff},
        {fixture("sfnt/MutatorSans-VF.woff"), Kind::Woff},
        {fixture("sfnt/MutatorSans-VF.untransformed.woff2"), Kind::Woff2},
    };
    std::mt19937 rng(20241215);
    int loaded = 0, refused = 0;
    for (const Source& source : sources) {
        const auto original = read_bytes(source.path);
        for (int round = 0; round < 250; ++round) {
            const auto bytes = mutated(original, rng);
            Result<std::vector<std::uint8_t>> sfnt = bytes;
            if (source.kind == Kind::Woff) sfnt = woff_to_sfnt(bytes);
            if (source.kind == Kind::Woff2) sfnt = woff2_to_sfnt(bytes);
            if (!sfnt) {
                EXPECT_FALSE(sfnt.error().empty());
                ++refused;
                continue;
            }
            auto font = load_shaping_font(std::move(sfnt).value());
            if (!font) {
                EXPECT_FALSE(font.error().empty());
                ++refused;
                continue;
            }
            ++loaded;
            exercise(*font);
        }
    }
    // Both paths must have been taken for the run to mean anything.
    EXPECT_GT(loaded, 500);
    EXPECT_GT(refused, 200);
}

}  // namespace font_mutation_test
