/*
 * Edits a review's list of passes and builds the texts shown for them. The current index keeps
 * pointing at a pass: appending selects the new one, deleting steps back by one, and pass 0 is
 * never deleted. It also decides from file extensions whether a previous version must be compiled.
 */
#include "app/passes.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace control {

// Keeps the names in the given order, dropping each whose status in this pass is not the fix
// status.
std::vector<std::string> fix_item_names(const Pass& pass, std::span<const std::string_view> item_names) {
    std::vector<std::string> names;
    for (const std::string_view name : item_names)
        if (item_status(pass, name) == k_status_fix) names.emplace_back(name);
    return names;
}

void append_pass(Review& review, std::vector<std::string> list, std::vector<std::string> before,
                 std::string created) {
    Pass pass;
    pass.list = std::move(list);
    pass.before = std::move(before);
    pass.created = std::move(created);
    review.passes.push_back(std::move(pass));
    review.current = review.passes.size() - 1;
}

// Records the item shown in the pass being left, so that returning to it resumes there; nothing is
// recorded without an item or with a current index out of range.
void leave_current_pass(Review& review, std::optional<std::string_view> current_item) {
    if (current_item && review.current < review.passes.size())
        review.passes[review.current].pos = std::string(*current_item);
}

bool select_pass(Review& review, std::size_t index) {
    // Choosing the current pass again reports false, as does an index past the end.
    if (index >= review.passes.size() || index == review.current) return false;
    review.current = index;
    return true;
}

void clear_current_pass(Review& review) {
    if (review.current < review.passes.size()) review.passes[review.current].st.clear();
}

bool delete_current_pass(Review& review) {
    // Index 0 is refused, so the decrement below cannot wrap; deleting index 2 of three makes
    // index 1 current.
    if (review.current == 0 || review.current >= review.passes.size()) return false;
    review.passes.erase(review.passes.begin() + static_cast<std::ptrdiff_t>(review.current));
    --review.current;
    return true;
}

bool previous_needs_compile(std::span<const std::string> paths, bool joins) {
    if (!joins) return false;
    static constexpr std::array<std::string_view, 6> k_sources = {"ufo",      "glyphs",    "glyphspackage",
                                                                 "designspace", "vellumar", "quillvane"};
    return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
        // Only the last suffix is taken, dot included, so "Regular.UFO" gives ".UFO", which
        // becomes "ufo" once the dot is dropped and the text lowercased; a path with no suffix
        // gives empty text.
        std::string ext = std::filesystem::path(path).extension().string();
        if (ext.empty()) return false;
        ext.erase(0, 1);
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return std::find(k_sources.begin(), k_sources.end(), ext) != k_sources.end();
    });
}

std::string no_fix_to_review_text(Lang lang) {
    return std::string(tr(lang, "Aucun glyphe à corriger dans cette passe : rien à revoir.",
                          "No glyph to fix in this pass: nothing to review again."));
}

std::string new_pass_text(Lang lang, std::uint64_t pass_number, std::size_t count, bool joins) {
    std::string text(tr(lang, "Passe ", "Pass "));
    text += std::to_string(pass_number);
    text += tr(lang, " : ", ": ");
    text += std::to_string(count);
    text += ' ';
    text += joins ? tr(lang, "paires à revoir", "pairs to review") : tr(lang, "glyphes à revoir", "glyphs to review");
    return text;
}

std::string clear_pass_question(Lang lang) {
    return std::string(tr(lang, "Effacer tous les statuts et notes de cette passe ?",
                          "Clear every status and note of this pass?"));
}

std::string delete_pass_question(Lang lang, std::uint64_t pass_number) {
    std::string text(tr(lang, "Supprimer la passe ", "Delete pass "));
    text += std::to_string(pass_number);
    text += " ?";
    return text;
}

}  // namespace control
