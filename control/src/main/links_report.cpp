/*
 * Builds the headless links report: every pair of a loaded font is measured in every style, each
 * measure becomes one tab-separated line under a French header, and the lines are written as one
 * file. run_links_report runs the steps in order: load with compilation, switch to joins review,
 * poll until the compilation is no longer pending, measure, claim the run's outcome, then print
 * and write. Every failure goes through one lambda that claims the outcome before printing. The
 * exit status passes through end_run, so a stop signal taken meanwhile ends the process by that
 * signal instead.
 */
#include "main/links_report.h"

#include <thread>

#include "base/data_dir.h"
#include "base/file_io.h"
#include "links/join_label.h"
#include "links/join_verdict.h"
#include "links/join_walk.h"
#include "links/joins_switch.h"
#include "main/stop_signals.h"
#include "source/background_compile.h"
#include "source/char_groups.h"
#include "source/item_queries.h"
#include "source/load_font.h"

namespace control {

namespace {

// The bound and poll interval that run_links_report hands to wait_for_compilation.
constexpr std::chrono::seconds k_compile_limit{300};
constexpr std::chrono::milliseconds k_compile_poll{100};

// The shaped pair's glyph names joined by single spaces; empty when shaped_pair gives nothing.
std::string glyph_names_of(const LoadedFont& font, std::size_t pair, std::size_t style) {
    std::string names;
    if (const auto shaped = shaped_pair(font, pair, style)) {
        for (const PairGlyph& g : shaped->glyphs) {
            if (!names.empty()) names += ' ';
            names += g.name;
        }
    }
    return names;
}

std::string row_of(const LoadedFont& font, const MeasuredJoin& j, bool touching_group) {
    const JoinMeasure& m = j.measure;
    // A pair or style index beyond the font's lists gives empty cells rather than a read out of
    // range.
    const ReviewItem* item = j.pair < font.items.size() ? &font.items[j.pair] : nullptr;
    std::string row;
    bool first_cell = true;
    // A font's glyph and style names may hold any character: one that would end a cell or
    // a line becomes a space, so that every line keeps its eleven cells.
    auto cell = [&](std::string_view text) {
        if (!first_cell) row += '\t';
        first_cell = false;
        for (const char c : text) row += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    };
    cell(item ? item->name : std::string());
    cell(item ? char_group_label(item->group, false).value_or("") : "");
    cell(j.style < font.styles.size() ? font.styles[j.style].name : std::string());
    cell(glyph_names_of(font, j.pair, j.style));
    // A skip wins over a gap: a skipped measure reads "ligature" even when it carries a gap;
    // otherwise a gap means "non".
    cell(m.skip ? "ligature" : m.gap ? "non" : "oui");
    cell(m.gap ? fixed_text(m.gap->distance, 1) : "");
    cell(fixed_text(m.corner_angle, 1));
    // Knot size with one decimal, "@", then its position as x;y in fixed_text's default precision;
    // no knot leaves the cell empty.
    cell(m.knot ? fixed_text(m.knot->size, 1) + "@" + fixed_text(m.knot->at.x) + ";" + fixed_text(m.knot->at.y) : "");
    cell(std::to_string(m.crossings.size()));
    cell(join_is_suspicious(m, touching_group, font.upm) ? "oui" : "");
    const JoinCrossing* sharpest = nullptr;
    for (const JoinCrossing& c : m.crossings)
        if (!sharpest || c.angle >= sharpest->angle) sharpest = &c;  // the last of equals
    cell(sharpest ? fixed_text(sharpest->x) + ";" + fixed_text(sharpest->y) : "");
    return row;
}

}  // namespace

// Pair-major order: every style of pair 0, then of pair 1, and so on. Pairs that measure_pair
// rejects are left out, so there can be fewer measures than items × styles.
std::vector<MeasuredJoin> measure_every_join(const LoadedFont& font) {
    std::vector<MeasuredJoin> out;
    for (std::size_t pair = 0; pair < font.items.size(); ++pair)
        for (std::size_t style = 0; style < font.styles.size(); ++style)
            if (auto m = measure_pair(font, pair, style)) out.push_back({pair, style, std::move(*m)});
    return out;
}

std::vector<std::string> links_report_rows(const LoadedFont& font, std::span<const MeasuredJoin> measures,
                                           const std::set<std::uint64_t>& touching_groups) {
    std::vector<std::string> rows;
    // One slot more than the measures, for the header.
    rows.reserve(measures.size() + 1);
    rows.emplace_back("paire\tgroupe\tstyle\tglyphes\ttouche\tecart\tangle\tnoeud\tcroisements\tsuspecte\tou");
    for (const MeasuredJoin& j : measures) {
        // A pair index out of range counts as not touching.
        const bool touching = j.pair < font.items.size() && touching_groups.count(font.items[j.pair].group) != 0;
        rows.push_back(row_of(font, j, touching));
    }
    return rows;
}

core::Result<std::string> wait_for_compilation(const LoadedFont& font, std::chrono::seconds limit,
                                               std::chrono::milliseconds poll) {
    // steady_clock, so a change of the wall clock neither shortens nor lengthens the wait.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const CompileStatus status = poll_compile_status(font);
        // Any state but Pending returns the message, failure included: a failed compilation is not
        // an error here.
        if (status.state != CompileState::Pending) return status.message;
        // The elapsed time is cut to whole seconds before `>`: with a limit of 300, 300.9 s reads
        // 300 and waits on, and the failure comes at the first poll from 301 s.
        if (std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start) > limit)
            return core::fail("la fonte n'a pas pu être compilée à temps");
        std::this_thread::sleep_for(poll);
    }
}

int run_links_report(const std::vector<std::filesystem::path>& fonts, const std::filesystem::path& report,
                     std::FILE* out, std::FILE* err) {
    // Nothing is said before the outcome is claimed: a stop signal taken first ends the
    // run by that signal, whatever the stopped compilation then gave.
    auto fail = [err](const std::string& text) {
        claim_run_outcome();
        std::fprintf(err, "%s\n", text.c_str());
        return end_run(1);
    };
    core::Result<LoadedFont> loaded = load_font(fonts, true);
    if (!loaded) return fail(loaded.error());
    LoadedFont& font = *loaded;
    set_joins_mode(font, ReviewMode::Joins);

    const core::Result<std::string> compiled = wait_for_compilation(font, k_compile_limit, k_compile_poll);
    if (!compiled) return fail(compiled.error());
    const std::vector<MeasuredJoin> measures = measure_every_join(font);
    // Claimed after measuring and before anything is printed, so a stop signal taken during the
    // wait or the measures ends the process here rather than let the run report.
    claim_run_outcome();
    // A failed compilation does not end the report, but the pairs it leaves unshaped
    // would vanish from it without a word.
    if (!compiled->empty()) std::fprintf(err, "%s\n", compiled->c_str());

    // An empty report would read as a font without joins: say that none could be measured.
    if (measures.empty() && !font.items.empty()) return fail("aucune paire n'a pu être mesurée");
    // The touching groups are derived from the measures themselves before the rows are built.
    const std::vector<std::string> rows = links_report_rows(font, measures, mostly_touching_groups(measures, font.items));
    std::string text;
    // Every row gets a line feed, the last one too, and the whole text is written in one call.
    for (const std::string& row : rows) (text += row) += '\n';
    if (auto written = write_user_file(report, text); !written) return fail(path_text(report) + " : " + written.error());
    // The count is of measures, so the header line is not included.
    std::fprintf(out, "%zu mesures écrites dans %s\n", measures.size(), report.string().c_str());
    return end_run(0);
}

}  // namespace control
