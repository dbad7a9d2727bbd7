// Passes, previous versions, export and import of reviews, and the export rescue: the review
// as a process.
#include <unistd.h>

#include <set>

#include "app/app.h"
#include "app/app_internals.h"
#include "app/dialog_watch.h"
#include "app/exports.h"
#include "app/pass_snapshot.h"
#include "app/rescue.h"
#include "base/clock_text.h"
#include "base/data_dir.h"
#include "base/file_io.h"
#include "base/stale_temporaries.h"
#include "links/join_label.h"
#include "record/changes.h"
#include "record/passes.h"
#include "record/review_export.h"
#include "record/review_helpers.h"
#include "record/review_merge.h"
#include "record/snapshot.h"
#include "source/background_compile.h"
#include "source/char_groups.h"
#include "source/item_queries.h"
#include "source/load_font.h"

namespace control {

namespace {

std::vector<std::string_view> list_names(const App& app) {
    std::vector<std::string_view> names;
    if (!app.font) return names;
    names.reserve(app.nav.items.size());
    const std::vector<ReviewItem>& items = app.font->items;
    // An index past the font's items gives an empty name, so the list keeps one name per position
    // and `describe` can index it by position.
    for (const std::size_t item : app.nav.items) names.push_back(item < items.size() ? items[item].name : std::string_view());
    return names;
}

std::vector<std::string> yes_no(Lang lang) {
    // "Yes" is answer 0, and callers treat any other answer as a refusal.
    return {std::string(tr(lang, "Oui", "Yes")), std::string(tr(lang, "Non", "No"))};
}

/// The export of the current pass, dated `exported`.
ReviewExport current_export(App& app, std::string exported) {
    const std::vector<std::string_view> names = list_names(app);
    const std::optional<std::size_t> main_style = app.main_style_index();
    ExportSource source;
    source.family = app.review().family;
    if (app.font) source.font_paths = app.font->paths;
    source.pass = app.pass();
    source.pass_index = app.review().current;
    source.item_names = names;
    if (app.current_item()) source.position = app.nav.pos;
    source.mode = app.mode;
    source.exported = std::move(exported);
    // `describe` fills one fix entry per list position, by reference to the app, so it is only
    // valid while this call lasts.
    source.describe = [&](std::size_t k, FixItem& out) {
        const std::size_t index = app.nav.items[k];
        const ReviewItem& item = app.font->items[index];
        out.car = item_characters(item);
        out.code = item_codes(item);
        out.groupe = std::string(char_group_label(item.group, app.lang == Lang::En).value_or(""));
        // Glyphs and measurements are only added in joins mode with a main style.
        if (app.mode != ReviewMode::Joins || !main_style) return;
        // In the joins mode the item index is the pair index.
        if (const auto shaped = shaped_pair(*app.font, index, *main_style)) {
            for (const PairGlyph& g : shaped->glyphs) out.glyphes.push_back(g.name);
        }
        // The measurement is looked up by item and main style, and left out when that pair was not
        // measured yet.
        if (const auto it = app.join_walk.measurements.find({index, *main_style}); it != app.join_walk.measurements.end())
            out.mesure = join_label(it->second, app.lang == Lang::En);
    };
    return build_review_export(source);
}

}  // namespace

void App::show_notice(const Notice& notice) {
    switch (notice.kind) {
    // None shows nothing.
    case Notice::Kind::None: break;
    case Notice::Kind::Message: show_message(notice.text); break;
    case Notice::Kind::LongMessage: show_message_long(notice.text); break;
    case Notice::Kind::Error: show_error(notice.text); break;
    }
}

void App::select_pass(std::size_t index) {
    // An index out of range or the pass already current is ignored.
    if (index >= review().passes.size() || index == review().current) return;
    // Before the switch, the pass being left is given the current item's name.
    if (current_item()) leave_current_pass(m_keeper.review(), current_item_name());
    control::select_pass(m_keeper.review(), index);
    mark_dirty();
    show_everything();
    // The filters are cleared before the rebuild, so the new pass opens unfiltered, and then the
    // new pass's previous version is loaded.
    rebuild_item_list();
    load_previous_version();
}

void App::confirm_clear_pass() {
    if (!pass()) return;
    // Any answer other than Yes leaves the pass as it is.
    if (ask(clear_pass_question(lang), yes_no(lang)) != 0u) return;
    clear_current_pass(m_keeper.review());
    mark_dirty();
    edited.note_draft.clear();
    nav.at_end = false;
}

void App::load_previous_version() { load_previous_version(std::nullopt); }

void App::load_previous_version(std::optional<core::Result<std::unique_ptr<LoadedFont>>> read) {
    const Pass* p = pass();
    const std::vector<std::string> before = p ? p->before : std::vector<std::string>{};
    // Nothing is done when the list of files is unchanged and either empty or already loaded. A
    // list whose load failed is tried again.
    if (before == loaded_before && (before.empty() || previous)) return;
    loaded_before = before;
    // The old previous version is handed to the `reads` worker to be freed beside the frames.
    m_in->reads.let_go(std::move(previous));
    changes.reset();
    previous_error.clear();
    view.show_old = false;
    // The cache generation and counts move at once, since whatever was built against the old
    // version no longer holds.
    ++cache_generation;
    invalidate_counts();
    if (before.empty()) return;
    if (!read) {
        const std::vector<std::filesystem::path> paths(before.begin(), before.end());
        // Without a read given, the files are read here, on the calling thread.
        core::Result<LoadedFont> loaded = read_font(paths, previous_needs_compile(before, mode));
        // The result is wrapped into a pointer result, keeping the failure as it is.
        read = loaded ? core::Result<std::unique_ptr<LoadedFont>>(std::make_unique<LoadedFont>(std::move(*loaded)))
                      : core::Result<std::unique_ptr<LoadedFont>>(loaded.failure());
    } else if (*read && !m_first_frame_to_come) {
        // Read beside the frames with its compilation waiting, if it needs one.
        start_waiting_compile(***read);
    }
    if (!*read) {
        // The failure is kept for display, and `previous` stays empty.
        previous_error = read->error();
        return;
    }
    previous = std::move(**read);
    put_in_mode(*previous);
    // The changes are only marked pending here, and `compute_changes` decides when the walk can
    // start.
    changes_pending = true;
    compute_changes();
}

void App::stop_comparing() {
    Pass* p = pass();
    if (!p) return;
    // Emptying the pass's file list makes the reload below drop the previous version.
    p->before.clear();
    mark_dirty();
    load_previous_version();
}

void App::compute_changes() {
    if (changes_pending) {
        // Pairs are compared as shaped: both compilations have to be done.
        if (mode == ReviewMode::Joins &&
            ((font && compile_pending(*font)) || (previous && compile_pending(*previous))))
            return;
        changes_pending = false;
        if (font && previous) {
            changes.emplace();
            // The item list is copied, so that the walk's indices stay valid when the list is
            // rebuilt.
            m_in->change_items = nav.items;
            m_in->change_font_serial = m_in->font_serial;
            // The font's serial and the previous version's read number are kept. A font read again
            // may reuse an address, but not these numbers.
            m_in->change_previous_read = previous->read_number;
            m_in->change_walk.start(m_in->change_items.size());
            invalidate_counts();
        }
    }
    if (!m_in->change_walk.running()) return;
    // A walk whose font or previous version changed since it began is stopped and not resumed.
    if (!changes || !font || !previous || m_in->font_serial != m_in->change_font_serial ||
        previous->read_number != m_in->change_previous_read) {
        m_in->change_walk.stop();
        return;
    }
    bool found = false;
    m_in->change_walk.run(
        k_change_slice, [this] { return m_platform->monotonic_seconds(); },
        [&](std::size_t k) {
            const std::string_view name = font->items[m_in->change_items[k]].name;
            // `emplace` is written first so that it always runs, and `found` turns true only for
            // names not already listed.
            if (item_changed(*font, *previous, name)) found = changes->emplace(name).second || found;
        });
    if (found) invalidate_counts();
}

std::optional<PassUnderWay> App::pass_under_way() const {
    const PassSnapshotStage stage = m_in->pass_snapshot.stage();
    if (stage == PassSnapshotStage::None) return std::nullopt;
    // Any stage past copying counts as reading.
    return PassUnderWay{m_in->pass_snapshot.number(), stage != PassSnapshotStage::Copying};
}

void App::new_pass_from_fixes() {
    if (!font) return;
    // One snapshot at a time: while one runs, the user is told its number and stage.
    if (const std::optional<PassUnderWay> under_way = pass_under_way()) {
        show_message(pass_under_way_text(lang, under_way->number, under_way->reading));
        return;
    }
    std::vector<std::string> names = fix_item_names(std::span<const std::size_t>(nav.items),
                                                    std::span<const ReviewItem>(font->items), *pass());
    if (names.empty()) {
        show_message(no_fix_to_review_text(lang));
        return;
    }
    // The copies, their flush and their read take seconds for a large source, a minute on a busy
    // disk: they are made beside the frames, and the pass is shown once they are on the disk.
    PassSnapshotRequest request;
    request.files = font->paths;
    request.key = m_keeper.key();
    // The new pass's number is the count of passes plus one. For example, 3 passes make pass 4.
    request.number = review().passes.size() + 1;
    request.referenced.passes.resize(review().passes.size());
    // The request carries the file lists of every existing pass.
    for (std::size_t i = 0; i < review().passes.size(); ++i) request.referenced.passes[i].before = review().passes[i].before;
    request.names = std::move(names);
    request.mode = mode;
    request.compile = previous_needs_compile(path_texts(font->paths), mode);
    m_in->pass_snapshot.start(std::move(request));
    // With background snapshots, a later frame takes the outcome in `app_logic`. Otherwise it is
    // waited for and taken now.
    if (m_platform->background_snapshots()) return;
    m_in->pass_snapshot.wait();
    take_pass_snapshot();
}

void App::take_pass_snapshot() {
    std::optional<PassSnapshotOutcome> outcome = m_in->pass_snapshot.take();
    if (!outcome) return;
    // Asked in a review that is no longer open (the font closed or replaced, the mode switched):
    // its copies are left to the next snapshot of that number, which empties their folder.
    if (!font || m_keeper.key() != outcome->request.key) {
        // A previous version already read for the stale request goes to the `reads` worker to be
        // freed.
        if (outcome->previous && *outcome->previous) m_in->reads.let_go(std::move(**outcome->previous));
        return;
    }
    // No copy held one state of the font: a pass compared with it would show changes that were
    // never made, or hide some. The flags stay where they are, for the next try.
    if (outcome->source_kept_changing) {
        m_platform->error_line("nouvelle passe refusée : " + outcome->copies.error());
        show_message_long(source_kept_changing_text(lang, outcome->request.number));
        return;
    }
    add_snapshot_pass(std::move(*outcome));
}

void App::add_snapshot_pass(PassSnapshotOutcome outcome) {
    const core::Result<std::vector<std::string>>& snapshot = outcome.copies;
    // The number is taken before the pass is appended, so it names the new pass.
    const std::uint64_t number = review().passes.size() + 1;
    // Without its copies the pass starts all the same, with nothing to compare against.
    std::vector<std::string> before = snapshot ? *snapshot : std::vector<std::string>{};
    // The pass being left is given the current item's name before the new one is appended.
    if (current_item()) leave_current_pass(m_keeper.review(), current_item_name());
    append_pass(m_keeper.review(), std::move(outcome.request.names), std::move(before), now_string());
    mark_dirty();
    show_everything();
    rebuild_item_list();
    // The position is forced to 0 after the rebuild, overriding any position the rebuild picked.
    nav.pos = 0;
    // The previous version read with the snapshot is handed over, so it is not read a second time.
    load_previous_version(std::move(outcome.previous));
    // Saved at once, beside the frames: the copies it names are on the disk already.
    m_keeper.hurry();
    autosave_tick();
    std::string told = new_pass_text(lang, number, nav.items.size(), mode);
    if (snapshot) {
        show_message(std::move(told));
        return;
    }
    // A failed copy is written to the error line and also shown as a long message with its reason.
    m_platform->error_line("version précédente non gardée : " + snapshot.error());
    show_message_long(told + previous_not_kept_text(lang, snapshot.error()));
}

void App::confirm_delete_pass() {
    // The first pass cannot be deleted.
    if (!pass() || review().current == 0) return;
    // An unattended run deletes without asking: there is nobody to answer.
    if (!screenshot_mode() && ask(delete_pass_question(lang, review().current + 1), yes_no(lang)) != 0u) return;
    delete_current_pass(m_keeper.review());
    mark_dirty();
    rebuild_item_list();
    load_previous_version();
}

void App::previous_version_dialog() {
    if (!font) return;
    const std::vector<FileFilter> filters = {font_file_filter(lang)};
    const FilesAnswer files = m_platform->dialogs().pick_files(
        std::string(tr(lang, "Version précédente de la fonte", "Previous version of the font")), filters, true);
    // The command-line way is suggested when no dialog is available, and with no files chosen
    // nothing changes.
    if (files.unavailable)
        tell_dialog_unavailable(*files.unavailable, "vellumar-control fonte --compare=fichier",
                                "vellumar-control font --compare=file");
    if (files.chosen.empty()) return;
    // The chosen files become the pass's previous version and are loaded at once.
    pass()->before = path_texts(files.chosen);
    mark_dirty();
    load_previous_version();
}

void App::export_review() {
    if (!font) return;
    // One timestamp serves both the file name and the export's date, so the two match.
    const std::string stamp = now_string();
    ExportRequest request;
    request.exports_folder = exports_dir();
    request.file_name = export_file_name(review().family, lang, review().current + 1, stamp);
    request.json = write_review_export(current_export(*this, stamp));
    request.lang = lang;
    // The process id goes into the request alongside the file.
    request.pid = static_cast<std::uint32_t>(::getpid());
    show_notice(export_through_dialog(m_platform->dialogs(), request));
}

void App::export_review_to(const std::filesystem::path& path) {
    const Notice notice = write_export_file(path, write_review_export(current_export(*this, now_string())), lang);
    // The run was asked for this file: one that could not be written fails the run, so
    // that a script running the program can tell.
    if (notice.kind == Notice::Kind::Error && exit_status) *exit_status = 1;
    show_notice(notice);
}

void App::import_review_dialog() {
    if (!font) return;
    // Only one file is picked, and the first chosen is imported.
    const FilesAnswer files = m_platform->dialogs().pick_files(
        std::string(tr(lang, "Importer une revue (remplace les statuts de cette passe)",
                       "Import a review (replaces this pass's statuses)")),
        json_file_filter(), false);
    if (files.unavailable)
        tell_dialog_unavailable(*files.unavailable, "vellumar-control fonte --import=revue.json",
                                "vellumar-control font --import=review.json");
    if (!files.chosen.empty()) import_review_json(files.chosen.front());
}

void App::import_review_json(const std::filesystem::path& path) {
    Pass* p = pass();
    if (!p) return;
    const core::Result<std::string> text = read_file(path);
    if (!text) {
        show_error(path_text(path) + " : " + text.error());
        return;
    }
    // A review file (the rescue copy of a review that could not be saved) is merged in
    // like this window's own unsaved work.
    if (is_review_file_text(*text)) {
        import_rescue_copy(path, *text);
        return;
    }
    // An export made in another mode is refused with a message.
    if (auto refusal = import_mode_refusal(review_export_mode(*text), mode, lang)) {
        show_message_long(std::move(*refusal));
        return;
    }
    core::Result<ImportedEntries> imported = read_review_export(*text);
    if (!imported) {
        show_error(path_text(path) + " : " + imported.error());
        return;
    }
    // Entries for names outside the current list are dropped, and the rest replace the pass's
    // statuses as a whole.
    keep_listed_entries(*imported, list_names(*this));
    p->st = std::move(imported->entries);
    mark_dirty();
    editing.note_item.reset();
    nav.at_end = false;
    show_message(import_done_text(p->st.size(), review().current + 1, imported->skipped_mark_count(), lang));
}

void App::import_rescue_copy(const std::filesystem::path& path, std::string_view text) {
    core::Result<RescuedReview> copy = parse_rescue_copy(text);
    if (!copy) {
        show_error(path_text(path) + " : " + copy.error());
        return;
    }
    // The copy does not say its mode: the item names decide. Entries of other names are
    // left out on both sides, so that they count as no change.
    std::set<std::string_view> names;
    for (const ReviewItem& item : font->items) names.insert(item.name);
    const auto keep_items = [&](Review& r) {
        // Entries are filtered by name in every pass of the copy and of its base.
        for (Pass& p : r.passes) std::erase_if(p.st, [&](const auto& entry) { return !names.contains(entry.first); });
    };
    keep_items(copy->review);
    if (copy->base) keep_items(*copy->base);
    // The pass is copied before the merge, which replaces the whole review.
    const Pass before = *pass();
    m_keeper.review() = merge_rescue_copy(m_keeper.review(), copy->review, copy->base);
    mark_dirty();
    editing.note_item.reset();
    nav.at_end = false;
    std::size_t changed = 0;
    const Pass& after = *pass();
    // Entries that are new or different are counted, then entries that disappeared. For example,
    // before {a: ok, b: fix} and after {a: ok, b: ok, c: fix} give 2.
    for (const auto& [name, entry] : after.st) {
        const Entry* was = find_entry(before, name);
        if (!was || *was != entry) ++changed;
    }
    for (const auto& [name, entry] : before.st) changed += find_entry(after, name) ? 0 : 1;
    show_message(import_done_text(changed, review().current + 1, 0, lang));
}

void App::copy_fix_list(FrameContext& frame) {
    const ReviewExport record = current_export(*this, now_string());
    const FixListCopy copy = fix_list_copy(record.liste_a_corriger, lang);
    // The clipboard is only set when there is text for it, while the message is shown in every
    // case.
    if (copy.clipboard) frame.services().set_clipboard(*copy.clipboard);
    show_message(copy.message);
}

// A rescue file found here is opened by `app_logic` a few frames later.
void App::scan_for_rescue() { rescue_file = control::scan_for_rescue(exports_dir(), other_process_running); }

void App::run_rescue_dialog(const std::filesystem::path& file) {
    show_notice(offer_rescue(m_platform->dialogs(), file, lang));
}

}  // namespace control
