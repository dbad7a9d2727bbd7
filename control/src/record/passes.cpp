/*
 * Changes the list of passes in a Review and builds the messages shown around passes.
 * leave_current_pass stores the item shown before current moves. The other changes keep
 * review.current below passes.size(). Each text is taken from tr in a French and an English form.
 */
#include "record/passes.h"

#include <algorithm>

#include "base/path_names.h"
#include "source/load_font.h"

namespace control {

void append_pass(Review& review, std::vector<std::string> list, std::vector<std::string> before,
                 std::string created) {
    Pass pass;
    pass.list = std::move(list);
    pass.before = std::move(before);
    pass.created = std::move(created);
    review.passes.push_back(std::move(pass));
    // The new pass is always the last one, so current becomes size minus one: with 2 passes before
    // the append, it becomes 2.
    review.current = review.passes.size() - 1;
}

void leave_current_pass(Review& review, std::optional<std::string_view> current_item) {
    // An out-of-range current records nothing, and neither does a missing item, so pos keeps its
    // earlier value.
    if (current_item && review.current < review.passes.size())
        review.passes[review.current].pos = std::string(*current_item);
}

bool select_pass(Review& review, std::size_t index) {
    if (index >= review.passes.size() || index == review.current) return false;
    review.current = index;
    return true;
}

void clear_current_pass(Review& review) {
    if (review.current < review.passes.size()) review.passes[review.current].st.clear();
}

bool delete_current_pass(Review& review) {
    // Index 0 is refused, so the first pass is never deleted and the decrement below never wraps
    // below zero.
    if (review.current == 0 || review.current >= review.passes.size()) return false;
    review.passes.erase(review.passes.begin() + static_cast<std::ptrdiff_t>(review.current));
    // The pass before the deleted one becomes current: deleting index 2 of 3 passes leaves index 1
    // current.
    --review.current;
    return true;
}

bool previous_needs_compile(std::span<const std::string> paths, ReviewMode mode) {
    // A glyph review never compiles its previous version, whatever its files.
    if (mode != ReviewMode::Joins) return false;
    // One path with a source extension among the files is enough.
    return std::any_of(paths.begin(), paths.end(),
                       [](const std::string& path) { return is_source_extension(file_extension(path)); });
}

std::string no_fix_to_review_text(Lang lang) {
    return std::string(tr(lang, "Aucun glyphe à corriger dans cette passe : rien à revoir.",
                          "No glyph to fix in this pass: nothing to review again."));
}

std::string new_pass_text(Lang lang, std::uint64_t pass_number, std::size_t count, ReviewMode mode) {
    std::string text(tr(lang, "Passe ", "Pass "));
    text += std::to_string(pass_number);
    text += tr(lang, " : ", ": ");
    text += std::to_string(count);
    text += ' ';
    // Only the mode changes the noun: pass 2 with 40 items in joins mode gives "Pass 2: 40 pairs
    // to review".
    text += mode == ReviewMode::Joins ? tr(lang, "paires à revoir", "pairs to review")
                                      : tr(lang, "glyphes à revoir", "glyphs to review");
    return text;
}

std::string previous_not_kept_text(Lang lang, std::string_view why) {
    std::string text(tr(lang, ". Version précédente non gardée", ". Previous version not kept"));
    text += tr(lang, " : ", ": ");
    text += why;
    return text;
}

std::string pass_under_way_text(Lang lang, std::uint64_t pass_number, bool reading) {
    std::string text(tr(lang, "passe ", "pass "));
    text += std::to_string(pass_number);
    text += tr(lang, " : ", ": ");
    text += reading ? tr(lang, "lecture de la version précédente…", "reading the previous version…")
                    : tr(lang, "copie de la fonte…", "copying the font…");
    return text;
}

std::string clear_pass_question(Lang lang) {
    return std::string(tr(lang, "Effacer tous les statuts et notes de cette passe ?",
                          "Clear every status and note of this pass?"));
}

std::string delete_pass_question(Lang lang, std::uint64_t pass_number) {
    std::string text(tr(lang, "Supprimer la passe ", "Delete pass "));
    text += std::to_string(pass_number);
    // Both languages keep the space before the question mark.
    text += " ?";
    return text;
}

}  // namespace control
