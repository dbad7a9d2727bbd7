// One frame of the application: the per-frame logic, the shortcuts, what the panels report,
// the scripted keys and screenshot mode.
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/app.h"
#include "app/data_dir.h"
#include "app/file_stamp.h"
#include "app/review_helpers.h"
#include "app/text.h"
#include "platform/image.h"
#include "source/background_compile.h"
#include "source/item_queries.h"
#include "source/load_font.h"
#include "ui/app_screen.h"

namespace control {

namespace {

/// Frames of screenshot mode: the picture is taken at the 40th once the window is ready.
constexpr std::uint32_t k_screenshot_frame = 40;
/// An unattended run that is still not ready after this long takes what it shows and fails.
constexpr double k_screenshot_patience = 120;
constexpr std::uint32_t k_first_scripted_frame = 20;
constexpr std::uint32_t k_scripted_spacing = 4;

bool compile_pending(const LoadedFont& font) { return poll_compile_status(font).state == CompileState::Pending; }

template <class T>
std::optional<T> parse_number(std::string_view text) {
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// ---- the per-frame logic ----------------------------------------------------------------------

void App::app_logic(FrameContext& frame) {
    now = frame.time;
    if (rescue_file && ++rescue_frames > 2) {
        const std::filesystem::path file = *rescue_file;
        rescue_file.reset();
        run_rescue_dialog(file);
    }
    compute_changes();
    if (joins && font && !compile_pending(*font)) measure_joins_slice(frame);
    if (!frame.dropped_files.empty()) {
        const auto paths = dropped_paths(frame.dropped_files);
        if (!paths.empty()) open_fonts(paths);
    }
    if (auto queued = take_pending_open_paths(); !queued.empty()) open_fonts(queued);
    check_file_stamps();
    sync_note_field();
    if (dirty) {
        const double since = now - last_save_time;
        if (since > k_autosave_delay && (!m_save_failing || since >= k_save_retry_delay)) save_review();
    }
    if (message && now - message_time > k_message_seconds) message.reset();
    frame.services().request_repaint_after(font && compile_pending(*font) ? k_repaint_compiling : k_repaint_idle);
}

void App::check_file_stamps() {
    if (now - last_reload_check < k_reload_check_interval) return;
    last_reload_check = now;
    if (!font) return;
    const std::size_t n = std::min(font->paths.size(), font->stamps.size());
    bool changed = false;
    for (std::size_t i = 0; i < n && !changed; ++i) changed = latest_modified(font->paths[i]) != font->stamps[i];
    if (!changed) return;
    std::vector<std::optional<std::filesystem::file_time_type>> fresh;
    for (std::size_t i = 0; i < n; ++i) fresh.push_back(latest_modified(font->paths[i]));
    if (m_failed_reload_stamps == fresh) return;
    const LoadedFont* before = font.get();
    reload_font();
    if (font.get() == before) m_failed_reload_stamps = std::move(fresh);
}

void App::sync_note_field() {
    const ReviewItem* item = item_at(pos);
    if (item) {
        if (note_item && *note_item == item->name) return;
        const Pass* p = pass();
        const Entry* entry = p ? find_entry(*p, item->name) : nullptr;
        note_draft = entry ? entry->n : std::string();
        note_item = item->name;
    } else if (note_item) {
        note_draft.clear();
        note_item.reset();
    }
}

// ---- join measurements ------------------------------------------------------------------------

void App::clear_measurements() {
    measurements.clear();
    measured_count = 0;
    touching_groups.clear();
    m_touching_fresh = false;
    ++m_revision;
}

std::pair<std::size_t, std::size_t> App::measure_progress() {
    if (!font) return {0, 0};
    const std::size_t total = font->items.size() * visible_styles().size();
    return {std::min(measured_count, total), total};
}

void App::measure_joins_slice(FrameContext& frame) {
    const std::vector<std::size_t>& visible = visible_styles();
    const std::size_t v = visible.size();
    const std::size_t total = font->items.size() * v;
    if (measured_count < total) {
        const double start = m_platform->monotonic_seconds();
        bool recorded = false;
        while (measured_count < total) {
            if (m_platform->monotonic_seconds() - start >= k_measure_slice) break;
            const std::size_t k = measured_count++;
            const MeasureKey key{k / v, visible[k % v]};
            if (!measurements.contains(key) && measure_slot(key)) recorded = true;
        }
        if (recorded) {
            m_touching_fresh = false;
            ++m_revision;
        }
        if (measured_count < total) {
            frame.services().request_repaint_after(0);
            return;
        }
    }
    // Rebuilt only when a measurement came in since the last time: the set depends on the
    // measurements alone, and rescanning them every frame would cost with thousands of pairs.
    if (!m_touching_fresh) rebuild_touching_groups();
}

bool App::measure_slot(const MeasureKey& key) {
    const std::optional<PairOutlines> outlines = pair_outlines(*font, key.first, key.second);
    if (!outlines) return false;  // cannot be shaped: the slot stays empty
    measurements[key] = outlines->ligature ? JoinMeasure::skipped()
                                           : measure_join(outlines->first.elements, outlines->second.elements, font->upm);
    return true;
}

void App::rebuild_touching_groups() {
    m_touching_fresh = true;
    std::map<std::uint64_t, std::pair<std::size_t, std::size_t>> tally;  // group → (measured, touching)
    for (const auto& [key, facts] : measurements) {
        if (key.first >= font->items.size() || facts.skip) continue;
        auto& [measured, touching] = tally[font->items[key.first].group];
        ++measured;
        if (!facts.gap) ++touching;
    }
    std::set<std::uint64_t> groups;
    for (const auto& [group, counts] : tally) {
        if (counts.first >= 1 && 2 * counts.second >= counts.first) groups.insert(group);
    }
    if (groups != touching_groups) {
        touching_groups = std::move(groups);
        ++m_revision;
    }
}

// ---- the frame --------------------------------------------------------------------------------

void App::update(FrameContext& frame) {
    app_logic(frame);
    command_shortcuts(frame);
    if (font && !frame.widget_has_keyboard) single_key_shortcuts(frame);
    if (frame.toolkit) {
        run_header_choices(show_header_panel(*this, frame), frame);
        const BodyChoices body = show_body_panels(*this, frame);
        if (font) run_action_word(body.action_word);
        run_menu_actions(body.menu, frame);
    }
    screenshot_mode_tick(frame);
    if (!screenshot_mode() && frame.window_w > 0 && frame.window_h > 0 &&
        (std::fabs(frame.window_w - settings.window_w) > 1 || std::fabs(frame.window_h - settings.window_h) > 1)) {
        settings.window_w = frame.window_w;
        settings.window_h = frame.window_h;
    }
}

void App::command_shortcuts(FrameContext& frame) {
    const bool open = frame.consume_key_press(Key::O, k_mod_ctrl);
    const bool export_ = frame.consume_key_press(Key::E, k_mod_ctrl);
    const bool import = frame.consume_key_press(Key::I, k_mod_ctrl);
    const bool reload = frame.consume_key_press(Key::R, k_mod_ctrl);
    const bool close = frame.consume_key_press(Key::W, k_mod_ctrl);
    const bool quit = frame.consume_key_press(Key::Q, k_mod_ctrl);
    const bool copy = frame.consume_key_press(Key::C, k_mod_ctrl | k_mod_shift);
    if (open) open_font_dialog();
    if (export_) export_review();
    if (import) import_review_dialog();
    if (reload) reload_font();
    if (close) close_font();
    if (quit) frame.services().request_close();
    if (copy) copy_fix_list(frame);
}

void App::single_key_shortcuts(FrameContext& frame) {
    const auto press = [&frame](Key key) { return frame.consume_key_press(key, 0, k_mod_ctrl); };
    const bool space = press(Key::Space), right = press(Key::Right), enter = press(Key::Enter);
    const bool left = press(Key::Left), x = press(Key::X), c = press(Key::C), n = press(Key::N);
    const bool p = press(Key::P), a = press(Key::A), g = press(Key::G), slash = press(Key::Slash);
    const bool r = press(Key::R), l = press(Key::L), zero = press(Key::Num0), plus = press(Key::Plus);
    const bool equals = press(Key::Equals), minus = press(Key::Minus), escape = press(Key::Escape);

    if (r) {
        mark_mode = !mark_mode;
        selected_mark.reset();
    }
    if (l) {
        set_review_mode(!joins);
        return;
    }
    if (escape) {
        mark_mode = false;
        selected_mark.reset();
    }
    if (zero) {
        zoom = 1;
        pan.reset();
    }
    if (plus || equals) set_zoom(zoom * 1.5f);
    if (minus) set_zoom(zoom / 1.5f);
    // The field about to take the focus must not receive the key that gave it.
    if (n || slash) frame.consume_texts({"/", "N", "n"});
    if (space || right || enter) approve_next();
    if (left) step_back();
    if (x || c) toggle_fix();
    if (n) focus_note = true;
    if (p) settings.points = !settings.points;
    if (a && previous) show_old = !show_old;
    if (g && previous) settings.ghost = !settings.ghost;
    if (slash) focus_goto = true;
}

void App::run_menu_actions(const MenuActions& menu, FrameContext& frame) {
    if (menu.mode) set_review_mode(*menu.mode);
    if (menu.open) open_font_dialog();
    if (menu.open_ufo_folder) ufo_folder_dialog();
    if (menu.recent) {
        std::vector<std::filesystem::path> paths(menu.recent->begin(), menu.recent->end());
        open_fonts(paths);
    }
    if (menu.reload) reload_font();
    if (menu.compare) previous_version_dialog();
    if (menu.stop_comparing) stop_comparing();
    if (menu.export_) export_review();
    if (menu.import) import_review_dialog();
    if (menu.copy_list) copy_fix_list(frame);
    if (menu.close) close_font();
    if (menu.quit) frame.services().request_close();
    if (menu.approve) approve_next();
    if (menu.toggle_fix) toggle_fix();
    if (menu.write_note) focus_note = true;
    if (menu.previous) step_back();
    if (menu.new_pass) new_pass_from_fixes();
    if (menu.delete_pass) confirm_delete_pass();
    if (menu.clear_pass) confirm_clear_pass();
    if (menu.theme) set_theme(frame.toolkit, *menu.theme);
    if (menu.lang) set_language(*menu.lang);
    if (menu.toggle_style) toggle_style_hidden(*menu.toggle_style);
    if (menu.help) {
        m_platform->dialogs().open_url(std::string(k_help_base) + "/" +
                                       std::string(tr(lang, "outils.html", "en/outils.html")));
    }
}

void App::run_header_choices(const HeaderChoices& choices, FrameContext& frame) {
    run_menu_actions(choices.menu, frame);
    if (choices.mode_tab) set_review_mode(*choices.mode_tab);
    if (choices.pass) select_pass(*choices.pass);
    if (choices.new_pass) new_pass_from_fixes();
    if (choices.close) close_font();
}

void App::run_action_word(std::string_view word) {
    if (word == "fix") toggle_fix();
    else if (word == "back") step_back();
    else if (word == "next") approve_next();
}

// ---- scripted runs ----------------------------------------------------------------------------

void App::raw_input_hook(RawInput& input) { replay_scripted_keys(input); }

void App::replay_scripted_keys(RawInput& input) {
    if (!font) return;
    ++script_frames;
    if (script_frames < k_first_scripted_frame || script_frames % k_scripted_spacing != 0) return;
    if (scripted_keys.empty()) {
        if (export_path) {
            const std::filesystem::path path = *export_path;
            export_path.reset();
            export_review_to(path);
        }
        return;
    }
    const std::string entry = scripted_keys.front();
    scripted_keys.erase(scripted_keys.begin());
    const std::string_view e = entry;
    const auto press_and_release = [&input](Key key) {
        input.events.push_back(KeyEvent{key, true, false, 0});
        input.events.push_back(KeyEvent{key, false, false, 0});
    };

    if (e.starts_with("mark:")) {
        std::vector<std::string_view> parts;
        std::string_view rest = e.substr(5);
        while (parts.size() < 3) {
            const std::size_t cut = rest.find(';');
            if (cut == std::string_view::npos) break;
            parts.push_back(rest.substr(0, cut));
            rest.remove_prefix(cut + 1);
        }
        parts.push_back(rest);
        const std::optional<std::size_t> item = current_item();
        if (parts.size() != 4 || !item) return;
        const double x = parse_number<double>(parts[0]).value_or(0);
        const double y = parse_number<double>(parts[1]).value_or(0);
        add_mark(*item, x, y, parts[2]);
        if (const auto mark = std::exchange(selected_mark, std::nullopt)) set_mark_note(*item, *mark, parts[3]);
    } else if (e.starts_with("zoom:")) {
        reset_view_on_item_change();
        const std::string_view rest = e.substr(5);
        const std::size_t at = rest.find('@');
        set_zoom(parse_number<float>(rest.substr(0, at)).value_or(1));
        if (at != std::string_view::npos) {
            const std::string_view where = rest.substr(at + 1);
            const std::size_t cut = where.find(';');
            const auto x = parse_number<double>(where.substr(0, cut));
            const auto y = cut == std::string_view::npos ? std::nullopt : parse_number<double>(where.substr(cut + 1));
            if (x && y) pan = std::pair(*x, *y);
        }
    } else if (e.starts_with("text:")) {
        input.events.push_back(TextEvent{std::string(e.substr(5))});
    } else {
        static constexpr std::pair<std::string_view, Key> named[] = {
            {"left", Key::Left}, {"right", Key::Right}, {"space", Key::Space},
            {"enter", Key::Enter}, {"slash", Key::Slash}, {"escape", Key::Escape}};
        for (const auto& [name, key] : named) {
            if (e == name) {
                press_and_release(key);
                return;
            }
        }
        std::string upper(e);
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        if (const auto key = key_from_name(upper)) press_and_release(*key);
    }
}

bool App::ready_for_screenshot() {
    if (!scripted_keys.empty() || export_path) return false;
    if (!font) return true;
    if (joins && measured_count < font->items.size() * visible_styles().size()) return false;
    return !compile_pending(*font);
}

void App::screenshot_mode_tick(FrameContext& frame) {
    if (!screenshot_path) return;
    if (frame.screenshot) {
        if (core::Result<void> written = write_png(*screenshot_path, *frame.screenshot); !written) {
            m_platform->error_line(written.error());
            if (exit_status) *exit_status = 1;
        }
        if (std::getenv(k_data_env.data())) save_review();
        dirty = false;
        frame.services().request_close();
        return;
    }
    frame.services().request_repaint_after(0);
    if (m_screenshot_requested) return;
    if (++screenshot_frames < k_screenshot_frame) return;
    bool ready = ready_for_screenshot();
    if (!ready) {
        // Never wait forever: a font that could not be opened leaves scripted keys that never
        // run; after a while the run takes what the window shows and reports the failure.
        if (m_screenshot_wait_start < 0) m_screenshot_wait_start = now;
        if (now - m_screenshot_wait_start > k_screenshot_patience) {
            m_platform->error_line(std::string(tr(lang, "capture prise avant que la fenêtre soit prête",
                                                  "screenshot taken before the window was ready")));
            if (exit_status) *exit_status = 1;
            ready = true;
        }
    }
    if (!ready) {
        screenshot_frames = k_screenshot_frame - 1;
        return;
    }
    m_screenshot_requested = true;
    frame.services().request_screenshot();
}

}  // namespace control
