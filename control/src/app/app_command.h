// A request for one operation of the application object, as the shortcuts, the menus and the
// panels of a frame make them; the frame update runs them in the order they were made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/lang.h"
#include "base/review_mode.h"
#include "record/status_filter.h"

namespace control {

struct AppCommand {
    enum Kind : std::uint8_t {
        // Files and the review.
        OpenFontDialog, UfoFolderDialog, OpenFonts, ReloadFont, PreviousVersionDialog, StopComparing,
        ExportReview, ImportReviewDialog, CopyFixList, CloseFont, Quit,
        // Items and passes.
        ApproveNext, ToggleFix, StepBack, NewPassFromFixes, ConfirmDeletePass, ConfirmClearPass, SelectPass,
        SetReviewMode, SwitchReviewMode,
        // The view and the settings.
        ToggleMarkMode, EndMarkMode, ResetZoom, ZoomIn, ZoomOut, SwallowFocusKeyTexts, FocusNote, FocusGoto,
        TogglePoints, ToggleShowOld, ToggleGhost, ToggleStyleHidden, SetTheme, SetLanguage, OpenHelpPage,
        GoToFromField, ChooseStatusFilter, ChooseGroupFilter,  // The navigation bar.
        RevealPosition, PickGroup,  // The side panel.
        AddMark, RemoveMark, SetMarkNote, ShowEverything, AwaitTextField,  // The review body.
    };

    AppCommand(Kind kind = OpenFontDialog) : kind(kind) {}

    Kind kind;
    std::vector<std::filesystem::path> paths;  ///< OpenFonts
    std::size_t index = 0;                     ///< SelectPass, ToggleStyleHidden
    ReviewMode mode = ReviewMode::Glyphs;      ///< SetReviewMode
    Theme theme = Theme::Dark;                 ///< SetTheme
    Lang lang = Lang::Fr;                      ///< SetLanguage
    std::string url;                           ///< OpenHelpPage
    std::string text;                          ///< GoToFromField: the go-to field's text; SetMarkNote: the note
    StatusFilter filter = StatusFilter::All;   ///< ChooseStatusFilter
    std::optional<std::uint64_t> group;        ///< ChooseGroupFilter (none for all groups), PickGroup
    std::size_t position = 0;                  ///< RevealPosition: a position in the current list
    std::size_t item = 0;                      ///< AddMark, RemoveMark, SetMarkNote: the font item
    std::size_t mark = 0;                      ///< RemoveMark, SetMarkNote: its index among the item's marks
    double x = 0, y = 0;                       ///< AddMark: where, in font units
    std::string style;                         ///< AddMark: the style's name, the mark's column

    bool operator==(const AppCommand&) const = default;
};

/// The commands whose flag is set, in the order given.
inline std::vector<AppCommand> commands_when(std::initializer_list<std::pair<bool, AppCommand::Kind>> wanted) {
    std::vector<AppCommand> commands;
    for (const auto& [set, kind] : wanted) {
        if (set) commands.emplace_back(kind);
    }
    return commands;
}

}  // namespace control
