// The application object: the font under review and its previous version, the review of that
// font, the item list and the position in it, the message line, and every operation the
// screens and the shortcuts call. No toolkit call happens here: the screens draw from these
// fields and call these operations back, so all of it runs headless in tests.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_platform.h"
#include "app/frame_update.h"
#include "app/screenshot_mode.h"
#include "app/start_options.h"
#include "base/lang.h"
#include "base/review_mode.h"
#include "base/zoom.h"
#include "links/join_walk.h"
#include "platform/app_interface.h"
#include "platform/key_feed.h"
#include "record/review.h"
#include "record/review_file.h"
#include "record/review_keeper.h"
#include "record/settings.h"
#include "record/status_filter.h"
#include "source/char_groups.h"
#include "source/loaded_font.h"
#include "ui/app_command.h"
#include "ui/palette.h"
#include "ui/wordmark.h"

namespace control {

class WatchedPlatform;
enum class JoinVerdict : std::uint8_t;
struct FileVerdict;
struct ReloadOutcome;
struct PassSnapshotOutcome;
struct JoinMeasure;
struct Notice;

inline constexpr double k_reload_check_interval = 1.5;  ///< seconds between file-change checks
inline constexpr double k_message_seconds = 3;
inline constexpr double k_long_message_extra = 7;       ///< a long message stays 10 s in all
inline constexpr double k_measure_slice = 0.012;        ///< seconds of join measuring per frame
inline constexpr double k_repaint_compiling = 0.25;
inline constexpr double k_repaint_idle = 0.6;
inline constexpr double k_repaint_pass_under_way = 0.1;
inline constexpr std::string_view k_app_title = "Vellumar Dizuduz";
inline constexpr std::string_view k_no_rescue_env = "VELLUMAR_CONTROL_NO_RESCUE";

/// The counts the screens show over the current item list, kept between frames.
struct ListCounts {
    StatusCounts statuses;   ///< approved and to fix among `items`
    std::size_t changed = 0; ///< items in the change set (0 while it is none)
    /// The statuses again, by character group (items of no group count in none).
    std::array<StatusCounts, k_char_group_count> groups{};
    std::vector<std::size_t> fixes;  ///< the positions in `items` flagged to fix, in order
};

/// Where the reader stands: the item list of the current pass, the position in it, the way
/// back, and what chooses the list.
struct Navigation {
    std::vector<std::size_t> items;  ///< font item indices of the current pass, in font order
    std::size_t pos = 0;
    std::vector<std::size_t> back_stack;
    bool at_end = false;
    StatusFilter filter = StatusFilter::All;
    std::optional<std::uint64_t> group_filter;
};

/// The notes and marks being placed or annotated (their fields are in EditedFields).
struct NoteEditing {
    std::optional<std::string> note_item;  ///< the item whose note `EditedFields::note_draft` holds
    bool mark_mode = false;
};

/// How the current item is shown.
struct ViewState {
    float zoom = 1;
    std::optional<std::pair<double, double>> pan;
    std::optional<std::string> last_item_name;
    bool show_old = false;
};

/// What the screens edit in place while they draw: the texts of their fields, the requests that
/// a field take the keyboard (which the field clears once it asked), the tabs chosen and the
/// selected mark. The application owns it and hands it to the screens beside a read-only view
/// of itself; everything else they change goes to the application as a command.
struct EditedFields {
    std::string goto_text;
    bool focus_goto = false;
    std::string note_draft;  ///< the current item's note field
    bool focus_note = false;
    std::optional<std::size_t> selected_mark;
    std::string mark_note_draft;
    bool focus_mark_note = false;
    SideTab side_tab = SideTab::Fix;
    MainTab main_tab = MainTab::Review;
};

/// The line of short messages under the view, and when the shown one came.
struct MessageLine {
    std::optional<std::string> message;
    double message_time = 0;
};

/// What the command line scripted: keys replayed over the first frames, an export to write,
/// a screenshot to take.
/// A new pass asked for and not shown yet: its snapshot is being copied, or read.
struct PassUnderWay {
    std::uint64_t number = 0;
    bool reading = false;  ///< the copies are on the disk and being read
};

struct ScriptedRun {
    std::vector<std::string> scripted_keys;
    std::uint32_t script_frames = 0;
    std::optional<std::filesystem::path> export_path;
    std::optional<std::filesystem::path> screenshot_path;
    std::uint32_t screenshot_frames = 0;
    ScreenshotState screenshot_state;
};

class App final : public AppInterface, private FrameApp {
public:
    /// Builds the application object: settings (with the command line's language and theme),
    /// the UI fonts and theme when `creation.toolkit` is set, the fonts named on the command
    /// line and the remaining start options, then the rescue scan. Never fails.
    App(CreationContext& creation, StartOptions start, std::optional<Lang> lang_override,
        std::optional<Theme> theme_override, std::unique_ptr<AppPlatform> platform);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- the window shell's calls ---------------------------------------------------------
    void raw_input_hook(RawInput& input) override;
    /// One frame: the per-frame logic, the shortcuts, the panels and what they report,
    /// screenshot mode, the window size. Without a toolkit the panels are skipped.
    void update(FrameContext& frame) override;
    /// Saves the review (a failing save is tried once more) and, outside screenshot mode,
    /// the settings. A review that still cannot be written is put whole into a rescue file
    /// whose path goes to the error stream, and the run ends with status 1.
    void on_exit() override;
    /// The panels' wiring that `update` runs each frame through; the program's entry builds
    /// it and hands it over before the first frame.
    void set_host(std::unique_ptr<FrameHost> host);

    // ---- per-frame logic ------------------------------------------------------------------
    /// Carries out one command, as the shortcuts, the screens and the tests ask for it: the one
    /// way in for all of them.
    void run(const AppCommand& command, FrameContext& frame) override;

    // ---- messages -------------------------------------------------------------------------
    /// The message line, and a message box (or, in screenshot mode, the error stream).
    void show_error(std::string text);

    // ---- opening, closing, modes -----------------------------------------------------------
    /// A reload's read is under way (or done and not swapped in yet): the frames draw the font
    /// as it was.
    bool reloading() const;

    /// The new pass whose snapshot is under way, none when there is none: it is shown once its
    /// copies are on the disk.
    std::optional<PassUnderWay> pass_under_way() const;

    // ---- saving ---------------------------------------------------------------------------
    /// Saves the review when it changed; false when the write failed or another window
    /// held the review folder for longer than `lock_wait` (it stays dirty either way).
    bool save_review(std::chrono::milliseconds lock_wait = std::chrono::milliseconds(0));
    /// Every change to the review goes through here: it is saved soon after.
    void mark_dirty();
    /// Whether a review is not on disk as it is: the open one's last save failed, or one
    /// left behind is still waiting to be written. The window shows it while it lasts.
    bool review_unsaved() const;

    // ---- view and styles ------------------------------------------------------------------
    void reset_view_on_item_change();
    /// The visible style indices, in style order; style 0 alone when every style is hidden;
    /// empty without a font.
    const std::vector<std::size_t>& visible_styles() const;
    std::optional<std::size_t> main_style_index() const;

    // ---- statuses, notes, marks of the current pass ------------------------------------------
    /// The current pass; none only before a font was ever opened.
    Pass* pass();
    const Pass* pass() const;
    /// The font item index at `pos`, none when `pos` is past `items` or no font is open.
    std::optional<std::size_t> current_item() const;
    /// The name of the current item, empty when there is none.
    std::string current_item_name() const;
    void set_entry(std::size_t item, std::optional<std::string_view> status, std::optional<std::string_view> note);
    /// Drops a mark on an item (flagging it); the item's number of marks, or none when the
    /// coordinates are not finite or there is no such item.
    std::optional<std::size_t> add_mark(std::size_t item, double x, double y, std::string_view style);
    std::string_view item_status(std::size_t item) const;
    const Entry* entry_of(std::size_t item) const;
    /// Positions of `items` whose verdict is suspicious, within the group filter; cached.
    std::size_t count_suspicious() const;
    /// The counts of the current list; after changes of single entries (mark_item_dirty)
    /// only those entries are counted again, after any other change the whole list.
    const ListCounts& list_counts() const;

    // ---- navigation -----------------------------------------------------------------------
    bool matches_filter(std::size_t position);
    void go_to_position(std::size_t position, bool push);
    /// Jumps to the item the text names; false (and the message line says so) when none.
    bool go_to(std::string_view text);

    // ---- passes, previous versions, export and import (their own file) -----------------------
    /// The change walk still has items to compare: `changes` is not complete yet.
    bool changes_running() const;
    /// The scripted export: the current pass's export written to `path`. A file that cannot
    /// be written is told as an error and makes the run end with status 1.
    void export_review_to(const std::filesystem::path& path);
    void import_review_json(const std::filesystem::path& path);
    void copy_fix_list(FrameContext& frame);

    // ---- join measurements ----------------------------------------------------------------
    /// (measured, total) for the progress display; (0, 0) without a font.
    std::pair<std::size_t, std::size_t> measure_progress() const;

    // ---- the review body ------------------------------------------------------------------
    /// The font item the review body shows this frame: the current one when it passes the
    /// filters, else the first item that does, the position moving there; none when no item
    /// passes or the list is at its end. With one, the view is reset when it is another item
    /// than the one shown last.
    std::optional<std::size_t> settle_shown_item();
    /// The item the last settle_shown_item gave, which the review body draws.
    std::optional<std::size_t> shown_item() const { return m_shown_item; }

    // ---- state read and written by the screens ----------------------------------------------
    Settings settings;
    Lang lang = Lang::Fr;
    ThemePalette palette;
    std::vector<LogoLetter> logo;

    std::unique_ptr<LoadedFont> font;
    std::unique_ptr<LoadedFont> previous;
    /// The open review, kept on disk by `keeper`; read only: a change goes through the
    /// application's operations, which mark it for saving.
    const Review& review() const { return m_keeper.review(); }
    /// The review's file, its saves and the reviews whose save failed; read only.
    const ReviewKeeper& keeper() const { return m_keeper; }
    /// The keeper to rig, for tests and benchmarks only (a save made to fail, passes laid out
    /// by hand): what is changed through it is not marked for saving. The program never calls it.
    ReviewKeeper& keeper_rig() { return m_keeper; }
    ReviewMode mode = ReviewMode::Glyphs;
    std::string previous_error;
    std::optional<std::set<std::string, std::less<>>> changes;
    bool changes_pending = false;

    Navigation nav;
    NoteEditing editing;
    /// The fields the screens edit while they draw; see EditedFields.
    EditedFields edited;
    /// What each frame's events are, and what is held for a text field on its way to the
    /// keyboard.
    KeyFeed key_feed;
    ViewState view;

    /// Goes up whenever the screens' outline and shaping caches must be emptied (another
    /// font, version or mode); the window's host keeps their caches and compares it each frame.
    std::uint64_t cache_generation = 0;
    /// The joins mode's measures, walked a slice per frame.
    JoinWalk join_walk;

    MessageLine message_line;
    double now = 0;
    double last_reload_check = 0;
    ScriptedRun script;
    std::optional<std::filesystem::path> rescue_file;
    /// Receives 1 when a screenshot run failed (the shell owns the app, main the status).
    int* exit_status = nullptr;

private:
    /// Tests reach the operations below through it (tests/control/app/app_probe.h); the
    /// program never does.
    friend struct AppProbe;

    /// What the application keeps of its own beyond what the screens read (app_internals.h).
    struct Internals;

    // ---- the frame's steps (FrameApp), and what the program reaches only from inside ---------
    void app_logic(FrameContext& frame) override;
    /// Holds these events, typed after a key that opened a field in the current frame, for it.
    void hold_field_keys(std::vector<InputEvent> events) override;
    void screenshot_mode_tick(FrameContext& frame) override;
    bool screenshot_mode() const override { return script.screenshot_path.has_value(); }
    /// Settles the item the review body shows, before the central panel draws it.
    void before_central_panel() override;
    void show_message(std::string text);
    void show_message_long(std::string text);
    /// A question with buttons in a message box; none when closed without an answer. In
    /// screenshot mode no box is shown: the text goes to the error stream, and none.
    std::optional<std::size_t> ask(const std::string& text, const std::vector<std::string>& buttons);
    /// A change to one entry of the current pass: the next autosave hands over only the
    /// entries changed this way, while mark_dirty makes it hand over the whole review.
    void mark_item_dirty(std::string_view name);
    /// The name of a font item; empty without a font or past its items.
    std::string_view item_name(std::size_t item) const;
    StatusCounts count_statuses(std::span<const std::size_t> list) const;
    JoinVerdict join_verdict(std::size_t item) const;
    /// Makes the cached counts be recomputed: for changes made without mark_dirty (the
    /// change set, the measurements).
    void invalidate_counts() { ++m_revision; }
    void rebuild_item_list();
    std::optional<std::size_t> first_match_position();
    std::optional<std::size_t> position_of_name(std::string_view name) const;
    /// The characters of the text that are a space, the given code point, or mapped by the font.
    std::string keep_mapped_chars(std::string_view text, std::uint32_t code) const;
    bool font_maps_char(std::uint32_t code) const;
    void clear_measurements();

    // ---- reached through run, or from inside the application object only -----------------
    /// The one way the zoom changes: to the step's zoom, recentred when it says so, then on
    /// the step's centre when it has one.
    void set_zoom(const ZoomStep& step);
    void toggle_style_hidden(std::size_t style);
    void set_language(Lang language);
    void replay_scripted_keys(RawInput& input);
    /// Shows what an operation wants said, by its kind.
    void show_notice(const Notice& notice);
    /// Opens the font given by the paths, or imports a review when they are one JSON file.
    void open_fonts(const std::vector<std::filesystem::path>& paths);
    void close_font();
    void set_review_mode(ReviewMode review_mode);
    void open_font_dialog();
    void ufo_folder_dialog();
    /// Loads the open font again from its files, keeping the review and the current item. The
    /// files are read beside the frames, which draw the old font until the new one is swapped
    /// in at the start of a frame (see take_reload).
    void reload_font();
    /// save_review, the reviews still unsaved, and the settings outside screenshot mode.
    void save_all(std::chrono::milliseconds lock_wait = std::chrono::milliseconds(0));
    /// Writes the settings file; a failure goes to the error stream, once until it changes.
    void save_settings_file();
    void set_theme(ImGuiContext* toolkit, Theme theme);
    void toggle_fix();
    void commit_note();
    void set_mark_note(std::size_t item, std::size_t mark, std::string_view note);
    /// A clicked mark selected, its note field opened on its note.
    void open_mark_note(const cmd::OpenMarkNote& open);
    /// Moves with every change of the review, the item list or the font: the screens key
    /// what they derive from the review on it.
    std::uint64_t revision() const { return m_revision; }
    /// Moves with `revision` but for the changes of single entries made through mark_item_dirty.
    std::uint64_t list_revision() const { return m_revision - m_entry_revisions; }
    /// Every item of the pass shown again: no status filter, no group filter.
    void show_everything();
    void approve_next();
    void step_back();
    void new_pass_from_fixes();
    void select_pass(std::size_t index);
    void confirm_clear_pass();
    void confirm_delete_pass();
    void load_previous_version();
    /// The same with the previous version read already (beside the frames), when `read` is given.
    void load_previous_version(std::optional<core::Result<std::unique_ptr<LoadedFont>>> read);
    /// Shows the new pass once its snapshot is taken: appended, current and saved, compared
    /// with its copies; dropped when the review it was asked in is no longer open.
    void take_pass_snapshot();
    void add_snapshot_pass(PassSnapshotOutcome outcome);
    void stop_comparing();
    void previous_version_dialog();
    /// Starts the change walk when `changes_pending`, then walks one slice of it: the
    /// change set fills in over the frames and the window never waits for it.
    void compute_changes();
    void export_review();
    void import_review_dialog();
    /// Merges a rescue copy (or any review file) into the review, as this window's own
    /// unsaved changes: nothing saved since the copy was written is lost.
    void import_rescue_copy(const std::filesystem::path& path, std::string_view text);
    void scan_for_rescue();
    void run_rescue_dialog(const std::filesystem::path& file);
    std::vector<std::string> loaded_before;
    std::uint32_t rescue_frames = 0;

    // ---- what the frame reads of the application (FrameApp) ---------------------------------
    bool font_loaded() const override { return font != nullptr; }
    ThemePalette frame_palette() const override { return palette; }
    WindowSize window_size_setting() const override { return {settings.window_w, settings.window_h}; }
    void set_window_size_setting(WindowSize size) override {
        settings.window_w = size.w;
        settings.window_h = size.h;
    }

    // ---- what the screens' commands ask for (reached through run) ---------------------------
    /// Enter in the go-to field: jumps to what the text names, and gives the field the keyboard
    /// back for the next jump (what is typed meanwhile is held for it).
    void go_to_from_field(std::string_view text);
    /// A status filter chosen: the list is refiltered (see refilter_position).
    void choose_status_filter(StatusFilter filter);
    /// A group chosen in the group menu, none for all groups: the list is refiltered.
    void choose_group_filter(std::optional<std::uint64_t> group);
    /// After a change of the status filter or the group: leaves the end of the list and, when
    /// the current item no longer passes, moves to the first that does (the back key returns).
    void refilter_position();

    /// Moves the review to a position of the current list: when the filters hide it they
    /// are cleared first; a move pushes the old position on the back-stack.
    void reveal_position(std::size_t position);
    /// The same group again clears the group filter; another one becomes the filter and the
    /// review moves to its first item not seen yet, else its first item.
    void pick_group(std::uint64_t group);

    /// Takes a mark off an item in the current pass, ending the mark's selection; nothing
    /// happens when the item has no such mark.
    void remove_mark(std::size_t item, std::size_t mark);

    void apply_start_options(StartOptions start);
    /// `load_font` with a source's compilation started now, or, before the window's first
    /// frame is on screen, right after it (see start_what_waited_for_first_frame).
    core::Result<LoadedFont> read_font(const std::vector<std::filesystem::path>& paths, bool compile) const;
    /// From the frame that follows the window's first: the compilations and the settings'
    /// write that waited for it.
    void start_what_waited_for_first_frame(const FrameContext& frame);
    /// Puts a font's items in the current mode: its join pairs or its glyphs.
    void put_in_mode(LoadedFont& loaded) const;
    void select_review(const LoadedFont& loaded);
    /// Brings the item list and the note field in step with a review that a save merged
    /// with changes made in another window, when it changed what they show.
    void follow_merged_review(const ReviewBefore& before);
    /// Follows and tells what a save step did.
    void take_save_report(const SaveReport& report);
    /// The autosave's turn in a frame.
    void autosave_tick();
    /// A run without a data folder of its own in screenshot mode never writes the review.
    bool review_writes() const;
    /// The current item's name, none when there is no current item.
    std::optional<std::string> current_name() const;
    /// The message line after a mode switch or an open that left a review unsaved.
    void tell_unsaved_reviews();
    /// At exit: every review still unsaved goes to a rescue file; false when there was any.
    bool rescue_unsaved_reviews();
    void adopt_font(std::unique_ptr<LoadedFont> loaded);
    /// Forgets what was derived from the open font: the previous version, the change set,
    /// the cached outlines and the join measures.
    void drop_font_derived_state();
    /// `join_verdict` over visible styles the caller already has.
    JoinVerdict join_verdict(std::size_t item, std::span<const std::size_t> visible) const;
    void check_file_stamps();
    /// Reloads the font when the walk found its files changed (and not into the same
    /// broken files as the last failed reload).
    void take_file_verdict(FileVerdict verdict);
    /// Starts reading the font again, with the stamps the check found (none when asked by
    /// hand); while a read is under way, has the files read again once it ends instead.
    void start_reload(std::optional<std::vector<std::optional<std::filesystem::file_time_type>>> seen);
    /// Takes the read once it is done: swaps its font in unless the font was closed or replaced
    /// meanwhile, or tells why it failed; when the files changed again during the read, they
    /// are read again at once (a failure then is not told: the save was caught half written).
    void take_reload();
    /// Swaps the read font in; its build starts with `build`, else it waits (the files changed
    /// again: the next read's font would replace it) until `start_reloaded_build`.
    void swap_in_reloaded(ReloadOutcome outcome, bool build);
    /// Starts the build of the font under review when it still waits for one after a reload.
    void start_reloaded_build();
    void sync_note_field();
    void measure_joins_slice(FrameContext& frame);
    ScreenshotReadiness screenshot_readiness();
    std::string count_text(std::size_t count) const;
    /// `now` moved on by the time this frame has taken so far: a dialog may have held it.
    double shown_time();
    /// The message line's word when an open dialog could not be shown: why, and the
    /// command line that does the same (`command_fr` or `command_en`).
    void tell_dialog_unavailable(const DialogTrouble& why, std::string_view command_fr, std::string_view command_en);
    /// The font item at a list position; none past `items` or without a font.
    const ReviewItem* item_at(std::size_t position) const;

    std::unique_ptr<WatchedPlatform> m_platform;
    ReviewKeeper m_keeper;
    double m_frame_began = 0;  ///< the monotonic clock when `now` was taken
    /// The change walk, the file-change check and the autosave (see app/app_internals.h).
    std::unique_ptr<Internals> m_in;
    /// Bumped by every change of the review, the item list or the font: the cached counts
    /// are recomputed when it moved. The caches below are filled by the const queries the
    /// screens make, hence mutable; only the frame's thread reads them.
    std::uint64_t m_revision = 0;
    mutable std::uint64_t m_counts_revision = ~std::uint64_t(0);
    mutable std::uint64_t m_counts_list_revision = ~std::uint64_t(0);
    mutable ListCounts m_counts;
    /// The steps of m_revision that were a change of one entry, named in m_entries_changed.
    std::uint64_t m_entry_revisions = 0;
    /// The entries changed since the counts were taken, at most k_entries_followed of them;
    /// the counts follow these one by one as long as nothing else changed.
    mutable std::vector<std::string> m_entries_changed;
    /// How each position of `items` was counted: 0 neither, 1 approved, 2 to fix.
    mutable std::vector<std::uint8_t> m_counted;
    mutable std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>> m_suspicious_key;
    mutable std::size_t m_suspicious = 0;
    mutable std::uint64_t m_visible_generation = ~std::uint64_t(0);
    mutable std::vector<std::string> m_visible_hidden;
    mutable std::vector<std::size_t> m_visible;
    mutable std::vector<const JoinMeasure*> m_verdict_scratch;
    /// A change of one entry of the current pass, for the counts: see m_entries_changed.
    void note_entry_changed(std::string_view name);
    void count_whole_list() const;
    void count_entry_again(std::string_view name) const;
    std::string m_settings_error;   ///< the last failure told of the settings file
    bool m_fonts_requested = false;  ///< the command line named fonts
    /// The window's first frame is not on screen yet: a compilation started meanwhile
    /// waits for it, so that fontmake does not take the processor from that frame.
    bool m_first_frame_to_come = false;
    /// A font opened before the first frame put itself in the recent list, which is
    /// written once that frame is on screen.
    bool m_settings_after_first_frame = false;
    std::unique_ptr<FrameHost> m_host;
    std::optional<std::size_t> m_shown_item;  ///< see shown_item
};

/// The application object for the window shell.
std::unique_ptr<App> app_new(CreationContext& creation, StartOptions start, std::optional<Lang> lang_override,
                             std::optional<Theme> theme_override,
                             std::unique_ptr<AppPlatform> platform = make_desktop_platform());

}  // namespace control
