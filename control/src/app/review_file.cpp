/*
 * Converts a Review to and from its JSON file. Reading goes through the Record specializations
 * below, which give the generic document reader the JSON key of each member. Writing builds the
 * Value tree by hand in pass_value and entry_value, leaving out empty notes, styles and mark
 * lists. load_review chains read_file and parse_review, and when either fails it renames the file
 * aside so that a later save cannot overwrite it. write_review_file and write_review_rescue both
 * write the text of review_json whole, the second into the first folder that accepts it.
 */
#include "app/review_file.h"

#include <cmath>
#include <system_error>

#include "app/clock_text.h"
#include "app/data_dir.h"
#include "app/file_io.h"
#include "app/text.h"
#include "json/record_reader.h"
#include "json/writer.h"

namespace core::json {

// Key map for a mark: x and y are declared required, while st and n, which entry_value writes only
// when non-empty, may be absent.
template <>
struct Record<control::Mark> {
    using M = control::Mark;
    static constexpr std::string_view name = "Mark";
    static constexpr auto fields =
        json::fields(required("x", &M::x), required("y", &M::y), field("st", &M::st), field("n", &M::n));
};

// Only the status "s" is required for an entry, since entry_value writes it every time; n and m
// are written only when non-empty.
template <>
struct Record<control::Entry> {
    using E = control::Entry;
    static constexpr std::string_view name = "Entry";
    static constexpr auto fields = json::fields(required("s", &E::s), field("n", &E::n), field("m", &E::m));
};

// Every pass key is optional to the reader, although pass_value writes all five, with null for a
// missing list or position.
template <>
struct Record<control::Pass> {
    using P = control::Pass;
    static constexpr std::string_view name = "Pass";
    static constexpr auto fields =
        json::fields(field("list", &P::list), field("st", &P::st), field("pos", &P::pos),
                     field("before", &P::before), field("created", &P::created));
};

template <>
struct Record<control::Review> {
    using R = control::Review;
    static constexpr std::string_view name = "Review";
    static constexpr auto fields =
        json::fields(field("family", &R::family), field("paths", &R::paths), field("passes", &R::passes),
                     field("current", &R::current), field("hidden", &R::hidden));
};

}  // namespace core::json

namespace control {

namespace fs = std::filesystem;
using core::json::Value;

namespace {

Value texts_value(const std::vector<std::string>& texts) {
    Value array = Value::array();
    for (const auto& t : texts) array.push(Value(t));
    return array;
}

Value entry_value(const Entry& entry) {
    Value v = Value::object();
    v.set("s", entry.s);
    if (!entry.n.empty()) v.set("n", entry.n);
    Value marks = Value::array();
    for (const Mark& mark : entry.m) {
        // A coordinate without a number form would be written null, which no reader
        // takes back: such a mark is left out rather than lose the whole file.
        if (!std::isfinite(mark.x) || !std::isfinite(mark.y)) continue;
        Value m = Value::object();
        m.set("x", mark.x);
        m.set("y", mark.y);
        if (!mark.st.empty()) m.set("st", mark.st);
        if (!mark.n.empty()) m.set("n", mark.n);
        marks.push(std::move(m));
    }
    // "m" is written only when at least one mark survived the finiteness check above, which
    // matches the reader's optional m.
    if (!marks.as_array()->empty()) v.set("m", std::move(marks));
    return v;
}

Value pass_value(const Pass& pass) {
    Value::Object st;  // the map's keys are unique and already in order
    st.reserve(pass.st.size());
    // The iteration order of the st map becomes the key order of the JSON object.
    for (const auto& [name, entry] : pass.st) st.emplace_back(name, entry_value(entry));
    Value v = Value::object();
    // A pass without a list or without a position has that key written as JSON null rather than
    // left out.
    v.set("list", pass.list ? texts_value(*pass.list) : Value());
    v.set("st", std::move(st));
    v.set("pos", pass.pos ? Value(*pass.pos) : Value());
    v.set("before", texts_value(pass.before));
    v.set("created", pass.created);
    return v;
}

/// The first free name of the form name.illisible-STAMP[-N] beside the file.
fs::path set_aside_path(const fs::path& file) {
    // For review.json and stamp S this tries review.json.illisible-S, then
    // review.json.illisible-S-2, -3 and so on, until a name is found that nothing occupies.
    fs::path base = file;
    base += ".illisible-";
    base += date_time_stamp(std::chrono::system_clock::now());
    fs::path candidate = base;
    std::error_code ec;
    // symlink_status makes a dangling link count as taken; a lookup error sets ec and makes the
    // name read as free.
    for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
        candidate = base;
        candidate += '-';
        candidate += std::to_string(n);
    }
    return candidate;
}

}  // namespace

// The input is checked for UTF-8 before the JSON reader runs. Any mark with a non-finite
// coordinate then rejects the whole review, because review_json could not write it back.
core::Result<Review> parse_review(std::string_view bytes) {
    if (!is_utf8(bytes)) return core::fail("stream did not contain valid UTF-8");
    auto read = core::json::read_document<Review>(bytes);
    if (!read) return read;
    Review& review = read.value();
    for (const Pass& pass : review.passes) {
        for (const auto& [name, entry] : pass.st) {
            for (const Mark& mark : entry.m) {
                if (!std::isfinite(mark.x) || !std::isfinite(mark.y))
                    return core::fail("coordonnée de repère non finie : " + name);
            }
        }
    }
    // After this step the passes are never empty, so size() - 1 on the next line cannot wrap; for
    // example, current 5 with 3 passes becomes 2.
    if (review.passes.empty()) review.passes.push_back(first_pass());
    if (review.current >= review.passes.size()) review.current = review.passes.size() - 1;
    return read;
}

// Keys are written in the same order as the Record key list, and the tree is turned into text by
// to_pretty_string.
std::string review_json(const Review& review) {
    Value passes = Value::array();
    for (const Pass& pass : review.passes) passes.push(pass_value(pass));
    Value root = Value::object();
    root.set("family", review.family);
    root.set("paths", texts_value(review.paths));
    root.set("passes", std::move(passes));
    root.set("current", review.current);
    root.set("hidden", texts_value(review.hidden));
    return core::json::to_pretty_string(root);
}

ReviewLoad load_review(const fs::path& path) {
    std::error_code ec;
    // A missing path, or one whose status cannot be read, gives an empty ReviewLoad: no review and
    // no unreadable report.
    if (!fs::exists(fs::symlink_status(path, ec))) return {};
    UnreadableReview unreadable{path, {}, {}, {}};
    if (auto bytes = read_file(path)) {
        auto review = parse_review(*bytes);
        if (review) return ReviewLoad{std::move(review).value(), std::nullopt};
        unreadable.reason = review.error();
    } else {
        unreadable.reason = bytes.error();
    }
    // The file is renamed only after a read or parse failure, because a successful parse has
    // already returned above.
    const fs::path aside = set_aside_path(path);
    fs::rename(path, aside, ec);
    // When the rename fails, moved_to stays empty and move_error holds the system text, which
    // unreadable_review_text then shows instead of a new name.
    if (ec) unreadable.move_error = ec.message();
    else unreadable.moved_to = aside;
    return ReviewLoad{std::nullopt, std::move(unreadable)};
}

// Shows file names only, never folders: the new name when the file was moved, else the original
// name with the reason the move failed. Both forms end with the read failure reason.
std::string unreadable_review_text(const UnreadableReview& u, Lang lang) {
    const bool fr = lang == Lang::Fr;
    std::string text;
    if (u.moved_to) {
        text = fr ? "Revue illisible, mise de côté sous « " : "Unreadable review set aside as \"";
        text += path_text(u.moved_to->filename());
        text += fr ? " »" : "\"";
    } else {
        text = fr ? "Revue illisible « " : "Unreadable review \"";
        text += path_text(u.file.filename());
        text += fr ? " », impossible de la mettre de côté (" : "\", could not set it aside (";
        text += u.move_error;
        text += ")";
    }
    text += fr ? " : " : ": ";
    text += u.reason;
    return text;
}

core::Result<void> write_review_file(const Review& review, const fs::path& path) {
    return write_file_whole(path, review_json(review));
}

core::Result<fs::path> write_review_rescue(const Review& review, const fs::path& review_path,
                                           const std::vector<fs::path>& folders) {
    // The JSON is built once and reused for every folder tried.
    const std::string json = review_json(review);
    const std::string name = "revue-non-enregistree-" + path_text(review_path.filename());
    // With an empty folder list, this initial failure is what is returned.
    core::Result<fs::path> last = core::fail("no folder to write into");
    for (const fs::path& folder : folders) {
        const fs::path file = unused_file_name(folder, name);
        if (auto written = write_file_whole(file, json); !written) {
            // Each failing folder replaces last, so the error returned is the one from the last
            // folder tried.
            last = written.failure();
            continue;
        }
        return file;
    }
    return last;
}

}  // namespace control
