// The review file and its rescue copy: what reads is written, and what is written reads
// back the same.
#include <string>

#include "fuzz_support.h"
#include "record/review_file.h"

namespace {

// Parses, writes and parses again: the reread must equal the first review, and writing it must
// give the same text, so one round of writing reaches a text that writing no longer changes.
void review_reads_back(std::string_view text) {
    const core::Result<control::Review> review = control::parse_review(text);
    if (!review) return;
    const std::string written = control::review_json(*review);
    const core::Result<control::Review> again = control::parse_review(written);
    fuzz::check(again.ok(), "a written review does not read back", (again ? "" : again.error()) + "\n" + written);
    // fail does not return, so the dereference of again is reached only when it read back.
    fuzz::check(*again == *review, "a written review reads back changed", written);
    fuzz::check(control::review_json(*again) == written, "a review read back is written otherwise", written);
}

void rescue_copy_reads_back(std::string_view text) {
    const core::Result<control::RescuedReview> copy = control::parse_rescue_copy(text);
    if (!copy) return;
    // A copy without a base is written with its own review as base, so the read-back copy must
    // then hold a base equal to that review.
    const control::Review& base = copy->base ? *copy->base : copy->review;
    const std::string written = control::rescue_json(copy->review, base);
    const core::Result<control::RescuedReview> again = control::parse_rescue_copy(written);
    fuzz::check(again.ok(), "a written rescue copy does not read back", (again ? "" : again.error()) + "\n" + written);
    fuzz::check(again->review == copy->review && again->base && *again->base == base,
                "a written rescue copy reads back changed", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    // Both readers get the same bytes, and each returns early when its reader refuses them.
    review_reads_back(text);
    rescue_copy_reads_back(text);
    return 0;
}
