// Small capitals of the automatic block: ".sc", ".smcp" and ".c2sc" glyphs.
#include "features/producers.h"

namespace core::auto_fea {

namespace {

// Names that reach the generator are ASCII (see `fea_glyph_name_ok`), so the
// capitals and their case mapping are those of ASCII.
bool starts_with_capital(std::string_view name) { return !name.empty() && name[0] >= 'A' && name[0] <= 'Z'; }

std::string capitalized(std::string_view name) {
    std::string out(name);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

}  // namespace

void add_small_capitals(const Inputs& in, Parts& out) {
    std::vector<NamePair> smcp;
    std::vector<NamePair> c2sc;
    for (const SuffixedName& s : in.suffixed) {
        if (s.suffix == "c2sc") {
            if (in.is_exported(s.base)) c2sc.emplace_back(s.base, s.name);
            continue;
        }
        if (s.suffix != "sc" && s.suffix != "smcp") continue;
        if (starts_with_capital(s.base)) {
            if (in.is_exported(s.base)) c2sc.emplace_back(s.base, s.name);
            continue;
        }
        if (in.is_exported(s.base)) smcp.emplace_back(s.base, s.name);
        // The capital takes the lowercase form's small capital.
        const std::string capital = capitalized(s.base);
        if (capital != s.base && in.is_exported(capital)) c2sc.emplace_back(capital, s.name);
    }
    // a.sc and a.smcp, or A.sc and a.sc, compete for one glyph: the first in
    // name order wins.
    keep_first_per_base(smcp);
    keep_first_per_base(c2sc);
    out.add_block("smcp", substitution_lines(smcp));
    out.add_block("c2sc", substitution_lines(c2sc));
}

}  // namespace core::auto_fea
