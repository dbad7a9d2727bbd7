/*
 * Turns one AppCommand into the App operation its kind names, taking arguments from the command's
 * payload fields or from the frame. Most cases call an App method, while the mark-mode, focus and
 * display toggles change App fields directly. Quit and text swallowing go to the frame instead of
 * the App.
 */
#include "app/app_commands.h"

#include "app/app.h"
#include "app/shortcuts.h"

namespace control {

// A single switch on c.kind; each case runs one operation and breaks, so a command never falls
// through into another.
void run_app_command(App& app, const AppCommand& c, FrameContext& frame) {
    switch (c.kind) {
        case AppCommand::OpenFontDialog: app.open_font_dialog(); break;
        case AppCommand::UfoFolderDialog: app.ufo_folder_dialog(); break;
        case AppCommand::OpenFonts: app.open_fonts(c.paths); break;
        case AppCommand::ReloadFont: app.reload_font(); break;
        case AppCommand::PreviousVersionDialog: app.previous_version_dialog(); break;
        case AppCommand::StopComparing: app.stop_comparing(); break;
        case AppCommand::ExportReview: app.export_review(); break;
        case AppCommand::ImportReviewDialog: app.import_review_dialog(); break;
        case AppCommand::CopyFixList: app.copy_fix_list(frame); break;
        case AppCommand::CloseFont: app.close_font(); break;
        // Quitting asks the frame's services to close rather than going through the App.
        case AppCommand::Quit: frame.services().request_close(); break;

        case AppCommand::ApproveNext: app.approve_next(); break;
        case AppCommand::ToggleFix: app.toggle_fix(); break;
        case AppCommand::StepBack: app.step_back(); break;
        case AppCommand::NewPassFromFixes: app.new_pass_from_fixes(); break;
        case AppCommand::ConfirmDeletePass: app.confirm_delete_pass(); break;
        case AppCommand::ConfirmClearPass: app.confirm_clear_pass(); break;
        case AppCommand::SelectPass: app.select_pass(c.index); break;
        case AppCommand::SetReviewMode: app.set_review_mode(c.joins); break;
        // Switching reads the App's current joins value and passes its negation, so two switches
        // return to the starting mode.
        case AppCommand::SwitchReviewMode: app.set_review_mode(!app.joins); break;

        // Entering or leaving mark mode also drops the selected mark, so no selection carries over
        // across the change.
        case AppCommand::ToggleMarkMode:
            app.mark_mode = !app.mark_mode;
            app.selected_mark.reset();
            break;
        case AppCommand::EndMarkMode:
            app.mark_mode = false;
            app.selected_mark.reset();
            break;
        case AppCommand::ResetZoom: app.set_zoom(k_min_zoom); break;
        // Zoom steps by a factor of 1.5: from 2.0, one zoom-in gives 3.0 and one zoom-out returns
        // to 2.0.
        case AppCommand::ZoomIn: app.set_zoom(app.zoom * 1.5f); break;
        case AppCommand::ZoomOut: app.set_zoom(app.zoom / 1.5f); break;
        // Removes the typed texts "/", "N" and "n" from this frame's input.
        case AppCommand::SwallowFocusKeyTexts: frame.consume_texts({"/", "N", "n"}); break;
        // Only raises a flag on the App; no focus moves here.
        case AppCommand::FocusNote: app.focus_note = true; break;
        case AppCommand::FocusGoto: app.focus_goto = true; break;
        case AppCommand::TogglePoints: app.settings.points = !app.settings.points; break;
        case AppCommand::ToggleShowOld:
            // Without a previous version loaded, this and the ghost toggle do nothing.
            if (app.previous) app.show_old = !app.show_old;
            break;
        case AppCommand::ToggleGhost:
            if (app.previous) app.settings.ghost = !app.settings.ghost;
            break;
        case AppCommand::ToggleStyleHidden: app.toggle_style_hidden(c.index); break;
        case AppCommand::SetTheme: app.set_theme(frame.toolkit, c.theme); break;
        case AppCommand::SetLanguage: app.set_language(c.lang); break;
        case AppCommand::OpenHelpPage: app.open_url(c.url); break;
    }
}

}  // namespace control
