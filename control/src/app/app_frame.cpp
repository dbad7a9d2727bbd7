// One frame of the application: the per-frame logic, the shortcuts, what the panels report,
// the scripted keys and screenshot mode.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <variant>

#include "app/app.h"
#include "app/app_internals.h"
#include "app/dialog_watch.h"
#include "app/frame_update.h"
#include "app/scripted_keys.h"
#include "app/shortcuts.h"
#include "base/data_dir.h"
#include "base/file_stamp.h"
#include "base/text.h"
#include "compile/resident_compiler.h"
#include "links/join_verdict.h"
#include "record/review_helpers.h"
#include "source/background_compile.h"
#include "source/item_queries.h"
#include "source/load_font.h"
#include "ui/app_command.h"

namespace control {

// ---- the per-frame logic ----------------------------------------------------------------------

void App::app_logic(FrameContext& frame) {
    // The frame's time is kept first, because the message expiry and the file-check interval
    // further down both measure against `now`.
    now = frame.time;
    // This start is read from the platform's monotonic clock, which is apart from the frame's own
    // time.
    m_frame_began = m_platform->monotonic_seconds();
    // A font read again beside the frames comes in before anything of this frame looks at it.
    take_reload();
    // A pass snapshot finished beside the frames is taken in before the rest of the frame, so that
    // its new pass is already in place when the frame looks at the review.
    take_pass_snapshot();
    // The counter moves only while a rescue file waits, and the dialog opens once it passes 2.
    // Counting from zero, that is the third such frame.
    if (rescue_file && ++rescue_frames > 2) {
        // The path is copied out before the optional is reset, so that the dialog still gets it.
        const std::filesystem::path file = *rescue_file;
        // The path is cleared before the dialog runs, so that the rescue is offered once and is
        // not reopened by the frames that follow.
        rescue_file.reset();
        run_rescue_dialog(file);
    }
    // Each call advances the change walk by one time-bounded slice.
    compute_changes();
    // While the walk still runs, another frame is asked for at once, so that it carries on without
    // waiting for input.
    if (changes_running()) frame.services().request_repaint_after(0);
    // Join measuring only happens in the joins mode and only once the font's compilation is no
    // longer pending, one slice per frame.
    if (mode == ReviewMode::Joins && font && !compile_pending(*font)) measure_joins_slice(frame);
    if (!frame.dropped_files.empty()) {
        // The dropped files are filtered first, and nothing is opened when none of them is left.
        const auto paths = dropped_paths(frame.dropped_files);
        if (!paths.empty()) open_fonts(paths);
    }
    // Paths queued since the last frame are opened here, in the same way as dropped ones.
    if (auto queued = take_pending_open_paths(); !queued.empty()) open_fonts(queued);
    check_file_stamps();
    // Said once in the run: every rebuild is a whole fontmake run from now on, as slow as the
    // first build.
    if (const std::string refused = core::take_resident_compiler_notice(); !refused.empty())
        show_message_long(std::string(tr(lang, "Recompilations par fontmake seul, chaîne d'outils non vérifiée : ",
                                         "Rebuilds run plain fontmake, toolchain not checked: ")) +
                          refused);
    // The note draft is kept in step with the current item before autosave runs.
    sync_note_field();
    autosave_tick();
    // A message disappears once `k_message_seconds` have gone by since it was shown, measured in
    // frame time.
    if (message_line.message && now - message_line.message_time > k_message_seconds) message_line.message.reset();
    // Asked again: the font may have changed in this frame. A new pass is shown soon after its
    // snapshot is done.
    frame.services().request_repaint_after(pass_under_way()                      ? k_repaint_pass_under_way
                                           : font && compile_pending(*font) ? k_repaint_compiling
                                                                            : k_repaint_idle);
}

void App::check_file_stamps() {
    // A verdict that a background walk has finished is taken before the interval test, so that its
    // result is not held back until the next check is due.
    if (std::optional<FileVerdict> verdict = m_in->file_check.take()) take_file_verdict(std::move(*verdict));
    // Nothing more happens until `k_reload_check_interval` seconds have passed since the last
    // check.
    if (now - last_reload_check < k_reload_check_interval) return;
    // The time is stamped before the font test, so that opening a font does not trigger a check in
    // the very same frame.
    last_reload_check = now;
    if (!font) return;
    // A source folder holds thousands of files: they are walked on the check's own thread,
    // and a walk that outlasts the interval is not started again meanwhile.
    if (!m_in->file_check.start(font->paths, font->stamps, m_in->font_serial, font->compile->plugin_files())) return;
    // With background checks, a later frame picks up the verdict at the top of this method.
    // Otherwise the walk is waited for here and its verdict is taken in this same frame.
    if (m_platform->background_file_checks()) return;
    m_in->file_check.wait();
    if (std::optional<FileVerdict> verdict = m_in->file_check.take()) take_file_verdict(std::move(*verdict));
}

void App::take_file_verdict(FileVerdict verdict) {
    // Walked for a font that has been replaced or reloaded since: its verdict says nothing.
    if (!font || verdict.font_serial != m_in->font_serial || !verdict.changed) return;
    // Stamps identical to those met at a failed reload mean the same broken files, so nothing is
    // read until they change.
    if (m_in->failed_reload_stamps == verdict.fresh) return;
    start_reload(std::move(verdict.fresh));
}

void App::sync_note_field() {
    const ReviewItem* item = item_at(nav.pos);
    if (item) {
        // While the same item stays shown, the draft is left alone, so that what the user is
        // typing is not overwritten every frame.
        if (editing.note_item && *editing.note_item == item->name) return;
        const Pass* p = pass();
        const Entry* entry = p ? find_entry(*p, item->name) : nullptr;
        // The draft becomes the pass's note for the item. It is empty when there is no pass or the
        // item has no entry yet.
        edited.note_draft = entry ? entry->n : std::string();
        editing.note_item = item->name;
    } else if (editing.note_item) {
        edited.note_draft.clear();
        editing.note_item.reset();
    }
}

// ---- join measurements ------------------------------------------------------------------------

void App::clear_measurements() {
    clear_join_walk(join_walk);
    // The revision is bumped so that anything compared against it sees that the measurements went
    // away.
    ++m_revision;
}

std::pair<std::size_t, std::size_t> App::measure_progress() const {
    if (!font) return {0, 0};
    const std::vector<std::size_t>& visible = visible_styles();
    // Every visible style of every item is one slot. For example, 300 items and 2 visible styles
    // give 600 slots.
    const std::size_t total = font->items.size() * visible.size();
    // A walk over other styles has visited none of these slots yet.
    const bool same_styles = std::ranges::equal(visible, join_walk.styles);
    // The count is capped at the total. With other styles walked, it is 0.
    return {same_styles ? std::min(join_walk.measured_count, total) : 0, total};
}

void App::measure_joins_slice(FrameContext& frame) {
    const std::size_t measures_before = join_walk.measurements.size();
    const bool groups_were_fresh = join_walk.touching_fresh;
    const double start = m_platform->monotonic_seconds();
    // The slice stops once `k_measure_slice` seconds have passed since `start`. It returns true
    // when the walk has nothing left.
    const bool done = measure_join_slice(*font, visible_styles(), join_walk, [&] {
        return m_platform->monotonic_seconds() - start >= k_measure_slice;
    });
    // The revision moves only when measurements were added or the touching groups just became
    // fresh, so an idle slice changes nothing downstream.
    if (join_walk.measurements.size() != measures_before || (!groups_were_fresh && join_walk.touching_fresh))
        ++m_revision;
    // An unfinished walk asks for the next frame at once and goes on there.
    if (!done) frame.services().request_repaint_after(0);
}

// ---- the frame --------------------------------------------------------------------------------

void App::update(FrameContext& frame) {
    // Work held back until the first frame starts before the key feed opens its frame. `run_frame`
    // runs between the feed's begin and end, so the feed sees the whole frame.
    start_what_waited_for_first_frame(frame);
    key_feed.begin_frame(frame);
    run_frame(*this, *m_host, frame);
    key_feed.end_frame(frame);
}

void App::hold_field_keys(std::vector<InputEvent> events) { key_feed.hold(std::move(events)); }

void App::run(const AppCommand& command, FrameContext& frame) {
    // Each command alternative has its own branch. The `static_assert` at the end makes any
    // alternative left unhandled a compile error.
    std::visit(
        [&]<typename C>(const C& c) {
            // Files and the review.
            if constexpr (std::is_same_v<C, cmd::OpenFontDialog>) open_font_dialog();
            else if constexpr (std::is_same_v<C, cmd::UfoFolderDialog>) ufo_folder_dialog();
            else if constexpr (std::is_same_v<C, cmd::OpenFonts>) open_fonts(c.paths);
            else if constexpr (std::is_same_v<C, cmd::ReloadFont>) reload_font();
            else if constexpr (std::is_same_v<C, cmd::PreviousVersionDialog>) previous_version_dialog();
            else if constexpr (std::is_same_v<C, cmd::StopComparing>) stop_comparing();
            else if constexpr (std::is_same_v<C, cmd::ExportReview>) export_review();
            else if constexpr (std::is_same_v<C, cmd::ImportReviewDialog>) import_review_dialog();
            else if constexpr (std::is_same_v<C, cmd::CopyFixList>) copy_fix_list(frame);
            else if constexpr (std::is_same_v<C, cmd::CloseFont>) close_font();
            else if constexpr (std::is_same_v<C, cmd::Quit>) frame.services().request_close();
            // Items and passes.
            else if constexpr (std::is_same_v<C, cmd::ApproveNext>) approve_next();
            else if constexpr (std::is_same_v<C, cmd::ToggleFix>) toggle_fix();
            else if constexpr (std::is_same_v<C, cmd::StepBack>) step_back();
            else if constexpr (std::is_same_v<C, cmd::CommitNote>) commit_note();
            else if constexpr (std::is_same_v<C, cmd::NewPassFromFixes>) new_pass_from_fixes();
            else if constexpr (std::is_same_v<C, cmd::ConfirmDeletePass>) confirm_delete_pass();
            else if constexpr (std::is_same_v<C, cmd::ConfirmClearPass>) confirm_clear_pass();
            else if constexpr (std::is_same_v<C, cmd::SelectPass>) select_pass(c.index);
            else if constexpr (std::is_same_v<C, cmd::SetReviewMode>) set_review_mode(c.mode);
            else if constexpr (std::is_same_v<C, cmd::SwitchReviewMode>) set_review_mode(other_mode(mode));
            // The view and the settings.
            else if constexpr (std::is_same_v<C, cmd::ToggleMarkMode>) {
                // Turning mark mode either way drops the selected mark, so that no selection
                // outlives the mode it was made in.
                editing.mark_mode = !editing.mark_mode;
                edited.selected_mark.reset();
            } else if constexpr (std::is_same_v<C, cmd::EndMarkMode>) {
                editing.mark_mode = false;
                edited.selected_mark.reset();
            }
            else if constexpr (std::is_same_v<C, cmd::ResetZoom>) set_zoom(ZoomStep{1, true});
            else if constexpr (std::is_same_v<C, cmd::ZoomIn>) set_zoom(zoom_in(view.zoom));
            else if constexpr (std::is_same_v<C, cmd::ZoomOut>) set_zoom(zoom_out(view.zoom));
            else if constexpr (std::is_same_v<C, cmd::SetZoom>) set_zoom(c.step);
            else if constexpr (std::is_same_v<C, cmd::SwallowFocusKeyTexts>) frame.consume_texts({"/", "N", "n"});
            else if constexpr (std::is_same_v<C, cmd::FocusNote>) {
                // The flag asks for the note field's focus, and the key feed holds typed keys
                // until the field is there to take them.
                edited.focus_note = true;
                key_feed.await_field();
            } else if constexpr (std::is_same_v<C, cmd::FocusGoto>) {
                edited.focus_goto = true;
                key_feed.await_field();
            }
            else if constexpr (std::is_same_v<C, cmd::TogglePoints>) settings.points = !settings.points;
            else if constexpr (std::is_same_v<C, cmd::ToggleContext>) settings.context = !settings.context;
            else if constexpr (std::is_same_v<C, cmd::ToggleShowOld>) {
                // Without a previous version there is nothing to show, so the toggle is ignored.
                if (previous) view.show_old = !view.show_old;
            } else if constexpr (std::is_same_v<C, cmd::ToggleGhost>) {
                // The ghost setting is ignored in the same way when no previous version is loaded.
                if (previous) settings.ghost = !settings.ghost;
            }
            else if constexpr (std::is_same_v<C, cmd::ToggleStyleHidden>) toggle_style_hidden(c.style);
            else if constexpr (std::is_same_v<C, cmd::SetTheme>) set_theme(frame.toolkit, c.theme);
            else if constexpr (std::is_same_v<C, cmd::SetLanguage>) set_language(c.lang);
            else if constexpr (std::is_same_v<C, cmd::OpenHelpPage>) m_platform->dialogs().open_url(c.url);
            // The navigation bar.
            else if constexpr (std::is_same_v<C, cmd::GoToFromField>) go_to_from_field(c.text);
            else if constexpr (std::is_same_v<C, cmd::ChooseStatusFilter>) choose_status_filter(c.filter);
            else if constexpr (std::is_same_v<C, cmd::ChooseGroupFilter>) choose_group_filter(c.group);
            // The side panel.
            else if constexpr (std::is_same_v<C, cmd::RevealPosition>) reveal_position(c.position);
            else if constexpr (std::is_same_v<C, cmd::PickGroup>) pick_group(c.group);
            // The review body.
            else if constexpr (std::is_same_v<C, cmd::AddMark>) {
                // The mark's note field comes up at once: what is typed from now on is its note.
                if (add_mark(c.item, c.x, c.y, c.style)) key_feed.await_field();
            }
            else if constexpr (std::is_same_v<C, cmd::RemoveMark>) remove_mark(c.item, c.mark);
            else if constexpr (std::is_same_v<C, cmd::SetMarkNote>) set_mark_note(c.item, c.mark, c.note);
            else if constexpr (std::is_same_v<C, cmd::ShowEverything>) show_everything();
            else if constexpr (std::is_same_v<C, cmd::OpenMarkNote>) open_mark_note(c);
            else static_assert(sizeof(C) == 0, "a command App::run does not carry out");
        },
        command);
}

// ---- scripted runs ----------------------------------------------------------------------------

void App::raw_input_hook(RawInput& input) {
    // What was typed while a dialog held the last frame reached the window only now: it was
    // meant for the dialog, or for a window the user could not see respond.
    // The keys down before it are let go: the dialog may have kept their releases.
    if (m_platform->take_dialog_held()) {
        // Presses and text are dropped from this input, and keys still held from before are
        // released, so that no key is left stuck down.
        drop_presses_and_text(input.events);
        key_feed.let_go_keys_down(input.events);
    }
    // Scripted keys are appended before the key feed takes the frame, so they travel the same path
    // as typed ones.
    replay_scripted_keys(input);
    key_feed.take_frame(input.events);
}

void App::replay_scripted_keys(RawInput& input) {
    // A step is only taken on frames the script says are due, which depends on whether a font is
    // open.
    if (!script_frame_due(script.script_frames, font != nullptr)) return;
    const ScriptStep step = take_script_step(script.scripted_keys, script.export_path);
    // An export step writes the review to its path and does nothing else.
    if (const auto* out = std::get_if<ScriptExport>(&step)) {
        export_review_to(out->path);
        return;
    }
    const auto* entry = std::get_if<ScriptEntry>(&step);
    // A step for which `append_script_input` returns true needs nothing more here. The remaining
    // steps are marks and zooms.
    if (!entry || append_script_input(*entry, input)) return;
    if (const auto* mark = std::get_if<ScriptMark>(entry)) {
        const std::optional<std::size_t> item = current_item();
        // A mark needs a current item, and without one the step is dropped.
        if (!item) return;
        add_mark(*item, mark->x, mark->y, mark->style);
        // The selection is taken and cleared in one move. When one is set, the scripted note goes
        // to that mark.
        if (const auto selected = std::exchange(edited.selected_mark, std::nullopt)) {
            set_mark_note(*item, *selected, mark->note);
        }
    } else if (const auto* z = std::get_if<ScriptZoom>(entry)) {
        // The view is reset first, so that the scripted zoom and pan apply to a fresh view rather
        // than to the one left before.
        reset_view_on_item_change();
        set_zoom(ZoomStep{z->zoom, z->recentre, z->pan});
    }
}

ScreenshotReadiness App::screenshot_readiness() {
    ScreenshotReadiness r;
    r.font_open = font != nullptr;
    r.fonts_requested = m_fonts_requested;
    // Measuring counts only in the joins mode. In other modes `measured` keeps its default.
    if (font && mode == ReviewMode::Joins) {
        const auto [visited, total] = measure_progress();
        r.measured = visited >= total;
    }
    r.compile_pending = font && compile_pending(*font);
    // The script counts as unfinished while steps remain or the key feed is still busy with keys
    // already fed.
    r.script_left = !script.scripted_keys.empty() || key_feed.busy();
    r.export_waiting = script.export_path.has_value();
    return r;
}

void App::screenshot_mode_tick(FrameContext& frame) {
    // Nothing happens without a screenshot path or once the run is done.
    if (!script.screenshot_path || script.screenshot_state.done) return;
    const auto report = [this](const std::string& text) { m_platform->error_line(text); };
    // The shared tick decides whether the run is finished, and until it says so this method
    // returns.
    if (control::screenshot_mode_tick(script.screenshot_state, screenshot_readiness(), frame, *script.screenshot_path,
                                      report) != ScreenshotTick::Finished) {
        return;
    }
    // A review that cannot be written stays dirty: the exit tries again, then rescues it.
    if (!data_dir_from_environment() || save_review()) m_keeper.forget_changes();
    // A failed screenshot run sets the exit status to 1, when an exit status is kept.
    if (script.screenshot_state.failed && exit_status) *exit_status = 1;
}

}  // namespace control
