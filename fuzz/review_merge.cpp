// Two windows' reviews merged over the file's: base, mine and theirs cut at "%%" lines
// (a missing one is the first), each read as the review file is read. Merging a review
// with itself changes nothing, a window that changed nothing takes the file as it is,
// and whatever the merge gives still saves and reads back.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "record/review_file.h"
#include "record/review_merge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> members = fuzz::split_members(fuzz::as_text(data, size));
    std::vector<control::Review> reviews;
    for (std::size_t i = 0; i < 3; ++i) {
        core::Result<control::Review> review = control::parse_review(members[i < members.size() ? i : 0]);
        if (!review) return 0;
        reviews.push_back(std::move(*review));
    }
    const control::Review& base = reviews[0];
    const control::Review& mine = reviews[1];
    const control::Review& theirs = reviews[2];

    for (const control::Review* review : {&base, &theirs}) {
        fuzz::check(control::merge_review(*review, *review, *review) == *review,
                    "a review merged with itself changed", control::review_json(*review));
    }
    // The window stays on its own pass, which the file holds too: only that may differ.
    control::Review unchanged = control::merge_review(base, base, theirs);
    unchanged.current = theirs.current;
    fuzz::check(unchanged == theirs, "a window that changed nothing changed the file's review",
                control::review_json(base) + "\n" + control::review_json(theirs));

    const control::Review merged = control::merge_review(base, mine, theirs);
    fuzz::check(merged.current < merged.passes.size(), "a merged review's current pass is past its passes");
    fuzz::check_saves_and_reads_back(merged, "a merged review");
    return 0;
}
