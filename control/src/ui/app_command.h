// A request for one operation of the application object: what every screen, shortcut and
// scripted step answers with, and what `App::run` alone carries out, in the order made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/lang.h"
#include "base/review_mode.h"
#include "base/zoom.h"
#include "record/status_filter.h"

namespace control {

/// The operations, one small record each, holding what the operation needs.
namespace cmd {

// Files and the review.
struct OpenFontDialog { bool operator==(const OpenFontDialog&) const = default; };
struct UfoFolderDialog { bool operator==(const UfoFolderDialog&) const = default; };
struct OpenFonts {
    std::vector<std::filesystem::path> paths;
    bool operator==(const OpenFonts&) const = default;
};
struct ReloadFont { bool operator==(const ReloadFont&) const = default; };
struct PreviousVersionDialog { bool operator==(const PreviousVersionDialog&) const = default; };
struct StopComparing { bool operator==(const StopComparing&) const = default; };
struct ExportReview { bool operator==(const ExportReview&) const = default; };
struct ImportReviewDialog { bool operator==(const ImportReviewDialog&) const = default; };
struct CopyFixList { bool operator==(const CopyFixList&) const = default; };
struct CloseFont { bool operator==(const CloseFont&) const = default; };
struct Quit { bool operator==(const Quit&) const = default; };

// Items and passes.
struct ApproveNext { bool operator==(const ApproveNext&) const = default; };
struct ToggleFix { bool operator==(const ToggleFix&) const = default; };
struct StepBack { bool operator==(const StepBack&) const = default; };
/// The note field's text changed: it becomes the current item's note.
struct CommitNote { bool operator==(const CommitNote&) const = default; };
struct NewPassFromFixes { bool operator==(const NewPassFromFixes&) const = default; };
struct ConfirmDeletePass { bool operator==(const ConfirmDeletePass&) const = default; };
struct ConfirmClearPass { bool operator==(const ConfirmClearPass&) const = default; };
struct SelectPass {
    std::size_t index = 0;  ///< from 0
    bool operator==(const SelectPass&) const = default;
};
struct SetReviewMode {
    ReviewMode mode = ReviewMode::Glyphs;
    bool operator==(const SetReviewMode&) const = default;
};
struct SwitchReviewMode { bool operator==(const SwitchReviewMode&) const = default; };

// The view and the settings.
struct ToggleMarkMode { bool operator==(const ToggleMarkMode&) const = default; };
struct EndMarkMode { bool operator==(const EndMarkMode&) const = default; };
struct ResetZoom { bool operator==(const ResetZoom&) const = default; };
struct ZoomIn { bool operator==(const ZoomIn&) const = default; };
struct ZoomOut { bool operator==(const ZoomOut&) const = default; };
/// The drawing's zoom and centre as the pointer left them (wheel, pinch, drag, double click).
struct SetZoom {
    ZoomStep step;
    bool operator==(const SetZoom&) const = default;
};
/// The texts of N and slash typed in the frame they open their field in are not typed.
struct SwallowFocusKeyTexts { bool operator==(const SwallowFocusKeyTexts&) const = default; };
struct FocusNote { bool operator==(const FocusNote&) const = default; };
struct FocusGoto { bool operator==(const FocusGoto&) const = default; };
struct TogglePoints { bool operator==(const TogglePoints&) const = default; };
struct ToggleContext { bool operator==(const ToggleContext&) const = default; };
struct ToggleShowOld { bool operator==(const ToggleShowOld&) const = default; };
struct ToggleGhost { bool operator==(const ToggleGhost&) const = default; };
struct ToggleStyleHidden {
    std::size_t style = 0;  ///< the style's index in the font
    bool operator==(const ToggleStyleHidden&) const = default;
};
struct SetTheme {
    Theme theme = Theme::Dark;
    bool operator==(const SetTheme&) const = default;
};
struct SetLanguage {
    Lang lang = Lang::Fr;
    bool operator==(const SetLanguage&) const = default;
};
struct OpenHelpPage {
    std::string url;
    bool operator==(const OpenHelpPage&) const = default;
};

// The navigation bar.
/// Enter in the go-to field, with the field's text.
struct GoToFromField {
    std::string text;
    bool operator==(const GoToFromField&) const = default;
};
struct ChooseStatusFilter {
    StatusFilter filter = StatusFilter::All;
    bool operator==(const ChooseStatusFilter&) const = default;
};
struct ChooseGroupFilter {
    std::optional<std::uint64_t> group;  ///< none for all groups
    bool operator==(const ChooseGroupFilter&) const = default;
};

// The side panel.
struct RevealPosition {
    std::size_t position = 0;  ///< a position in the current list
    bool operator==(const RevealPosition&) const = default;
};
struct PickGroup {
    std::uint64_t group = 0;
    bool operator==(const PickGroup&) const = default;
};

// The review body.
struct AddMark {
    std::size_t item = 0;  ///< the font item
    double x = 0, y = 0;   ///< where, in font units
    std::string style;     ///< the style's name, the mark's column
    bool operator==(const AddMark&) const = default;
};
struct RemoveMark {
    std::size_t item = 0;
    std::size_t mark = 0;  ///< its index among the item's marks
    bool operator==(const RemoveMark&) const = default;
};
struct SetMarkNote {
    std::size_t item = 0;
    std::size_t mark = 0;
    std::string note;
    bool operator==(const SetMarkNote&) const = default;
};
struct ShowEverything { bool operator==(const ShowEverything&) const = default; };
/// A mark clicked: it becomes the selected mark and its note field opens on its note, taking
/// the keyboard; what is typed until it has is held for it.
struct OpenMarkNote {
    std::size_t item = 0;
    std::size_t mark = 0;
    /// The field, drawn in the frame of the click, already asked for the keyboard.
    bool keyboard_asked = false;
    bool operator==(const OpenMarkNote&) const = default;
};

}  // namespace cmd

using AppCommand = std::variant<
    cmd::OpenFontDialog, cmd::UfoFolderDialog, cmd::OpenFonts, cmd::ReloadFont, cmd::PreviousVersionDialog,
    cmd::StopComparing, cmd::ExportReview, cmd::ImportReviewDialog, cmd::CopyFixList, cmd::CloseFont, cmd::Quit,
    cmd::ApproveNext, cmd::ToggleFix, cmd::StepBack, cmd::CommitNote, cmd::NewPassFromFixes, cmd::ConfirmDeletePass,
    cmd::ConfirmClearPass, cmd::SelectPass, cmd::SetReviewMode, cmd::SwitchReviewMode, cmd::ToggleMarkMode,
    cmd::EndMarkMode, cmd::ResetZoom, cmd::ZoomIn, cmd::ZoomOut, cmd::SetZoom, cmd::SwallowFocusKeyTexts,
    cmd::FocusNote, cmd::FocusGoto, cmd::TogglePoints, cmd::ToggleContext, cmd::ToggleShowOld, cmd::ToggleGhost,
    cmd::ToggleStyleHidden, cmd::SetTheme, cmd::SetLanguage, cmd::OpenHelpPage, cmd::GoToFromField,
    cmd::ChooseStatusFilter, cmd::ChooseGroupFilter, cmd::RevealPosition, cmd::PickGroup, cmd::AddMark,
    cmd::RemoveMark, cmd::SetMarkNote, cmd::ShowEverything, cmd::OpenMarkNote>;

/// The commands whose flag is set, in the order given.
inline std::vector<AppCommand> commands_when(std::initializer_list<std::pair<bool, AppCommand>> wanted) {
    std::vector<AppCommand> commands;
    for (const auto& [set, command] : wanted) {
        if (set) commands.push_back(command);
    }
    return commands;
}

}  // namespace control
