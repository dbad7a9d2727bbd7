// Feature code with its `include` statements replaced by the files they name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace core {

/// The code with every `include(file)` statement replaced by the text of that
/// file, itself expanded, so that the code compiles from any folder. A relative
/// name resolves against `folder`, at every depth, as the feature compiler
/// resolves the includes of a UFO against the folder holding it; an absolute
/// name stands by itself. An include found in a comment or a string is text,
/// not a statement. A file that cannot be read, and an include nested deeper
/// than the compiler follows, are left as written, so that the compiler names
/// them as it would for the designer's own source. An empty `folder` returns
/// the code unchanged.
std::string expand_feature_includes(std::string_view code, const std::filesystem::path& folder);

}  // namespace core
