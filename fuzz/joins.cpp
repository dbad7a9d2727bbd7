// The links report's measure of every join, on a small connecting variable font (ten of
// Reem Kufi's letters, as few as make an Arabic font: beh, seen, kaf and lam join, alef,
// dal, thal, reh, zain and waw do not) with one table taken from the input: its first four
// bytes are the tag, the rest the table, which replaces the font's own of that tag or joins
// the others. The pairs are measured in every style as the report measures them, with the
// groups that mostly touch, and the report has a line of eleven cells per measure. The
// font as it is must measure joins: one that reached no join would fuzz nothing of it.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "links/joins_switch.h"
#include "main/links_report.h"
#include "source/compiled_fonts.h"

namespace {

constexpr std::size_t k_table_record = 16;
constexpr std::size_t k_sfnt_header = 12;

std::uint32_t be32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>((v >> 8) & 0xff);
    out += static_cast<char>(v & 0xff);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xffff);
}

struct Table {
    std::string tag;
    std::string bytes;
};

/// The fixture's tables, in directory order.
const std::vector<Table>& font_tables() {
    static const std::vector<Table> tables = [] {
        std::ifstream in(fuzz::fixtures_folder() / "fonts/ReemKufi-VF.joins.subset.ttf", std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fuzz::check(file.size() > k_sfnt_header, "the connecting font fixture cannot be read");
        const std::size_t count = (static_cast<std::uint8_t>(file[4]) << 8) | static_cast<std::uint8_t>(file[5]);
        std::vector<Table> out;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t record = k_sfnt_header + i * k_table_record;
            fuzz::check(record + k_table_record <= file.size(), "the connecting font fixture is cut short");
            const std::uint32_t offset = be32(file, record + 8);
            const std::uint32_t length = be32(file, record + 12);
            fuzz::check(std::size_t{offset} + length <= file.size(), "a table of the fixture is cut short");
            out.push_back({file.substr(record, 4), file.substr(offset, length)});
        }
        return out;
    }();
    return tables;
}

std::uint32_t checksum(std::string_view bytes) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i)
            word = (word << 8) | (at + i < bytes.size() ? static_cast<std::uint8_t>(bytes[at + i]) : 0u);
        sum += word;
    }
    return sum;
}

/// A TrueType file of the tables, sorted by tag, each at a four-byte boundary.
std::string sfnt_of(std::vector<Table> tables) {
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
    std::string out;
    put32(out, 0x00010000);
    const auto count = static_cast<std::uint32_t>(tables.size());
    std::uint32_t power = 1;
    std::uint32_t log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    put16(out, count);
    put16(out, power * 16);
    put16(out, log);
    put16(out, count * 16 - power * 16);
    std::size_t offset = k_sfnt_header + tables.size() * k_table_record;
    for (const Table& table : tables) {
        out += table.tag;
        put32(out, checksum(table.bytes));
        put32(out, static_cast<std::uint32_t>(offset));
        put32(out, static_cast<std::uint32_t>(table.bytes.size()));
        offset += (table.bytes.size() + 3) & ~std::size_t{3};
    }
    for (const Table& table : tables) {
        out += table.bytes;
        out.append((4 - table.bytes.size() % 4) % 4, '\0');
    }
    return out;
}

/// The font made of these tables, switched to joins; none when it cannot be opened.
std::optional<control::LoadedFont> joins_font(std::vector<Table> tables) {
    const std::filesystem::path file = fuzz::scratch_folder("joins") / "Fuzz.ttf";
    fuzz::write_member(file, sfnt_of(std::move(tables)));
    core::Result<control::LoadedFont> font = control::load_compiled_fonts({file});
    if (!font) return std::nullopt;
    control::set_joins_mode(*font, control::ReviewMode::Joins);
    return std::move(*font);
}

/// Checks once that the fixture itself has its joins measured.
void check_the_fixture_measures() {
    static const bool checked = [] {
        const std::optional<control::LoadedFont> font = joins_font(font_tables());
        fuzz::check(font.has_value(), "the connecting font fixture does not open");
        const std::vector<control::MeasuredJoin> measures = control::measure_every_join(*font);
        fuzz::check(std::any_of(measures.begin(), measures.end(), [](const auto& j) { return !j.measure.skip; }),
                    "the connecting font fixture has no join measured", std::to_string(measures.size()) + " measures");
        return true;
    }();
    (void)checked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_the_fixture_measures();
    const std::string_view input = fuzz::as_text(data, size);
    if (input.size() < 4) return 0;
    std::vector<Table> tables = font_tables();
    const Table fuzzed{std::string(input.substr(0, 4)), std::string(input.substr(4))};
    const auto own = std::find_if(tables.begin(), tables.end(), [&](const Table& t) { return t.tag == fuzzed.tag; });
    if (own != tables.end()) *own = fuzzed;
    else tables.push_back(fuzzed);

    const std::optional<control::LoadedFont> font = joins_font(std::move(tables));
    if (!font) return 0;
    const std::vector<control::MeasuredJoin> measures = control::measure_every_join(*font);
    for (const control::MeasuredJoin& j : measures)
        fuzz::check(j.pair < font->items.size() && j.style < font->styles.size(), "a measure is of no pair or style");
    const std::set<std::uint64_t> touching = control::mostly_touching_groups(measures, font->items);
    const std::vector<std::string> rows = control::links_report_rows(*font, measures, touching);
    fuzz::check(rows.size() == measures.size() + 1, "the report has not one line per measure");
    for (const std::string& row : rows)
        fuzz::check(std::count(row.begin(), row.end(), '\t') == 10, "a report line has not eleven cells", row);
    return 0;
}
