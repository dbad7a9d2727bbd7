#include "app/frame_update.h"

#include <cmath>

#include "app/shortcuts.h"
#include "ui/frame_layout.h"

namespace control {

namespace {

// Quit and the focus keys' texts act on the frame; everything else is the application's.
void run_commands(FrameHost& host, FrameContext& frame, const std::vector<AppCommand>& commands) {
    for (const AppCommand& command : commands) {
        switch (command.kind) {
            case AppCommand::Quit: frame.services().request_close(); break;
            case AppCommand::SwallowFocusKeyTexts: frame.consume_texts({"/", "N", "n"}); break;
            default: host.run(command, frame); break;
        }
    }
}

// The top bar, its requests, then the panels of the font (or its absence), the central last.
void run_panels(FrameHost& host, FrameContext& frame) {
    const Rect top = frame_layout(frame.window_w, frame.window_h, false).top_bar;
    ThemePalette p = host.palette();
    begin_panel("##top-bar", top, p[2], 0, 0, PanelEdge::Bottom, p[7]);
    const TopBarRequests requests = host.top_bar(frame, top);
    end_panel();
    run_commands(host, frame, top_bar_commands(requests, host.lang()));

    // The top bar's requests may have opened or closed a font: the rest of the frame follows.
    const bool font = host.font_loaded();
    const FrameLayout layout = frame_layout(frame.window_w, frame.window_h, font);
    if (font) {
        p = host.palette();
        begin_panel("##nav-bar", *layout.nav_bar, p[2], 10, 0, PanelEdge::Bottom, p[7]);
        host.nav_bar(frame, *layout.nav_bar);
        end_panel();

        host.status_bar(frame, layout.status_bar);

        p = host.palette();
        begin_panel("##item-bar", *layout.item_bar, p[2], 12, 0, PanelEdge::Top, p[7]);
        const std::optional<std::string> word = host.item_bar(frame, *layout.item_bar);
        end_panel();
        if (word) {
            if (auto command = item_word_command(*word)) host.run(*command, frame);
        }

        p = host.palette();
        begin_panel("##side-panel", *layout.side_panel, p[2], 0, 0, PanelEdge::Left, p[7]);
        host.side_panel(frame, *layout.side_panel);
        end_panel();
    } else {
        host.status_bar(frame, layout.status_bar);
    }

    p = host.palette();
    begin_panel("##central", layout.central, p[1], 0, 0, PanelEdge::None, 0);
    host.central_panel(frame, font, layout.central);
    end_panel();
}

}  // namespace

std::vector<AppCommand> top_bar_commands(const TopBarRequests& requests, Lang lang) {
    using C = AppCommand;
    const MenuActions& m = requests.menu;
    std::vector<AppCommand> commands;
    auto push = [&](C::Kind kind) -> AppCommand& { return commands.emplace_back(AppCommand{kind}); };
    auto add = [&](bool wanted, C::Kind kind) {
        if (wanted) push(kind);
    };
    if (m.mode_choice) push(C::SetReviewMode).mode = *m.mode_choice;
    add(m.open_font, C::OpenFontDialog);
    add(m.open_ufo_folder, C::UfoFolderDialog);
    if (m.open_recent) {
        AppCommand& open = push(C::OpenFonts);
        for (const std::string& text : *m.open_recent) open.paths.emplace_back(text);
    }
    add(m.reload, C::ReloadFont);
    add(m.compare, C::PreviousVersionDialog);
    add(m.stop_compare, C::StopComparing);
    add(m.export_review, C::ExportReview);
    add(m.import_review, C::ImportReviewDialog);
    add(m.copy_list, C::CopyFixList);
    add(m.close, C::CloseFont);
    add(m.quit, C::Quit);
    add(m.approve, C::ApproveNext);
    add(m.flag_fix, C::ToggleFix);
    add(m.write_note, C::FocusNote);
    add(m.previous_item, C::StepBack);
    add(m.new_pass, C::NewPassFromFixes);
    add(m.delete_pass, C::ConfirmDeletePass);
    add(m.clear_pass, C::ConfirmClearPass);
    if (m.theme_choice) push(C::SetTheme).theme = *m.theme_choice;
    if (m.language_choice) push(C::SetLanguage).lang = *m.language_choice;
    if (m.style_toggle) push(C::ToggleStyleHidden).index = *m.style_toggle;
    if (m.help_page) push(C::OpenHelpPage).url = help_page_url(lang);

    const ModeTabRequests& t = requests.tabs;
    if (t.mode) push(C::SetReviewMode).mode = *t.mode;
    if (t.pass) push(C::SelectPass).index = *t.pass;
    add(t.new_pass, C::NewPassFromFixes);
    add(requests.close, C::CloseFont);
    return commands;
}

std::optional<AppCommand> item_word_command(std::string_view word) {
    if (word == "fix") return AppCommand{AppCommand::ToggleFix};
    if (word == "back") return AppCommand{AppCommand::StepBack};
    if (word == "next") return AppCommand{AppCommand::ApproveNext};
    return std::nullopt;
}

std::string help_page_url(Lang lang) {
    return std::string(k_site_address) + "/" + std::string(tr(lang, "outils.html", "en/outils.html"));
}

std::optional<WindowSize> tracked_window_size(WindowSize stored, float window_w, float window_h) {
    // A minimised window (or a frame with no window) has no size worth keeping; NaN compares
    // false and is never kept either.
    if (!(window_w > 0 && window_h > 0)) return std::nullopt;
    if (std::fabs(window_w - stored.w) > 1 || std::fabs(window_h - stored.h) > 1) return WindowSize{window_w, window_h};
    return std::nullopt;
}

void run_frame(FrameHost& host, FrameContext& frame) {
    host.app_logic(frame);

    run_commands(host, frame, command_shortcut_commands(take_command_shortcuts(frame)));

    if (host.font_loaded() && !frame.widget_has_keyboard) {
        // What follows N or slash in the frame is typed into the field they open, not run.
        std::vector<InputEvent> typed;
        if (const auto opener = first_field_opener(frame)) typed = take_keys_for_opened_field(frame, *opener);
        run_commands(host, frame, single_key_commands(take_single_key_presses(frame)));
        if (!typed.empty()) host.hold_keys(std::move(typed));
    }

    if (frame.toolkit) run_panels(host, frame);

    host.screenshot_mode_tick(frame);

    if (!host.screenshot_mode()) {
        if (auto size = tracked_window_size(host.window_size_setting(), frame.window_w, frame.window_h)) {
            host.set_window_size_setting(*size);
        }
    }
}

}  // namespace control
