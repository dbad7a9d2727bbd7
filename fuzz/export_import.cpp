// The import of an exported review (or of a rescue copy) into a pass, as the program
// imports a file the designer picks; the pass it fills must still save and read back.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "record/review_export.h"
#include "record/review_file.h"
#include "record/review_merge.h"

namespace {

// The only names keep_listed_entries may keep; any imported entry under another name must be
// dropped, as the loop below checks.
const std::vector<std::string_view> k_item_names = {"a", "b", "c", "A", "B", "f_i", "a.alt", ".notdef"};

// A pass that already holds entries, so a merged rescue copy meets existing state rather than an
// empty pass.
control::Review window_review() {
    control::Review review = control::new_review("Fuzz", {"Fuzz.ufo"});
    review.passes.front().created = "2024-06-11 10:00";
    review.passes.front().st["a"] = {"fix", "trop gras", {{10, 20, "Regular", "ici"}}};
    review.passes.front().st["b"] = {"ok", "", {}};
    return review;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    control::Review review = window_review();
    // Text that reads as a review file is taken as a rescue copy and merged instead of imported; a
    // copy that does not parse ends the run without a check.
    if (control::is_review_file_text(text)) {
        const core::Result<control::RescuedReview> copy = control::parse_rescue_copy(text);
        if (!copy) return 0;
        fuzz::check_saves_and_reads_back(control::merge_rescue_copy(review, copy->review, copy->base), "an imported review");
        return 0;
    }
    // The refusal text is built for both modes only to exercise it; its result is not checked.
    for (const control::ReviewMode mode : {control::ReviewMode::Glyphs, control::ReviewMode::Joins})
        control::import_mode_refusal(control::review_export_mode(text), mode, control::Lang::En);
    core::Result<control::ImportedEntries> imported = control::read_review_export(text);
    if (!imported) {
        fuzz::check(!imported.error().empty(), "an import refused says nothing");
        return 0;
    }
    control::keep_listed_entries(*imported, k_item_names);
    for (const auto& [name, entry] : imported->entries) {
        fuzz::check(std::find(k_item_names.begin(), k_item_names.end(), name) != k_item_names.end(),
                    "an entry of an item not listed was kept", name);
    }
    control::import_done_text(imported->entries.size(), 1, imported->skipped_mark_count(), control::Lang::Fr);
    // The imported entries replace the pass's entries wholesale before the whole review must
    // round-trip.
    review.passes.front().st = std::move(imported->entries);
    fuzz::check_saves_and_reads_back(review, "an imported review");
    return 0;
}
