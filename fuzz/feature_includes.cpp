// Feature code and the files it includes, cut at "%%" lines: the code first, then the
// files f1.fea, f2.fea… of its folder; expanded as a compilation expands them, and every
// line of the result traced back to the file that holds it.
#include <algorithm>
#include <filesystem>
#include <string>

#include "features/feature_includes.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path folder = fuzz::scratch_folder("feature_includes") / "source";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::vector<std::string_view> members = fuzz::split_members(fuzz::as_text(data, size));
    for (std::size_t i = 1; i < members.size(); ++i)
        fuzz::write_member(folder / fuzz::numbered_name("f", i, ".fea"), members[i]);
    const core::Result<core::ExpandedFeatures> expanded =
        core::expand_feature_includes(members.front(), folder, "features.fea");
    if (!expanded) {
        fuzz::check(!expanded.error().empty(), "an include refused says nothing");
        return 0;
    }
    fuzz::check(!expanded->origins.empty() && expanded->origins.front().line == 0,
                "the expanded code does not start in a file");
    fuzz::check(std::is_sorted(expanded->origins.begin(), expanded->origins.end(),
                               [](const auto& a, const auto& b) { return a.line < b.line; }),
                "the lines' origins are out of order");
    const std::size_t lines = static_cast<std::size_t>(std::count(expanded->text.begin(), expanded->text.end(), '\n')) + 1;
    for (const std::size_t line : {std::size_t{1}, lines / 2 + 1, lines}) {
        fuzz::check(!expanded->place(line, 1).empty(), "a line of the expanded code has no place");
        const std::string message = "copy.fea:" + std::to_string(line) + ":1: syntax error";
        core::name_designer_places(message, "copy.fea", *expanded);
    }
    return 0;
}
