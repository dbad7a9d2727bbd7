// The Glyphs property-list parser, and every query the Glyphs reader puts to what it
// parsed, on every value of the tree.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "glyphs/plist.h"

namespace {

using core::glyphs::PlistValue;

// The fast reading of a short decimal gives the value the full reading gives.
void check_numbers(std::string_view text) {
    double fast = 0;
    const char* end = core::glyphs::scan_short_decimal(text.data(), text.data() + text.size(), fast);
    if (!end) return;
    const std::string_view number = text.substr(0, static_cast<std::size_t>(end - text.data()));
    const std::optional<double> full = core::glyphs::parse_number(number);
    fuzz::check(full && *full == fast, "a short decimal reads otherwise in full", number);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const core::Result<core::glyphs::Plist> plist = core::glyphs::parse_plist(fuzz::as_text(data, size));
    if (!plist) {
        fuzz::check(!plist.error().empty(), "a refused property list says nothing");
        return 0;
    }
    // Walked with a stack of its own: no nesting the parser accepts can overflow this.
    std::vector<PlistValue> pending{plist->root()};
    while (!pending.empty()) {
        const PlistValue value = pending.back();
        pending.pop_back();
        fuzz::check(value.present(), "a child of the tree is absent");
        if (value.is_string()) {
            check_numbers(value.text());
            value.number();
            value.integer();
            value.flag(false);
        }
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value.is_dict()) fuzz::check(value[value.key_at(i)].present(), "a key does not find its entry");
            pending.push_back(value[i]);
        }
        fuzz::check(!value[value.size()].present(), "a value past the end is present");
    }
    return 0;
}
