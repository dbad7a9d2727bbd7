#include "app/app.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdlib>

#include "app/app_internals.h"
#include "app/dialog_watch.h"
#include "app/exports.h"
#include "app/frame_update.h"
#include "app/shortcuts.h"
#include "base/data_dir.h"
#include "base/file_stamp.h"
#include "base/notice.h"
#include "base/path_names.h"
#include "links/joins_switch.h"
#include "platform/fonts.h"
#include "record/review_file.h"
#include "record/review_helpers.h"
#include "record/review_merge.h"
#include "source/background_compile.h"
#include "source/char_groups.h"
#include "source/load_font.h"
#include "ui/app_command.h"
#include "ui/menu_entry.h"
#include "ui/theme.h"
#include "ui/welcome_app.h"

namespace control {

namespace {

constexpr std::string_view k_open_command_fr = "vellumar-control fonte";
constexpr std::string_view k_open_command_en = "vellumar-control font";

/// The font's files on disk are no longer those it was read from.
bool files_changed(const LoadedFont& font) { return file_stamps(font.paths) != font.stamps; }

std::string joined_path_texts(const std::vector<std::filesystem::path>& paths) {
    std::string out;
    for (const auto& path : paths) {
        if (!out.empty()) out += ", ";
        out += path_text(path);
    }
    return out;
}

}  // namespace

App::App(CreationContext& creation, StartOptions start, std::optional<Lang> lang_override,
         std::optional<Theme> theme_override, std::unique_ptr<AppPlatform> platform)
    : m_platform(std::make_unique<WatchedPlatform>(std::move(platform))),
      m_in(std::make_unique<Internals>(m_platform->file_notifications())),
      m_first_frame_to_come(creation.first_frame_to_come) {
    m_frame_began = m_platform->monotonic_seconds();
    settings = load_settings();
    if (lang_override) settings.lang = *lang_override;
    if (theme_override) settings.theme = *theme_override;
    lang = settings.lang;
    // Tests build the application without a toolkit: there is nothing to install fonts into.
    if (creation.toolkit) {
        install_ui_fonts(*creation.toolkit);
        apply_theme(*creation.toolkit, settings.theme);
    }
    logo = sans_logo_letters();
    palette = theme_palette(settings.theme);

    script.scripted_keys = std::move(start.keys);
    script.export_path = std::move(start.export_);
    script.screenshot_path = std::move(start.screenshot);
    mode = start.review_mode;
    m_fonts_requested = !start.fonts.empty();

    if (!start.fonts.empty()) open_fonts(start.fonts);
    apply_start_options(std::move(start));
    if (!script.screenshot_path && !std::getenv(k_no_rescue_env.data())) scan_for_rescue();
}

App::~App() = default;

void App::set_host(std::unique_ptr<FrameHost> host) { m_host = std::move(host); }

bool App::changes_running() const { return m_in->change_walk.running(); }

bool App::review_unsaved() const { return m_keeper.review_unsaved(); }

std::unique_ptr<App> app_new(CreationContext& creation, StartOptions start, std::optional<Lang> lang_override,
                             std::optional<Theme> theme_override, std::unique_ptr<AppPlatform> platform) {
    return std::make_unique<App>(creation, std::move(start), lang_override, theme_override, std::move(platform));
}

void App::apply_start_options(StartOptions start) {
    if (!font) {
        if (start.side_tab) edited.side_tab = *start.side_tab;
        return;
    }
    if (start.import) {
        // The import goes into the first pass unless a pass is asked for; the item list must
        // be the first pass's for the import to keep the right entries.
        if (!start.pass && !start.new_pass && review().current != 0) select_pass(0);
        import_review_json(*start.import);
    }
    if (start.new_pass) {
        new_pass_from_fixes();
    } else if (start.pass) {
        select_pass(*start.pass == 0 ? 0 : static_cast<std::size_t>(*start.pass - 1));
    }
    if (start.compare) {
        // Kept in the review: it must not depend on the folder the program started from.
        pass()->before = {path_text(normal_absolute(*start.compare))};
        mark_dirty();
        load_previous_version();
    }
    if (start.mode) nav.filter = *start.mode;
    if (start.group) {
        nav.group_filter.reset();
        for (std::size_t row = 0; row < CHAR_GROUPS.size(); ++row) {
            if (CHAR_GROUPS[row].fr == *start.group || CHAR_GROUPS[row].en == *start.group) {
                nav.group_filter = row;
                break;
            }
        }
    }
    // A name the list does not hold is said where the command line was typed, too.
    if (start.glyph && !go_to(*start.glyph) && font)
        m_platform->error_line("--glyph" + std::string(label_separator(lang)) +
                               message_line.message.value_or(*start.glyph));
    view.show_old = start.show_old;
    if (start.fix) toggle_fix();
    if (start.note) {
        edited.note_draft = *start.note;
        commit_note();
    }
    if (start.side_tab) edited.side_tab = *start.side_tab;
    if (start.main_tab) edited.main_tab = *start.main_tab;
}

// ---- messages ------------------------------------------------------------------------------

// A message is timed from when it first shows: after the frame that set it, which a
// dialog may have held long past `now`.
double App::shown_time() { return now + std::max(0.0, m_platform->monotonic_seconds() - m_frame_began); }

void App::show_message(std::string text) {
    message_line.message = std::move(text);
    message_line.message_time = shown_time();
}

void App::show_message_long(std::string text) {
    message_line.message = std::move(text);
    message_line.message_time = shown_time() + k_long_message_extra;
}

void App::show_error(std::string text) {
    // Without a box the text still reaches someone: the error stream beside the message line.
    if (screenshot_mode() || !m_platform->dialogs().message(std::string(k_app_title), text, MessageLevel::Error))
        m_platform->error_line(text);
    // The line shows once the box is closed, and is timed from then.
    show_message(std::move(text));
}

std::optional<std::size_t> App::ask(const std::string& text, const std::vector<std::string>& buttons) {
    // An unattended run never blocks on a box: it answers as if the box was closed.
    if (screenshot_mode()) {
        m_platform->error_line(text);
        return std::nullopt;
    }
    ButtonAnswer answer = m_platform->dialogs().ask(std::string(k_app_title), text, MessageLevel::Warning, buttons);
    if (answer.unavailable) {
        // Nothing is done without an answer; say why, where the question would have been.
        std::string told(tr(lang, "La question n'a pas pu s'afficher", "The question could not be shown"));
        told += " (" + dialog_trouble_text(*answer.unavailable, lang) + ")" + std::string(label_separator(lang)) + text;
        show_message_long(told);
        m_platform->error_line(told);
    }
    return answer.chosen;
}

void App::tell_dialog_unavailable(const DialogTrouble& why, std::string_view command_fr, std::string_view command_en) {
    std::string told(tr(lang, "La fenêtre de choix de fichier n'a pas pu s'ouvrir",
                        "The file chooser could not open"));
    told += " (" + dialog_trouble_text(why, lang) + "). ";
    told += tr(lang, "Indiquez le chemin sur la ligne de commande", "Give the path on the command line");
    told += label_separator(lang);
    told += tr(lang, command_fr, command_en);
    show_message_long(std::move(told));
}

// ---- opening, closing, modes -----------------------------------------------------------------

std::string App::count_text(std::size_t count) const {
    const bool plural = count >= 2;
    std::string_view word = mode == ReviewMode::Joins
                                ? (plural ? tr(lang, "paires", "pairs") : tr(lang, "paire", "pair"))
                                : (plural ? tr(lang, "glyphes", "glyphs") : tr(lang, "glyphe", "glyph"));
    return format_count(count, lang) + " " + std::string(word);
}

void App::select_review(const LoadedFont& loaded) {
    std::string key = font_key(loaded.paths);
    if (mode == ReviewMode::Joins) key += "\nliaisons";
    std::filesystem::path path = review_file_path(loaded.family, key);
    const auto start_new = [&loaded] {
        Review started = new_review(loaded.family, loaded.paths);
        std::vector<std::string> names;
        for (const FontStyle& style : loaded.styles) names.push_back(style.name);
        started.hidden = default_hidden_styles(names);
        return started;
    };
    std::optional<UnreadableReview> unreadable =
        m_keeper.select(now, std::move(path), std::move(key), loaded.family, start_new);
    ++m_revision;
    if (unreadable) show_error(unreadable_review_text(*unreadable, lang));
}

void App::put_in_mode(LoadedFont& loaded) const { set_joins_mode(loaded, mode); }

void App::drop_font_derived_state() {
    m_in->reads.let_go(std::move(previous));
    loaded_before.clear();
    changes.reset();
    ++cache_generation;
    clear_measurements();
}

void App::adopt_font(std::unique_ptr<LoadedFont> loaded) {
    m_in->reads.let_go(std::exchange(font, std::move(loaded)));
    ++m_in->font_serial;
    drop_font_derived_state();
    m_in->failed_reload_stamps.reset();
    // What was seen changing in the files of the font before says nothing of this one.
    m_in->read_again = false;
    m_in->read_again_seen.reset();
}

void App::open_fonts(const std::vector<std::filesystem::path>& paths) {
    if (paths.size() == 1) {
        if (file_extension(paths.front()) == "json") {
            if (!font) {
                show_message(std::string(tr(lang, "Ouvrez d'abord la fonte, puis importez la revue.",
                                            "Open the font first, then import the review.")));
            } else {
                import_review_json(paths.front());
            }
            return;
        }
    }
    // The font is known by its absolute paths from here on: the recent list and a later
    // reload must not depend on the folder the program was started from, and one font
    // named as "../x.ufo" and as "/y/x.ufo" is one review.
    std::vector<std::filesystem::path> full;
    full.reserve(paths.size());
    for (const std::filesystem::path& p : paths) full.push_back(normal_absolute(p));
    core::Result<LoadedFont> loaded = read_font(full, true);
    if (!loaded) {
        show_error(joined_path_texts(paths) + " : " + loaded.error());
        return;
    }
    save_review();
    auto opened = std::make_unique<LoadedFont>(std::move(*loaded));
    put_in_mode(*opened);
    select_review(*opened);
    if (!screenshot_mode()) {
        push_recent(settings, full);
        // The window's first frame does not wait for the file's write and its flush to disk:
        // it is written once that frame is on screen, or at the exit if that comes first.
        if (m_first_frame_to_come) {
            m_settings_after_first_frame = true;
        } else {
            save_settings_file();
        }
    }
    adopt_font(std::move(opened));
    show_everything();
    // A query typed for the font before means nothing in this one.
    edited.goto_text.clear();
    edited.focus_goto = false;
    key_feed.drop_held();
    rebuild_item_list();
    load_previous_version();
    show_message(font->family + std::string(label_separator(lang)) + count_text(font->items.size()));
    tell_unsaved_reviews();
}

core::Result<LoadedFont> App::read_font(const std::vector<std::filesystem::path>& paths, bool compile) const {
    if (!compile) return load_font(paths, CompileStart::Never);
    return load_font(paths, m_first_frame_to_come ? CompileStart::WhenAsked : CompileStart::Now);
}

void App::start_what_waited_for_first_frame(const FrameContext& frame) {
    if (!m_first_frame_to_come || frame.frame_number < 2) return;
    m_first_frame_to_come = false;
    if (font) start_waiting_compile(*font);
    if (previous) start_waiting_compile(*previous);
    if (m_settings_after_first_frame) {
        m_settings_after_first_frame = false;
        save_settings_file();
    }
}

void App::close_font() {
    save_review();
    adopt_font(nullptr);
    nav.items.clear();
    nav.back_stack.clear();
    nav.at_end = false;
}

void App::set_review_mode(ReviewMode review_mode) {
    if (mode == review_mode) return;
    if (current_item()) {
        pass()->pos = current_item_name();
        mark_dirty();
    }
    save_review();
    mode = review_mode;
    if (!font) return;
    put_in_mode(*font);
    select_review(*font);
    drop_font_derived_state();
    show_everything();
    editing.mark_mode = false;
    edited.selected_mark.reset();
    rebuild_item_list();
    load_previous_version();
    const std::string_view name = mode == ReviewMode::Joins ? tr(lang, "Liaisons", "Joins") : tr(lang, "Glyphes", "Glyphs");
    show_message(std::string(name) + std::string(label_separator(lang)) + count_text(font->items.size()));
    tell_unsaved_reviews();
}

void App::open_font_dialog() {
    const std::vector<FileFilter> filters = {
        font_file_filter(lang),
        {"Vellumar", {"*.vellumar"}},
        {"Glyphs", {"*.glyphs", "*.glyphspackage"}},
        {"UFO / designspace", {"*.ufo", "*.designspace"}},
        {"TrueType / OpenType / WOFF", {"*.ttf", "*.otf", "*.woff", "*.woff2"}},
    };
    auto files = m_platform->dialogs().pick_files(
        std::string(tr(lang, "Ouvrir une fonte à contrôler", "Open a font to review")), filters, true);
    if (files.unavailable) tell_dialog_unavailable(*files.unavailable, k_open_command_fr, k_open_command_en);
    else if (!files.chosen.empty()) open_fonts(files.chosen);
}

void App::ufo_folder_dialog() {
    auto folder = m_platform->dialogs().pick_folder(std::string(tr(lang, "Choisir un dossier .ufo", "Choose a .ufo folder")));
    if (folder.unavailable) tell_dialog_unavailable(*folder.unavailable, k_open_command_fr, k_open_command_en);
    else if (folder.chosen) open_fonts({*folder.chosen});
}

void App::reload_font() { start_reload(std::nullopt); }

bool App::reloading() const { return m_in->reload.busy(); }

void App::start_reload(std::optional<FileStamps> seen) {
    if (!font) return;
    if (m_in->reload.busy()) {
        // What the check saw may be what is being read; anything else is read when this ends.
        if (!seen || m_in->reading_serial != m_in->font_serial || seen != m_in->reading_seen) {
            m_in->read_again = true;
            m_in->read_again_seen = std::move(seen);
        }
        return;
    }
    set_aside_build(*font);
    ReloadRequest request;
    request.paths = font->paths;
    request.mode = mode;
    request.font_serial = m_in->font_serial;
    request.seen = seen;
    if (previous) {
        request.previous_paths = previous->paths;
        request.previous_stamps = previous->stamps;
        request.previous_read_number = previous->read_number;
    }
    m_in->reading_serial = m_in->font_serial;
    m_in->reading_seen = std::move(seen);
    m_in->reload.start(std::move(request));
    if (m_platform->background_reloads()) return;
    m_in->reload.wait();
    take_reload();
}

void App::take_reload() {
    std::optional<ReloadOutcome> outcome = m_in->reload.take();
    if (!outcome) return;
    bool again = std::exchange(m_in->read_again, false);
    std::optional<FileStamps> again_seen = std::exchange(m_in->read_again_seen, std::nullopt);
    const ReloadRequest& asked = outcome->request;
    // A read of a font closed or replaced since says nothing of the font open now.
    const bool current = font && asked.font_serial == m_in->font_serial;
    // The check saw no more than the read read: nothing to read again.
    if (again && again_seen && outcome->font && (*outcome->font)->stamps == *again_seen) again = false;
    if (current && outcome->font) {
        // Shown even when the files changed again meanwhile, the next read following at once:
        // however long a read takes against the saves, the font shown keeps moving on. Its
        // build would be overtaken by the next read's: it waits for the reads to stop.
        swap_in_reloaded(std::move(*outcome), !again);
    } else if (current && !again) {
        show_message(std::string(tr(lang, "Rechargement impossible", "Could not reload")) +
                     std::string(label_separator(lang)) + outcome->font.error());
        // The same broken files are not read again at every check, only once they change.
        if (asked.seen) m_in->failed_reload_stamps = *asked.seen;
        // The font shown stays: it is built now if its build waited for this read.
        start_reloaded_build();
    } else if (outcome->font) {
        m_in->reads.let_go(std::move(*outcome->font));
    }
    // A read that failed while the files changed again met a save half written: it is only
    // read again. A font closed or replaced since has dropped what it saw changing.
    if (again) start_reload(std::move(again_seen));
}

void App::start_reloaded_build() {
    // The compilation starts on the reading worker once the old font is freed there: what it
    // writes for the compiler never takes memory beside the two fonts. A font closed or
    // replaced before then needs no compilation.
    if (m_first_frame_to_come || !font || !font->compile_waiting || !font->model) return;
    font->compile_waiting = false;
    m_in->reads.post([model = std::weak_ptr<const core::Font>(font->model), slot = font->compile] {
        wait_for_superseded_builds();
        if (std::shared_ptr<const core::Font> source = model.lock()) start_compile_worker(std::move(source), slot);
    });
}

void App::swap_in_reloaded(ReloadOutcome outcome, bool build) {
    std::unique_ptr<LoadedFont> reloaded = std::move(*outcome.font);
    // The mode may have been switched while the font was read in the other one.
    put_in_mode(*reloaded);
    const std::optional<std::string> name = current_item() ? std::optional(current_item_name()) : std::nullopt;
    std::vector<std::string> before = std::move(loaded_before);
    std::unique_ptr<LoadedFont> kept_previous = std::move(previous);
    // A previous version whose files did not change is kept: reading it again would only
    // redo the work. One that changed on disk is read again, or the change set would
    // compare against files that are gone. The read looked at its files, unless another
    // previous version came meanwhile.
    if (kept_previous) {
        const bool looked = !outcome.request.previous_paths.empty() &&
                            kept_previous->read_number == outcome.request.previous_read_number;
        if (looked ? outcome.previous_changed : files_changed(*kept_previous)) m_in->reads.let_go(std::move(kept_previous));
    }
    adopt_font(std::move(reloaded));
    if (build) start_reloaded_build();
    previous = std::move(kept_previous);
    loaded_before = before;
    const std::optional<std::string> note_item = editing.note_item;
    rebuild_item_list();
    if (name) {
        if (auto position = position_of_name(*name)) nav.pos = *position;
    }
    // The note being typed is the current item's, and it still is: what was typed stays.
    if (note_item && current_item() && current_item_name() == *note_item) editing.note_item = note_item;
    if (previous) changes_pending = true;
    if (!before.empty() && !previous) {
        loaded_before.clear();
        load_previous_version();
    }
    show_message(std::string(tr(lang, "Fonte rechargée", "Font reloaded")));
}

// ---- saving ----------------------------------------------------------------------------------

void App::mark_dirty() {
    m_keeper.mark_dirty();
    ++m_revision;
}

void App::mark_item_dirty(std::string_view name) {
    m_keeper.mark_item_dirty(name);
    note_entry_changed(name);
}

bool App::review_writes() const { return !screenshot_mode() || data_dir_from_environment(); }

std::optional<std::string> App::current_name() const {
    return current_item() ? std::optional(current_item_name()) : std::nullopt;
}

void App::autosave_tick() {
    if (!review_writes()) return;
    take_save_report(m_keeper.tick(now, current_name(), m_platform->background_saves()));
}

void App::take_save_report(const SaveReport& report) {
    if (report.followed) follow_merged_review(*report.followed);
    if (report.failure) {
        m_platform->error_line("revue non enregistrée : " + *report.failure);
        show_message(std::string(tr(lang, "Revue non enregistrée", "Review not saved")) + std::string(label_separator(lang)) +
                     *report.failure);
    }
    if (report.merged)
        show_message(std::string(tr(lang, "Revue modifiée ailleurs : ses changements sont gardés",
                                    "Review changed elsewhere: those changes were kept")));
}

bool App::save_review(std::chrono::milliseconds lock_wait) {
    if (!review_writes()) return true;
    SaveReport report;
    const bool saved = m_keeper.save(now, current_name(), lock_wait, report);
    take_save_report(report);
    return saved;
}

void App::follow_merged_review(const ReviewBefore& before) {
    const Pass* p = pass();
    if (!p) return;
    ++m_revision;
    if (review().current != before.current || p->list != before.list) {
        const std::string name = current_item_name();
        rebuild_item_list();
        if (auto position = position_of_name(name)) nav.pos = *position;
        return;
    }
    const Entry* entry = current_item() ? entry_of(*current_item()) : nullptr;
    if (before.entry != (entry ? std::optional(*entry) : std::nullopt)) editing.note_item.reset();
}

void App::tell_unsaved_reviews() {
    if (m_keeper.unsaved().empty()) return;
    show_message_long(std::string(tr(lang, "Revue pas encore enregistrée", "Review not saved yet")) +
                      std::string(label_separator(lang)) + m_keeper.save_error() +
                      std::string(tr(lang, " ; nouvel essai toutes les 5 s", "; trying again every 5 s")));
}

bool App::rescue_unsaved_reviews() {
    if (!m_keeper.review_unsaved()) return true;
    std::vector<std::filesystem::path> folders = {normal_absolute(data_dir())};
    std::error_code ec;
    if (std::filesystem::path temp = std::filesystem::temp_directory_path(ec); !ec) folders.push_back(temp);
    const std::vector<RescueOutcome> outcomes = m_keeper.rescue(folders);
    if (outcomes.empty()) return true;
    // Started from the desktop, nobody sees the error stream: a box says it as well.
    std::string box(outcomes.size() == 1
                        ? tr(lang, "Revue non enregistrée à sa place, gardée en copie de secours :",
                             "Review not saved in its place, kept as a rescue copy:")
                        : tr(lang, "Revues non enregistrées à leur place, gardées en copies de secours :",
                             "Reviews not saved in their place, kept as rescue copies:"));
    for (const RescueOutcome& outcome : outcomes) {
        m_platform->error_line("revue non enregistrée à sa place : " + path_text(outcome.review_path));
        box += "\n\n";
        if (outcome.rescue) {
            m_platform->error_line("copie de secours : " + path_text(*outcome.rescue));
            box += path_text(*outcome.rescue);
        } else {
            m_platform->error_line("copie de secours impossible : " + outcome.rescue.error());
            box += path_text(outcome.review_path);
            box += label_separator(lang);
            box += tr(lang, "copie de secours impossible", "no rescue copy could be written");
            box += label_separator(lang);
            box += outcome.rescue.error();
        }
    }
    box += "\n\n";
    box += tr(lang, "Pour la reprendre : ouvrez la fonte, puis importez la copie (Ctrl+I).",
              "To take it back: open the font, then import the copy (Ctrl+I).");
    if (!screenshot_mode()) m_platform->dialogs().message(std::string(k_app_title), box, MessageLevel::Error);
    return false;
}

void App::save_all(std::chrono::milliseconds lock_wait) {
    save_review(lock_wait);
    if (!m_keeper.unsaved().empty()) m_keeper.retry_unsaved(now, lock_wait);
    if (!screenshot_mode()) save_settings_file();
}

void App::save_settings_file() {
    core::Result<void> written = save_settings(settings);
    if (written) {
        m_settings_error.clear();
        return;
    }
    if (written.error() == m_settings_error) return;
    m_settings_error = written.error();
    m_platform->error_line("réglages non enregistrés : " + path_text(settings_path()) + " : " + written.error());
}

void App::on_exit() {
    // A new pass asked for is kept: its snapshot is waited for, then the pass saved below.
    if (pass_under_way()) {
        m_in->pass_snapshot.wait();
        take_pass_snapshot();
    }
    // Closed (by a signal) before the capture was written: the run did not do its job.
    if (script.screenshot_path && !script.screenshot_state.done) {
        m_platform->error_line("capture d'écran : le programme s'est arrêté avant la capture");
        if (exit_status) *exit_status = 1;
    }
    // Another window's save may hold the folder for a while: the exit waits longer than
    // an autosave before the review goes to a rescue file.
    save_all(k_review_exit_wait);
    if (!rescue_unsaved_reviews() && exit_status) *exit_status = 1;
}

// ---- view and styles ------------------------------------------------------------------------

void App::set_language(Lang language) {
    lang = language;
    settings.lang = language;
    save_settings_file();
}

void App::set_theme(ImGuiContext* toolkit, Theme theme) {
    settings.theme = theme;
    palette = theme_palette(theme);
    if (toolkit) apply_theme(*toolkit, theme);
    save_settings_file();
}

void App::set_zoom(const ZoomStep& step) {
    view.zoom = step.zoom;
    if (step.recentre) view.pan.reset();
    if (step.centre) view.pan = step.centre;
}

void App::reset_view_on_item_change() {
    std::optional<std::string> name;
    if (current_item()) name = current_item_name();
    if (name != view.last_item_name) {
        set_zoom(ZoomStep{1, true});
        edited.selected_mark.reset();
        view.last_item_name = std::move(name);
    }
}

const std::vector<std::size_t>& App::visible_styles() const {
    if (!font) {
        m_visible.clear();
        m_visible_generation = ~std::uint64_t(0);
        return m_visible;
    }
    if (m_visible_generation != cache_generation || m_visible_hidden != review().hidden) {
        m_visible_generation = cache_generation;
        m_visible_hidden = review().hidden;
        m_visible = visible_style_indices(std::span<const FontStyle>(font->styles), std::span<const std::string>(review().hidden));
        if (m_visible.empty() && !font->styles.empty()) m_visible = {0};
    }
    return m_visible;
}

std::optional<std::size_t> App::main_style_index() const {
    if (!font) return std::nullopt;
    const auto& visible = visible_styles();
    if (visible.empty()) return std::nullopt;
    for (std::size_t s : visible) {
        if (font->styles[s].name == "Regular") return s;
    }
    return visible.front();
}

void App::toggle_style_hidden(std::size_t style) {
    if (!font || style >= font->styles.size()) return;
    const std::string& name = font->styles[style].name;
    auto it = std::find(m_keeper.review().hidden.begin(), m_keeper.review().hidden.end(), name);
    if (it != m_keeper.review().hidden.end()) m_keeper.review().hidden.erase(it);
    else if (visible_styles().size() > 1) m_keeper.review().hidden.push_back(name);
    mark_dirty();
}

}  // namespace control
