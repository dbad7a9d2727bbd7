// Feature code with its `include` statements replaced by the files they name.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace core {

/// The feature compiler stops at an include met while this many files are open
/// (the top one counted), with "Too many recursive includes".
inline constexpr int k_max_open_feature_files = 5;

/// The most bytes the expanded code, and any one included file, may hold.
inline constexpr std::size_t k_max_feature_text_bytes = std::size_t{64} << 20;

/// The most bytes the included files may hold together, each counted as at
/// least `k_feature_file_charge` bytes, so that many tiny files are bounded too.
inline constexpr std::size_t k_max_feature_read_bytes = std::size_t{256} << 20;
inline constexpr std::size_t k_feature_file_charge = 4096;

/// From line `line` of an expanded text on (counted from 0), the lines are
/// those of `file` from its line `file_line` on; the first of them stands
/// `shift` characters left of its place in the file (the rest of a line after
/// an include).
struct FeatureLineOrigin {
    std::size_t line = 0;
    std::string file;
    std::size_t file_line = 0;
    std::size_t shift = 0;

    bool operator==(const FeatureLineOrigin&) const = default;
};

/// Feature code with its includes taken in, and where each of its lines was written.
struct ExpandedFeatures {
    std::string text;
    std::vector<FeatureLineOrigin> origins;  ///< by increasing `line`; the first at line 0

    /// "{file}:{line}:{column}" of the designer's file for a line and column of
    /// `text`, both counted from 1 as the compiler counts them.
    std::string place(std::size_t line, std::size_t column) const;
};

/// The code with every `include(file)` statement replaced by the text of that
/// file, itself expanded, so that the code compiles from any folder. A relative
/// name resolves against `folder`, at every depth, as the feature compiler
/// resolves the includes of a UFO against the folder holding it; an absolute
/// name stands by itself. An include found in a comment or a string is text,
/// not a statement. Each included text starts a line of its own and the
/// including line goes on on the next, so that every line and column maps back
/// to the file that holds it; `code_file` names the code itself.
/// With an empty `folder`, only absolute names are taken in: a relative one stays as written.
///
/// Fails, as the compiler would for the designer's own source, with a text that
/// begins with the including file, line and column ("{file}:{line}:{column}: "):
/// "Too many recursive includes" for an include met with
/// `k_max_open_feature_files` files open (cycles and self-includes end there),
/// "The following feature file should be included but cannot be found: {name}",
/// "[Errno {n}] {system text}: '{path}'" for a directory, a symbolic-link loop
/// or another system fault; and refuses, without reading it, a file that is not
/// a regular file ("inclusion refusée : « {path} » n'est pas un fichier
/// ordinaire") or holds more than `k_max_feature_text_bytes` ("… dépasse 64 Mo"),
/// and an include past the bounds on the text built or the bytes read.
Result<ExpandedFeatures> expand_feature_includes(std::string_view code, const std::filesystem::path& folder,
                                                 const std::string& code_file);

/// Every file the code's includes name, at every depth, resolved as
/// `expand_feature_includes` resolves them (the path the compiler opens): each once, in the order met, those that cannot be read (missing ones
/// among them) too, though what they would include is not known. Never fails:
/// what the expansion would refuse is passed over, each file taken in at most
/// once, within the expansion's bounds on depth and bytes read.
std::vector<std::filesystem::path> feature_include_files(std::string_view code, const std::filesystem::path& folder);

/// The compiler's message with every place in `copy` (the written copy of the
/// expanded code: "{copy}:{line}:{column}") named by the designer's own file
/// and line instead.
std::string name_designer_places(std::string_view message, std::string_view copy, const ExpandedFeatures& features);

}  // namespace core
