// Alternates of the automatic block: repeated letters varied, named alternates, stylistic sets.
#include <algorithm>
#include <array>
#include <map>

#include "features/producers.h"
#include "model/names.h"

namespace core::auto_fea {

namespace {

// Builds one calt lookup that chains each base's numbered alternates. For "a" with a.alt1 and
// a.alt2 it writes "sub a a' by a.alt1;" and then "sub a.alt1 a' by a.alt2;". Each repeat of the
// base after the previous form therefore takes the next alternate.
void add_repeat_alternates(const Inputs& in, Parts& out) {
    // Base to its numbered alternates; the names arrive in byte-wise order.
    std::map<std::string, std::vector<std::string>> groups;
    for (const SuffixedName& s : in.suffixed) {
        // Only suffixes longer than "alt" that start with it and have a nonzero alt_number are
        // kept. The bare "a.alt" is left out here, and alt and alt1 also feed salt below.
        if (s.suffix.size() <= 3 || !s.suffix.starts_with("alt") || alt_number(s.name) == 0) continue;
        if (in.is_exported(s.base)) groups[s.base].push_back(s.name);
    }
    if (groups.empty()) return;
    std::vector<std::string> lines{"    lookup calt_repeat {"};
    for (auto& [base, alternates] : groups) {
        // Orders by alt_number rather than by byte order. Because the sort is stable, names with
        // equal numbers keep the byte order they arrived in.
        std::stable_sort(alternates.begin(), alternates.end(),
                         [](const std::string& a, const std::string& b) { return alt_number(a) < alt_number(b); });
        std::string previous = base;
        for (const std::string& alternate : alternates) {
            lines.push_back("        sub " + previous + " " + base + "' by " + alternate + ";");
            previous = alternate;
        }
    }
    lines.push_back("    } calt_repeat;");
    out.add_block("calt", std::move(lines));
}

/// Single substitutions, except where a base has several alternates: one
/// glyph cannot be substituted twice, so those take "sub a from [...]".
std::vector<std::string> alternate_lines(const std::vector<NamePair>& pairs) {
    std::vector<std::string> lines;
    // Pairs with one base must be adjacent, which holds because the pairs come sorted. For example
    // (a, a.x), (a, a.y), (b, b.x) gives "sub a from [a.x a.y];" and then "sub b by b.x;".
    for (std::size_t i = 0; i < pairs.size();) {
        std::size_t end = i + 1;
        while (end < pairs.size() && pairs[end].first == pairs[i].first) ++end;
        if (end - i == 1) {
            lines.push_back("    sub " + pairs[i].first + " by " + pairs[i].second + ";");
        } else {
            std::string line = "    sub " + pairs[i].first + " from [";
            for (std::size_t k = i; k < end; ++k) line += (k > i ? " " : "") + pairs[k].second;
            lines.push_back(line + "];");
        }
        i = end;
    }
    return lines;
}

}  // namespace

void add_alternates(const Inputs& in, Parts& out) {
    add_repeat_alternates(in, out);
    // add_block drops an empty list, so a tag with no pairs writes no feature.
    for (std::string_view tag : {"case", "salt", "swsh", "titl", "hist"}) {
        std::vector<NamePair> pairs = in.pairs(tag);
        if (tag == "salt") {
            for (std::string_view more : {"alt", "alt1"}) {
                std::vector<NamePair> extra = in.pairs(more);
                pairs.insert(pairs.end(), extra.begin(), extra.end());
            }
            // The alt and alt1 pairs are appended after the salt ones. Sorting again puts every
            // pair of one base side by side, which alternate_lines needs for its grouping.
            std::sort(pairs.begin(), pairs.end());
            pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        }
        out.add_block(std::string(tag), alternate_lines(pairs));
    }
    for (int n = 1; n <= 20; ++n) {
        // Two digits always: n = 3 gives "ss03" and n = 12 gives "ss12". Stylistic sets use plain
        // one-line substitutions, without "from" grouping.
        const std::string tag = (n < 10 ? "ss0" : "ss") + std::to_string(n);
        out.add_block(tag, substitution_lines(in.pairs(tag)));
    }
}

}  // namespace core::auto_fea

