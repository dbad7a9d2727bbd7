// Passes, previous versions, export and import of reviews, and the export rescue: the review
// as a process. What is not built yet answers with a message and changes nothing.
#include "app/app.h"
#include "app/data_dir.h"
#include "app/review_helpers.h"
#include "source/load_font.h"

namespace control {

namespace {

std::string not_yet(Lang lang) {
    return std::string(tr(lang, "Pas encore disponible dans cette version.", "Not available in this version yet."));
}

}  // namespace

void App::select_pass(std::size_t index) {
    if (index >= review.passes.size() || index == review.current) return;
    if (current_item()) pass()->pos = current_item_name();
    review.current = index;
    mark_dirty();
    group_filter.reset();
    filter = StatusFilter::All;
    rebuild_item_list();
    load_previous_version();
}

void App::confirm_clear_pass() {
    Pass* p = pass();
    if (!p) return;
    const std::vector<std::string> buttons = {std::string(tr(lang, "Oui", "Yes")), std::string(tr(lang, "Non", "No"))};
    const auto answer = ask(std::string(tr(lang, "Effacer tous les statuts et notes de cette passe ?",
                                           "Clear every status and note of this pass?")),
                            buttons);
    if (answer != 0) return;
    p->st.clear();
    mark_dirty();
    note_draft.clear();
    at_end = false;
}

void App::load_previous_version() {
    const Pass* p = pass();
    const std::vector<std::string> before = p ? p->before : std::vector<std::string>{};
    if (before == loaded_before && (before.empty() || previous)) return;
    loaded_before = before;
    previous.reset();
    changes.reset();
    previous_error.clear();
    show_old = false;
    ++cache_generation;
    invalidate_counts();
    if (before.empty()) return;
    bool compile = false;
    if (joins) {
        for (const std::string& path : before) compile = compile || is_source_extension(file_extension(path));
    }
    const std::vector<std::filesystem::path> paths(before.begin(), before.end());
    core::Result<LoadedFont> loaded = load_font(paths, compile);
    if (!loaded) {
        previous_error = loaded.error();
        return;
    }
    previous = std::make_unique<LoadedFont>(std::move(*loaded));
    put_in_mode(*previous);
    changes_pending = true;
    compute_changes();
}

void App::stop_comparing() {
    Pass* p = pass();
    if (!p) return;
    p->before.clear();
    mark_dirty();
    load_previous_version();
}

// The change set, new passes, deleting a pass, choosing a previous version, export, import and
// the rescue are the next pieces of the review process.

void App::compute_changes() {}

void App::new_pass_from_fixes() {
    if (font) show_message(not_yet(lang));
}

void App::confirm_delete_pass() {
    if (font && review.current != 0) show_message(not_yet(lang));
}

void App::previous_version_dialog() { show_message(not_yet(lang)); }

void App::export_review() { show_message(not_yet(lang)); }

void App::export_review_to(const std::filesystem::path&) { show_message(not_yet(lang)); }

void App::import_review_dialog() {
    if (font) show_message(not_yet(lang));
}

void App::import_review_json(const std::filesystem::path&) { show_message(not_yet(lang)); }

void App::copy_fix_list(FrameContext&) { show_message(not_yet(lang)); }

void App::scan_for_rescue() {}

void App::run_rescue_dialog(const std::filesystem::path&) {}

}  // namespace control
