#include "json/long_list.h"

#include <algorithm>
#include <string>

namespace core::json::detail {

namespace {

constexpr unsigned kMostThreads = 8;
// Parts for each thread: a thread slowed by other work leaves the later parts to
// the threads that are done.
constexpr unsigned kPartsPerThread = 4;

}  // namespace

unsigned list_part_threads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min(cores, kMostThreads);
}

std::vector<std::size_t> list_part_starts(std::string_view text, std::size_t first, std::size_t from) {
    std::vector<std::size_t> starts;
    const unsigned threads = list_part_threads();
    if (threads == 0 || from >= text.size() || first > from || text.size() - from < 2 * kListPartBytes) return starts;
    // The separator before each element: a comma, then what comes between the line
    // break before the first element and its first byte, that byte included.
    std::size_t line = first;
    while (line > 0 && (text[line - 1] == ' ' || text[line - 1] == '\t')) --line;
    if (line == 0 || text[line - 1] != '\n') return starts;
    --line;
    if (line > 0 && text[line - 1] == '\r') --line;
    std::string separator = ",";
    separator.append(text.substr(line, first + 1 - line));

    // Each search starts past the last start found: the text is searched once at
    // most, also when the list ends long before it.
    const std::size_t rest = text.size() - from;
    const std::size_t count = std::min<std::size_t>(std::size_t{threads} * kPartsPerThread, rest / kListPartBytes);
    const std::size_t span = rest / count;
    for (std::size_t k = 1; k < count; ++k) {
        const std::size_t found = text.find(separator, std::max(from + k * span, starts.empty() ? from : starts.back()));
        if (found == std::string_view::npos) break;
        const std::size_t start = found + separator.size() - 1;
        if (starts.empty() || start > starts.back()) starts.push_back(start);
    }
    return starts;
}

}  // namespace core::json::detail
