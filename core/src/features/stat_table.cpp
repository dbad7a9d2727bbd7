// The style-attributes (STAT) table of the automatic block, from the axes, masters and instances.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "features/producers.h"

namespace core::auto_fea {

namespace {

struct RegisteredValue {
    std::string_view tag;
    double value;
    std::string_view name;
};

// Matched by tag and by nearness within 0.5, so a wght value of 399.7 is named "Regular".
constexpr std::array<RegisteredValue, 21> kRegisteredValues{{
    {"wght", 100, "Thin"},
    {"wght", 200, "ExtraLight"},
    {"wght", 300, "Light"},
    {"wght", 400, "Regular"},
    {"wght", 500, "Medium"},
    {"wght", 600, "SemiBold"},
    {"wght", 700, "Bold"},
    {"wght", 800, "ExtraBold"},
    {"wght", 900, "Black"},
    {"wdth", 50, "UltraCondensed"},
    {"wdth", 62.5, "ExtraCondensed"},
    {"wdth", 75, "Condensed"},
    {"wdth", 87.5, "SemiCondensed"},
    {"wdth", 100, "Normal"},
    {"wdth", 112.5, "SemiExpanded"},
    {"wdth", 125, "Expanded"},
    {"wdth", 150, "ExtraExpanded"},
    {"wdth", 200, "UltraExpanded"},
    {"ital", 0, "Roman"},
    {"ital", 1, "Italic"},
    {"slnt", 0, "Upright"},
}};

// The bound is strict, so 400.5 is not near 400.
bool near(double a, double b) { return std::abs(a - b) < 0.5; }

/// A name as a feature-file string can hold it on one line.
std::string quoted_safe(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // A double quote would end the string and a control character could break the line. Bytes
        // of 0x80 and above pass unchanged.
        if (c == '"') c = '\'';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return out;
}

/// v rounded to a whole number, halfway cases to the even neighbour.
std::string rounded_text(double v) {
    // Uses the current rounding mode, which by default gives 2.5 → "2" and 3.5 → "4".
    double r = std::nearbyint(v);
    // For example, -0.4 rounds to -0. It compares equal to 0, and assigning plain 0 clears the
    // sign bit.
    if (r == 0) r = 0;  // no "-0"
    // Fixed notation of the largest double needs 309 digits, so 400 characters are enough.
    std::array<char, 400> buf;
    const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), r, std::chars_format::fixed, 0).ptr;
    return std::string(buf.data(), end);
}

std::string location_text(double v) {
    const double r = std::round(v);
    // Values within 1e-6 of a whole number print as integers, so 400.0000001 gives "400". Others
    // print in shortest fixed form, so 62.5 gives "62.5".
    if (std::abs(v - r) < 0.000001) {
        // This literal is exactly 2^63 as a double. Out-of-range values are clamped because
        // casting them to long long is undefined.
        if (r >= 9223372036854775807.0) return std::to_string(std::numeric_limits<long long>::max());
        if (r <= -9223372036854775808.0) return std::to_string(std::numeric_limits<long long>::min());
        return std::to_string(static_cast<long long>(r));
    }
    std::array<char, 400> buf;
    const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed).ptr;
    return std::string(buf.data(), end);
}

std::vector<double> axis_values(const Font& font, const Axis& axis) {
    std::vector<double> values;
    auto take = [&](const Location& location) {
        const auto it = location.find(axis.tag);
        if (it != location.end()) values.push_back(it->second);
    };
    for (const Instance& instance : font.instances) take(instance.location);
    for (const Master& master : font.masters) take(master.location);
    // The default is always among the values.
    values.push_back(axis.default_);
    // A value that is not a number has no place on an axis (and would break the sort).
    std::erase_if(values, [](double v) { return std::isnan(v); });
    std::sort(values.begin(), values.end());
    std::vector<double> merged;
    for (double v : values)
        if (merged.empty() || v - merged.back() >= 0.5) merged.push_back(v);
    return merged;
}

// Names are tried in order: the registered table, then an instance name, then "Npt" for opsz, then
// "{axis name} N". For example, wdth 90 is 2.5 from 87.5, so it falls through the table.
std::string value_name(const Font& font, const Axis& axis, double v) {
    for (const RegisteredValue& r : kRegisteredValues)
        if (r.tag == axis.tag && near(v, r.value)) return std::string(r.name);
    // Instance names are used only when the font has a single axis. The first instance near `v`
    // wins.
    if (font.axes.size() == 1) {
        for (const Instance& instance : font.instances) {
            const auto it = instance.location.find(axis.tag);
            if (it != instance.location.end() && near(it->second, v)) return instance.name;
        }
    }
    if (axis.tag == "opsz") return rounded_text(v) + "pt";
    return axis.name + " " + rounded_text(v);
}

bool elidable(const Axis& axis, double v) {
    const bool registered_tag = axis.tag == "wght" || axis.tag == "wdth" || axis.tag == "ital" ||
                                axis.tag == "slnt" || axis.tag == "opsz";
    // The flag is set only for the five registered tags, and only at a value near the axis
    // default.
    return registered_tag && near(v, axis.default_);
}

}  // namespace

void add_stat_table(const Inputs& in, Parts& out) {
    // The test is a plain substring search, so "table STAT" anywhere in the context, even in a
    // comment, suppresses the table.
    if (in.font.axes.empty() || in.context.find("table STAT") != std::string_view::npos) return;
    // The table is written among the class lines, not as a feature block.
    std::vector<std::string>& lines = out.class_lines;
    lines.push_back("table STAT {");
    lines.push_back("    ElidedFallbackName { name \"Regular\"; };");
    for (std::size_t i = 0; i < in.font.axes.size(); ++i) {
        const Axis& axis = in.font.axes[i];
        // The index is the axis's position in `font.axes`, used as its DesignAxis ordering.
        lines.push_back("    DesignAxis " + axis.tag + " " + std::to_string(i) + " { name \"" + quoted_safe(axis.name) +
                        "\"; };");
    }
    for (const Axis& axis : in.font.axes) {
        for (double v : axis_values(in.font, axis)) {
            // One AxisValue is written per merged value of each axis, in ascending order.
            lines.push_back("    AxisValue { location " + axis.tag + " " + location_text(v) + "; name \"" +
                            quoted_safe(value_name(in.font, axis, v)) + "\";" +
                            (elidable(axis, v) ? " flag ElidableAxisValueName;" : "") + " };");
        }
    }
    lines.push_back("} STAT;");
}

}  // namespace core::auto_fea
