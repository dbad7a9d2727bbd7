/*
 * Reads a Glyphs font source into a `GlyphsDocument`, either from one flat property-list file or
 * from a `.glyphspackage` directory of `fontinfo.plist`, `order.plist` and one file per glyph.
 * `read_glyphs_file` chooses the form, and `parse_file` turns each file into a `Plist`.
 * `read_font` then reads everything but the glyphs in a fixed order: properties, axes, masters,
 * the default master, instances, kerning and features. Glyphs go through `glyph_of`, `layer_of`,
 * `path_of`, `component_of` and `node_of`. The format version comes once from `.formatVersion` and
 * is passed down to choose between Glyphs 2 and Glyphs 3 keys. The first failure stops the read
 * and travels up unchanged through `Result`. Texts are copied out of the `PlistValue` views, so
 * the document outlives the parsed files.
 */
#include "glyphs/reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <system_error>
#include <unordered_set>

#include "glyphs/plist.h"
#include "io/file_bytes.h"
#include "ufo/compiler_lib.h"

namespace core::glyphs {

namespace {

namespace fs = std::filesystem;

// Glyphs 2 keeps up to six axis values under fixed keys, by position, whatever
// the axes are called; absent keys have these values.
struct LegacyAxisKey {
    // Key read from a master dictionary for this axis position.
    std::string_view master_key;
    // Key read from an instance dictionary for the same axis position.
    std::string_view instance_key;
    // Value used when the key is absent; a key that is present but not a number fails instead.
    double fallback;
};
// Entries are matched to axes by position: the i-th axis takes the i-th entry, whatever it is
// called, so at most six legacy axes get values.
constexpr LegacyAxisKey kLegacyAxisKeys[] = {
    {"weightValue", "interpolationWeight", 100}, {"widthValue", "interpolationWidth", 100},
    {"customValue", "interpolationCustom", 0},   {"customValue1", "interpolationCustom1", 0},
    {"customValue2", "interpolationCustom2", 0}, {"customValue3", "interpolationCustom3", 0},
};

// The metrics of a Glyphs 3 file that lists none.
constexpr std::string_view kDefaultMetrics[] = {"ascender", "cap height", "x-height", "baseline", "descender", "italic angle"};

// Glyphs 2 master keys of the metrics, with their Glyphs 3 names.
constexpr std::pair<std::string_view, std::string_view> kLegacyMetrics[] = {
    {"ascender", "ascender"}, {"capHeight", "cap height"}, {"xHeight", "x-height"},
    {"descender", "descender"}, {"italicAngle", "italic angle"},
};

// Top-level Glyphs 2 keys that Glyphs 3 moved into properties.
constexpr std::pair<std::string_view, std::string_view> kLegacyNameKeys[] = {
    {"copyright", "copyrights"}, {"designer", "designers"}, {"designerURL", "designerURL"},
    {"manufacturer", "manufacturers"}, {"manufacturerURL", "manufacturerURL"},
};

// Font custom parameters that Glyphs 3 made properties; the short name wins.
// Files of either version written by other tools still keep them as parameters.
struct LegacyParameter {
    std::string_view short_name;
    std::string_view long_name;
    std::string_view property;
};
constexpr LegacyParameter kLegacyParameters[] = {
    {"license", "openTypeNameLicense", "licenses"},
    {"licenseURL", "openTypeNameLicenseURL", "licenseURL"},
    {"description", "openTypeNameDescription", "descriptions"},
    {"vendorID", "openTypeOS2VendorID", "vendorID"},
};

// Renders a value for error texts. Containers show only their kind; strings and data show their
// text in quotes, so an absent value shows as two quotes.
std::string describe(PlistValue v) {
    if (v.is_array()) return "(a list)";
    if (v.is_dict()) return "(a dictionary)";
    return "\"" + std::string(v.text()) + "\"";
}

// For example, `invalid("kerning value", v)` with text abc gives: Invalid value: kerning value
// "abc".
Failure invalid(std::string_view what, PlistValue v) {
    return fail("Invalid value: " + std::string(what) + " " + describe(v));
}

Failure structure(std::string_view what) { return fail("Unexpected file structure " + std::string(what)); }

// An absent value gives `fallback`; a present value that does not read as a number is a failure,
// never the fallback. For example, a layer with no width gets 600, but width "wide" fails.
Result<double> number_or(PlistValue v, double fallback, std::string_view what) {
    if (!v) return fallback;
    if (auto n = v.number()) return *n;
    return invalid(what, v);
}

// Only space, tab, newline and carriage return count as white space here.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Each number of a list "(1,2)" (Glyphs 3) or of a braced text "{1, 2}" (Glyphs 2),
// handed to `take` in order. Fails on any piece that is not a number.
template <class Take>
Result<void> each_number(PlistValue v, std::string_view what, Take take) {
    // Glyphs 3 form: each element must read as a number on its own, and the error names the
    // offending element.
    if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            auto n = v[i].number();
            if (!n) return invalid(what, v[i]);
            take(*n);
        }
        return {};
    }
    // A dictionary can never be a list of numbers.
    if (v.is_dict()) return invalid(what, v);
    std::string_view t = trim(v.text());
    // One pair of braces is stripped only when both ends have one, so "{1, 2}" becomes "1, 2",
    // while "1, 2" is read as it stands.
    if (t.size() >= 2 && t.front() == '{' && t.back() == '}') t = t.substr(1, t.size() - 2);
    // An absent value, an empty text or "{}" gives no numbers and succeeds; callers that need a
    // count check it themselves.
    if (trim(t).empty()) return {};
    // Splits at each comma and trims each piece, so "{1, 2}" hands 1 and then 2 to `take`.
    while (true) {
        const std::size_t comma = t.find(',');
        auto n = parse_number(trim(t.substr(0, comma)));
        // Unlike the list form, the error quotes the whole text rather than the bad piece.
        if (!n) return invalid(what, v);
        take(*n);
        if (comma == std::string_view::npos) break;
        t.remove_prefix(comma + 1);
    }
    return {};
}

// Collects every number in order. Space is reserved only for lists, because a braced text's count
// is unknown until it is split.
Result<std::vector<double>> numbers_of(PlistValue v, std::string_view what) {
    std::vector<double> out;
    if (v.is_array()) out.reserve(v.size());
    if (auto r = each_number(v, what, [&](double n) { out.push_back(n); }); !r) return r.failure();
    return out;
}

// Exactly N numbers, as numbers_of reads them, without a vector for each point and
// transform of a file (tens of thousands).
template <std::size_t N>
Result<std::array<double, N>> fixed_numbers(PlistValue v, std::string_view what) {
    // Only the first N numbers are stored, but `count` keeps rising past N. That way "{1, 2, 3}"
    // read as a point gives 3 and fails instead of being cut short.
    std::array<double, N> out{};
    std::size_t count = 0;
    auto r = each_number(v, what, [&](double n) {
        if (count < N) out[count] = n;
        ++count;
    });
    if (!r) return r.failure();
    if (count != N) return invalid(what, v);
    return out;
}

Result<std::array<double, 2>> point_of(PlistValue v, std::string_view what) {
    // An absent point is the origin. Callers that need another default, such as a scale, test for
    // absence first.
    if (!v) return std::array<double, 2>{0, 0};
    return fixed_numbers<2>(v, what);
}

// The value of the first enabled custom parameter of that name.
PlistValue custom_parameter(PlistValue owner, std::string_view name) {
    // A missing `customParameters` has size 0, so the loop does not run and the result is absent.
    const PlistValue params = owner["customParameters"];
    for (std::size_t i = 0; i < params.size(); ++i) {
        const PlistValue p = params[i];
        // A disabled entry is skipped, and a later entry with the same name can still match.
        if (p["name"].text() == name && !p["disabled"].flag(false)) return p["value"];
    }
    return {};
}

// --- the compiler's user data ---------------------------------------------------

/// A userData value as the Glyphs build hands it to the compiler: an unquoted
/// token that reads as a number is that number, every other text a text; a key
/// written twice keeps its last value. The parser bounds the nesting.
OutPlist user_data_value(PlistValue v) {
    // Recurses through containers. `insert_or_assign` makes a key written twice keep its last
    // value, whereas `PlistValue::operator[]` finds the first.
    if (v.is_dict()) {
        OutPlist::Dict dict;
        for (std::size_t i = 0; i < v.size(); ++i) dict.insert_or_assign(std::string(v.key_at(i)), user_data_value(v[i]));
        return OutPlist(std::move(dict));
    }
    if (v.is_array()) {
        OutPlist::Array items;
        for (std::size_t i = 0; i < v.size(); ++i) items.push_back(user_data_value(v[i]));
        return OutPlist(std::move(items));
    }
    // Only unquoted tokens become numbers: 12 gives the integer 12, 1.5 gives a double, and a
    // quoted "12" stays text.
    if (v.is_string() && !v.quoted()) {
        // The integer reading is tried first so that whole numbers stay integers rather than
        // becoming 12.0.
        if (const std::optional<std::int64_t> n = v.integer()) return OutPlist(*n);
        if (const std::optional<double> x = v.number()) return OutPlist(*x);
    }
    // Quoted strings, unreadable tokens and data values (as their hexadecimal digits) all become
    // text.
    return OutPlist(std::string(v.text()));
}

/// The entries of an owner's userData whose keys `wanted` takes.
template <typename Wanted>
OutPlist::Dict compiler_user_data(PlistValue owner, Wanted wanted) {
    // A `userData` that is absent or not a dictionary yields an empty result rather than a
    // failure.
    OutPlist::Dict out;
    const PlistValue data = owner["userData"];
    if (!data.is_dict()) return out;
    for (std::size_t i = 0; i < data.size(); ++i)
        if (const std::string_view key = data.key_at(i); wanted(key))
            out.insert_or_assign(std::string(key), user_data_value(data[i]));
    return out;
}

/// A master's userData key that reaches its lib and the compiler.
bool master_compiler_key(std::string_view key) { return key.starts_with("com.github.googlei18n.ufo2ft."); }

/// The font's userData keys that the compiler takes from the build's document.
bool font_compiler_key(std::string_view key) { return key == k_feature_writers_key || key == k_filters_key; }

// --- properties ---------------------------------------------------------------

void read_properties(PlistValue root, Properties& out) {
    // Each entry of `properties` maps its key to localized texts. Properties read here take
    // precedence over the legacy keys and parameters filled in below.
    const PlistValue props = root["properties"];
    for (std::size_t i = 0; i < props.size(); ++i) {
        const PlistValue p = props[i];
        const std::string_view key = p["key"].text();
        // An entry with no key cannot be stored and is skipped.
        if (key.empty()) continue;
        std::vector<LocalizedText> values;
        // The list form holds one text per language. An entry with no language counts as "dflt",
        // and an entry whose value is not a string is skipped.
        if (const PlistValue list = p["values"]; list.is_array()) {
            for (std::size_t j = 0; j < list.size(); ++j) {
                const PlistValue lv = list[j];
                if (!lv["value"].is_string()) continue;
                std::string_view lang = lv["language"].text();
                values.push_back({std::string(lang.empty() ? "dflt" : lang), std::string(lv["value"].text())});
            }
        } else if (p["value"].is_string()) {
            // The single-value form has no language, so it becomes the "dflt" text.
            values.push_back({"dflt", std::string(p["value"].text())});
        }
        // A key with neither a values list nor a string value still gets stored, with an empty
        // list.
        out.emplace(std::string(key), std::move(values));
    }
    // Glyphs 2 top-level keys apply only when the property is not already there, so a Glyphs 3
    // property always wins.
    for (const auto& [legacy, key] : kLegacyNameKeys) {
        const PlistValue v = root[legacy];
        if (v.is_string() && !out.contains(key)) out[std::string(key)] = {{"dflt", std::string(v.text())}};
    }
    // The short parameter name is tried before the long one, and both give way to an existing
    // property.
    for (const auto& p : kLegacyParameters) {
        PlistValue v = custom_parameter(root, p.short_name);
        if (!v.is_string()) v = custom_parameter(root, p.long_name);
        if (v.is_string() && !out.contains(p.property)) out[std::string(p.property)] = {{"dflt", std::string(v.text())}};
    }
    // Both versions keep the family name at the top level; Glyphs 3 lists only
    // its translations under "familyNames".
    if (const PlistValue family = root["familyName"]; family.is_string()) {
        // The top-level family name replaces any "dflt" entry and goes first; translations in
        // other languages are kept after it.
        auto& names = out["familyNames"];
        std::erase_if(names, [](const LocalizedText& t) { return t.language == "dflt"; });
        names.insert(names.begin(), {"dflt", std::string(family.text())});
    }
}

// --- axes, masters, instances ------------------------------------------------

Result<std::vector<GlyphsAxis>> read_axes(PlistValue root, int version) {
    // Glyphs 3 lists the axes directly. When that list is absent, the font has no axes.
    std::vector<GlyphsAxis> axes;
    if (version >= 3) {
        const PlistValue list = root["axes"];
        for (std::size_t i = 0; i < list.size(); ++i)
            axes.push_back({std::string(list[i]["name"].text()), std::string(list[i]["tag"].text())});
        return axes;
    }
    const PlistValue param = custom_parameter(root, "Axes");
    // A Glyphs 2 file without an "Axes" parameter has the three default axes, and its masters read
    // three legacy values.
    if (!param) return std::vector<GlyphsAxis>{{"Weight", "wght"}, {"Width", "wdth"}, {"Custom", "XXXX"}};
    // A parameter that is present but is not a list fails rather than falling back to the
    // defaults.
    if (!param.is_array()) return structure("(the \"Axes\" custom parameter is not a list)");
    for (std::size_t i = 0; i < param.size(); ++i)
        axes.push_back({std::string(param[i]["Name"].text()), std::string(param[i]["Tag"].text())});
    return axes;
}

// Glyphs 2 masters have no name of their own: it is made from the width, weight
// and custom style words, as the editor shows it.
std::string legacy_master_name(PlistValue m, double italic_angle) {
    // Order of choice: a non-empty "Master Name" parameter, then a non-empty "name" key, then a
    // name built from the style words.
    if (const PlistValue named = custom_parameter(m, "Master Name"); named.is_string() && !named.text().empty())
        return std::string(named.text());
    if (const PlistValue named = m["name"]; named.is_string() && !named.text().empty()) return std::string(named.text());
    std::vector<std::string_view> words;
    for (std::string_view key : {"width", "weight", "custom"}) {
        const PlistValue v = m[key];
        // An absent width or weight counts as "Regular" and an absent custom word counts as
        // nothing. A present but empty value adds no word.
        const std::string_view w = v ? v.text() : (key == "custom" ? std::string_view{} : std::string_view{"Regular"});
        if (!w.empty()) words.push_back(w);
    }
    // Drops "Regular" while more than one word remains. For example, width absent and weight
    // "Bold" gives ["Regular", "Bold"], which becomes "Bold". Both absent gives ["Regular",
    // "Regular"], which becomes "Regular".
    for (auto it = std::find(words.begin(), words.end(), "Regular"); words.size() > 1 && it != words.end();
         it = std::find(words.begin(), words.end(), "Regular"))
        words.erase(it);
    // With a non-zero italic angle, a lone "Regular" becomes "Italic". Otherwise "Italic" is
    // appended unless the custom word already contains it, so "Bold" at -10 degrees gives "Bold
    // Italic".
    if (italic_angle != 0) {
        if (words.size() == 1 && words[0] == "Regular") return "Italic";
        if (m["custom"].text().find("Italic") == std::string_view::npos) words.push_back("Italic");
    }
    std::string name;
    for (std::string_view w : words) {
        if (!name.empty()) name += ' ';
        name += w;
    }
    return name;
}

// Gives one value per axis, but never more than six, so the result is shorter than `axis_count`
// when the font has more than six axes. For example, two axes and no keys give {100, 100}.
Result<std::vector<double>> legacy_axis_values(PlistValue owner, std::size_t axis_count, bool instance) {
    std::vector<double> values;
    for (std::size_t i = 0; i < axis_count && i < std::size(kLegacyAxisKeys); ++i) {
        const auto& k = kLegacyAxisKeys[i];
        const std::string_view key = instance ? k.instance_key : k.master_key;
        // The key itself names the value in an error, as in: Invalid value: weightValue "abc".
        auto v = number_or(owner[key], k.fallback, key);
        if (!v) return v.failure();
        values.push_back(*v);
    }
    return values;
}

Result<GlyphsMaster> read_master(PlistValue m, int version, std::size_t axis_count, PlistValue metric_list) {
    GlyphsMaster master;
    // Checked before anything is read, so the failure does not depend on which keys exist.
    if (!m.is_dict()) return structure("(a master is not a dictionary)");
    master.id = std::string(m["id"].text());
    // Masters are later matched by id, in kerning, layers and "Variable Font Origin".
    if (master.id.empty()) return structure("(a master has no id)");
    if (version >= 3) {
        // An absent `axesValues` gives an empty list, not a failure.
        auto values = numbers_of(m["axesValues"], "axesValues of master " + master.id);
        if (!values) return values.failure();
        master.axis_values = std::move(*values);
        // Metrics are joined to the font's metric list by position. A metric
        // limited by a filter (x-height of small capitals…) only stands in for a
        // missing unfiltered one.
        const PlistValue values_list = m["metricValues"];
        // The unfiltered pass runs first, so a filtered metric is stored only when no unfiltered
        // metric of that name was already stored.
        for (bool filtered : {false, true}) {
            for (std::size_t i = 0; i < values_list.size(); ++i) {
                std::string_view name;
                bool has_filter = false;
                // When the font lists its metrics, value i belongs to metric i, and extra values
                // are ignored. A present but empty list gives no metrics at all.
                if (metric_list) {
                    if (i >= metric_list.size()) break;
                    const PlistValue metric = metric_list[i];
                    // A metric's "type" is preferred to its "name".
                    name = metric["type"] ? metric["type"].text() : metric["name"].text();
                    has_filter = !metric["filter"].text().empty();
                } else {
                    // A font that lists no metrics uses the six default names in order, and values
                    // past the sixth are ignored.
                    if (i >= std::size(kDefaultMetrics)) break;
                    name = kDefaultMetrics[i];
                }
                if (has_filter != filtered || name.empty()) continue;
                // A metric value without "pos" sits at 0.
                auto pos = number_or(values_list[i]["pos"], 0, "pos of a metric of master " + master.id);
                if (!pos) return pos.failure();
                master.metrics.emplace(std::string(name), *pos);
            }
        }
        // Glyphs 3 masters usually carry a name. Without one, the name is built from the style
        // words as if the master were upright.
        master.name = m["name"].is_string() ? std::string(m["name"].text()) : legacy_master_name(m, 0);
        const PlistValue numbers = m["numberValues"];
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            // Each value must read as a number, but its text is stored as written.
            if (!numbers[i].number()) return invalid("numberValues of master " + master.id, numbers[i]);
            master.numbers.emplace_back(numbers[i].text());
        }
        return master;
    }
    // A Glyphs 2 master's axis values come from the fixed keys, by axis position.
    auto values = legacy_axis_values(m, axis_count, false);
    if (!values) return values.failure();
    master.axis_values = std::move(*values);
    for (const auto& [key, name] : kLegacyMetrics) {
        const PlistValue v = m[key];
        // Only metrics that the master writes are stored; absent ones are not set to 0.
        if (!v) continue;
        auto n = number_or(v, 0, key);
        if (!n) return n.failure();
        master.metrics.emplace(std::string(name), *n);
    }
    // The italic angle read just above decides whether "Italic" joins a built name.
    const auto italic = master.metrics.find("italic angle");
    master.name = legacy_master_name(m, italic == master.metrics.end() ? 0 : italic->second);
    return master;
}

// The style words that every master's name shares, in the first name's order.
std::string shared_style(const std::vector<GlyphsMaster>& masters) {
    // Splits a name at runs of spaces, tabs and newlines into its words.
    auto split = [](std::string_view s) {
        std::vector<std::string_view> words;
        while (!s.empty()) {
            const std::size_t start = s.find_first_not_of(" \t\n");
            if (start == std::string_view::npos) break;
            s.remove_prefix(start);
            const std::size_t end = std::min(s.find_first_of(" \t\n"), s.size());
            words.push_back(s.substr(0, end));
            s.remove_prefix(end);
        }
        return words;
    };
    // Requires at least one master; `default_master_index` checks this before calling.
    std::vector<std::string_view> base = split(masters.front().name);
    // Keeps only the words that every name contains. For example, "Bold Condensed" and "Light
    // Condensed" leave "Condensed".
    for (const auto& m : masters) {
        const auto style = split(m.name);
        std::vector<std::string_view> kept;
        for (std::string_view w : style)
            if (std::find(base.begin(), base.end(), w) != base.end()) kept.push_back(w);
        base = std::move(kept);
    }
    std::string out;
    for (std::string_view w : base) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// The master the variable font starts from: the one the "Variable Font Origin"
// parameter names, else the one named after the style all masters share
// ("Regular" when they share none), else the first.
std::size_t default_master_index(PlistValue root, const std::vector<GlyphsMaster>& masters) {
    // With no masters, index 0 is returned even though it points at nothing.
    if (masters.empty()) return 0;
    // The current parameter names a master by id. The older spelling below is consulted only when
    // the current one is absent, and it names a master by name.
    if (const PlistValue origin = custom_parameter(root, "Variable Font Origin"); origin) {
        for (std::size_t i = 0; i < masters.size(); ++i)
            if (masters[i].id == origin.text()) return i;
    } else if (const PlistValue old = custom_parameter(root, "Variation Font Origin"); old) {
        for (std::size_t i = 0; i < masters.size(); ++i)
            if (masters[i].name == old.text()) return i;
    }
    // If the named origin matches no master, the choice falls through to the style rule below.
    std::string base = shared_style(masters);
    // Masters that share no style word are expected to have one called "Regular".
    if (base.empty()) base = "Regular";
    for (std::size_t i = 0; i < masters.size(); ++i)
        if (masters[i].name == base) return i;
    // Second pass: each name is compared without its "Regular" words. For example, with "Light
    // Condensed" and "Regular Condensed" the shared style is "Condensed", and "Regular Condensed"
    // matches it as index 1.
    for (std::size_t i = 0; i < masters.size(); ++i) {
        std::string without_regular;
        std::string_view rest = masters[i].name;
        while (!rest.empty()) {
            const std::size_t sp = std::min(rest.find(' '), rest.size());
            const std::string_view w = rest.substr(0, sp);
            rest.remove_prefix(std::min(sp + 1, rest.size()));
            if (w == "Regular") continue;
            if (!without_regular.empty()) without_regular += ' ';
            without_regular += w;
        }
        if (without_regular == base) return i;
    }
    // No match anywhere falls back to the first master.
    return 0;
}

// Every entry of `instances` yields one instance, in file order.
Result<std::vector<GlyphsInstance>> read_instances(PlistValue root, int version, std::size_t axis_count) {
    std::vector<GlyphsInstance> out;
    const PlistValue list = root["instances"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const PlistValue v = list[i];
        GlyphsInstance inst;
        inst.name = std::string(v["name"].text());
        // The editor honours both spellings of the switch.
        inst.exported = v["exports"].flag(true) && v["active"].flag(true);
        // Any type other than "variable", including none, is a single instance.
        inst.type = v["type"].text() == "variable" ? InstanceType::Variable : InstanceType::Single;
        // Glyphs 3 lists axis values; Glyphs 2 uses the instance keys of the legacy table, with
        // their fallbacks.
        auto values = version >= 3 ? numbers_of(v["axesValues"], "axesValues of instance " + inst.name)
                                   : legacy_axis_values(v, axis_count, true);
        if (!values) return values.failure();
        inst.axis_values = std::move(*values);
        out.push_back(std::move(inst));
    }
    return out;
}

// --- kerning and features -----------------------------------------------------

Result<std::vector<MasterKerning>> read_kerning(PlistValue root, int version) {
    // Glyphs 3 prefers `kerningLTR` and falls back to `kerning`; Glyphs 2 reads only `kerning`.
    PlistValue kerning = version >= 3 ? root["kerningLTR"] : root["kerning"];
    if (!kerning && version >= 3) kerning = root["kerning"];
    std::vector<MasterKerning> out;
    // A font without kerning has no kerning entries, not a failure.
    if (!kerning) return out;
    // The shape is master id, then first side, then second side, then a number; any other
    // container at any level fails.
    if (!kerning.is_dict()) return structure("(kerning is not a dictionary of dictionaries)");
    for (std::size_t m = 0; m < kerning.size(); ++m) {
        const PlistValue firsts = kerning[m];
        if (!firsts.is_dict()) return structure("(kerning is not a dictionary of dictionaries)");
        MasterKerning mk;
        mk.master_id = std::string(kerning.key_at(m));
        for (std::size_t f = 0; f < firsts.size(); ++f) {
            const PlistValue seconds = firsts[f];
            if (!seconds.is_dict()) return structure("(kerning is not a dictionary of dictionaries)");
            for (std::size_t s = 0; s < seconds.size(); ++s) {
                auto value = seconds[s].number();
                if (!value) return invalid("kerning value", seconds[s]);
                // Pairs are kept in file order for each master.
                mk.pairs.push_back({std::string(firsts.key_at(f)), std::string(seconds.key_at(s)), *value});
            }
        }
        out.push_back(std::move(mk));
    }
    return out;
}

// Classes first, so that the prefixes and features can use them.
Result<std::vector<FeatureSnippet>> read_features(PlistValue root, int version) {
    std::vector<FeatureSnippet> out;
    // A snippet without "code" gets an empty text. "disabled" and "automatic" are false unless
    // written.
    const auto snippet = [](SnippetKind kind, std::string_view name, PlistValue v) {
        return FeatureSnippet{kind, std::string(name), std::string(v["code"].text()), v["disabled"].flag(false),
                              v["automatic"].flag(false)};
    };
    const PlistValue classes = root["classes"];
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const PlistValue c = classes[i];
        const std::string_view name = c["name"].text();
        // A class needs a name to be referred to, while a prefix may have none.
        if (name.empty()) return structure("(a class has no name)");
        out.push_back(snippet(SnippetKind::Class, name, c));
    }
    const PlistValue prefixes = root["featurePrefixes"];
    for (std::size_t i = 0; i < prefixes.size(); ++i)
        out.push_back(snippet(SnippetKind::Prefix, prefixes[i]["name"].text(), prefixes[i]));
    const PlistValue features = root["features"];
    for (std::size_t i = 0; i < features.size(); ++i) {
        const PlistValue f = features[i];
        // Glyphs 3 features are keyed by "tag" when present, otherwise by "name", as in Glyphs 2.
        const std::string_view tag = version >= 3 && f["tag"] ? f["tag"].text() : f["name"].text();
        if (tag.empty()) return structure("(a feature has no tag)");
        out.push_back(snippet(SnippetKind::Feature, tag, f));
    }
    return out;
}

// --- glyphs -------------------------------------------------------------------

Result<NodeType> node_type(std::string_view t, bool smooth) {
    // Accepts both the Glyphs 3 short names and the Glyphs 2 long names. The explicitly smooth
    // short names ("ls", "cs", "qs") and off-curve nodes return at once and ignore `smooth`.
    NodeType type;
    if (t == "l" || t == "LINE") type = NodeType::Line;
    else if (t == "ls") return NodeType::LineSmooth;
    else if (t == "o" || t == "OFFCURVE") return NodeType::OffCurve;
    else if (t == "c" || t == "CURVE") type = NodeType::Curve;
    else if (t == "cs") return NodeType::CurveSmooth;
    else if (t == "q" || t == "QCURVE") type = NodeType::QCurve;
    else if (t == "qs") return NodeType::QCurveSmooth;
    else return fail("Unrecognized name " + std::string(t));
    if (!smooth) return type;
    // Relies on each smooth kind following its plain kind in `NodeType`; for example, "CURVE" with
    // `smooth` gives `CurveSmooth`.
    return static_cast<NodeType>(static_cast<std::uint8_t>(type) + 1);
}

// The node text as Glyphs 2 nearly always writes it: "x y TYPE" or "x y TYPE SMOOTH",
// single spaces, short decimals. None for anything else, which the full reading below
// takes (and gives the same node for these).
std::optional<GlyphsNode> plain_legacy_node(std::string_view t) {
    // Fast path only: any deviation returns none, and `legacy_node` then does the full reading.
    const char* p = t.data();
    const char* const end = p + t.size();
    GlyphsNode node;
    p = scan_short_decimal(p, end, node.x);
    // Exactly one space must follow each number; a double space or a tab falls to the full
    // reading.
    if (!p || p == end || *p != ' ') return std::nullopt;
    p = scan_short_decimal(p + 1, end, node.y);
    if (!p || p == end || *p != ' ') return std::nullopt;
    // Everything after y: the type word, and possibly " SMOOTH" or user data.
    std::string_view type(p + 1, static_cast<std::size_t>(end - p - 1));
    // Words of known lengths, compared as such (a library call for each costs more).
    auto is = [&](std::string_view word) {
        return type.size() == word.size() && std::memcmp(type.data(), word.data(), word.size()) == 0;
    };
    auto ends_with = [&](std::string_view word) {
        return type.size() >= word.size() &&
               std::memcmp(type.data() + type.size() - word.size(), word.data(), word.size()) == 0;
    };
    bool smooth = false;
    // The seven bytes " SMOOTH" are removed so that the remainder can be compared as a single
    // word.
    if (ends_with(" SMOOTH")) {
        type.remove_suffix(7);
        smooth = true;
    }
    // "QCURVE", any trailing user data or an unknown word returns none and is left to the full
    // reading. "OFFCURVE SMOOTH" gives a plain off-curve node, just as `node_type` does.
    if (is("OFFCURVE")) node.type = NodeType::OffCurve;
    else if (is("CURVE")) node.type = smooth ? NodeType::CurveSmooth : NodeType::Curve;
    else if (is("LINE")) node.type = smooth ? NodeType::LineSmooth : NodeType::Line;
    else return std::nullopt;
    return node;
}

// Glyphs 2 writes a node as one text: "x y TYPE", "SMOOTH" after it when the
// node is smooth, sometimes followed by the node's user data. Read in place:
// there are tens of thousands of them in a big file.
Result<GlyphsNode> legacy_node(PlistValue v) {
    const std::string_view t = v.text();
    // Most nodes end here, without being split into words.
    if (auto plain = plain_legacy_node(t)) return *plain;
    const char* p = t.data();
    const char* const end = p + t.size();
    // Words are separated by runs of spaces, so "10  20 LINE" reads the same as "10 20 LINE".
    auto skip_spaces = [&] {
        while (p < end && *p == ' ') ++p;
    };
    auto word = [&] {
        skip_spaces();
        const char* const from = p;
        while (p < end && *p != ' ') ++p;
        return std::string_view(from, static_cast<std::size_t>(p - from));
    };
    const auto x = parse_number(word());
    const auto y = parse_number(word());
    const std::string_view type_name = word();
    // The fourth word may be "SMOOTH", the start of user data beginning with "{", or nothing.
    // Anything else fails, and words after "SMOOTH" are not read.
    const std::string_view rest = word();
    const bool smooth = rest == "SMOOTH";
    if (!x || !y || (!rest.empty() && !smooth && !rest.starts_with('{'))) return invalid("node", v);
    auto type = node_type(type_name, smooth);
    if (!type) return type.failure();
    return GlyphsNode{*x, *y, *type};
}

// Strings are Glyphs 2 nodes. Anything else is read as a Glyphs 3 list (x, y, type, ...), whose
// elements after the third are ignored.
Result<GlyphsNode> node_of(PlistValue v) {
    if (v.is_string()) return legacy_node(v);
    if (v.size() < 3) return invalid("node", v);
    const auto x = v[0].number();
    const auto y = v[1].number();
    if (!x || !y) return invalid("node", v);
    // Glyphs 3 marks smoothness through the short type name itself, such as "cs", so no flag is
    // passed.
    auto type = node_type(v[2].text(), false);
    if (!type) return type.failure();
    return GlyphsNode{*x, *y, *type};
}

Result<GlyphsPath> path_of(PlistValue v) {
    GlyphsPath path;
    // Paths are closed unless "closed" reads as 0.
    path.closed = v["closed"].flag(true);
    const PlistValue nodes = v["nodes"];
    path.nodes.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto node = node_of(nodes[i]);
        if (!node) return node.failure();
        path.nodes.push_back(*node);
    }
    return path;
}

// The cosine and sine of a turn in degrees; whole quarter turns are exact,
// where the library's values for pi/2 and pi leave a trace of rounding.
std::pair<double, double> turn_of(double degrees) {
    // `fmod` keeps the sign, so a negative remainder is moved up by 360. For example, -90 becomes
    // 270 and gives exactly (0, -1).
    const double r = std::fmod(degrees, 360.0);
    const double d = r < 0 ? r + 360.0 : r;
    if (d == 0) return {1, 0};
    if (d == 90) return {0, 1};
    if (d == 180) return {-1, 0};
    if (d == 270) return {0, -1};
    // Every other angle goes through the library functions, with their rounding.
    const double rad = degrees * std::numbers::pi / 180.0;
    return {std::cos(rad), std::sin(rad)};
}

Result<GlyphsComponent> component_of(PlistValue v, int version) {
    GlyphsComponent c;
    // Glyphs 3 names the base glyph under "ref", Glyphs 2 under "name".
    c.base = std::string(version >= 3 ? v["ref"].text() : v["name"].text());
    c.anchor = std::string(v["anchor"].text());
    // A full transform takes precedence: it must hold six numbers, and pos, scale and angle are
    // then ignored.
    if (const PlistValue t = v["transform"]; t) {
        auto m = fixed_numbers<6>(t, "component transform");
        if (!m) return m.failure();
        c.transform = *m;
        return c;
    }
    auto pos = point_of(v["pos"], "component pos");
    if (!pos) return pos.failure();
    // Tested for absence separately, because `point_of` would give (0, 0) for a missing scale.
    std::array<double, 2> scale{1, 1};
    if (const PlistValue s = v["scale"]; s) {
        auto sc = point_of(s, "component scale");
        if (!sc) return sc.failure();
        scale = *sc;
    }
    auto angle = number_or(v["angle"], 0, "component angle");
    if (!angle) return angle.failure();
    // Scaled first, then turned counter-clockwise, then moved.
    const auto [cs, sn] = turn_of(*angle);
    // The matrix is (a, b, c, d, dx, dy). For example, angle 90, scale (2, 1) and pos (10, 0) give
    // {0, 2, -1, 0, 10, 0}.
    c.transform = {cs * scale[0], sn * scale[0], -sn * scale[1], cs * scale[1], (*pos)[0], (*pos)[1]};
    return c;
}

// A Glyphs 2 intermediate layer carries its position in its name, "{90, 600}"
// or "Bold {90}"; none when the name holds no such numbers.
std::vector<double> brace_coordinates(std::string_view name) {
    // Uses the first "{" and the first "}" after it, so "Bold {90, 600}" gives {90, 600}.
    const std::size_t open = name.find('{');
    if (open == std::string_view::npos) return {};
    const std::size_t close = name.find('}', open);
    if (close == std::string_view::npos) return {};
    std::vector<double> out;
    std::string_view inner = name.substr(open + 1, close - open - 1);
    while (true) {
        const std::size_t comma = inner.find(',');
        auto n = parse_number(trim(inner.substr(0, comma)));
        // A piece that is not a number makes the whole name carry no coordinates, rather than
        // failing the read.
        if (!n) return {};
        out.push_back(*n);
        if (comma == std::string_view::npos) break;
        inner.remove_prefix(comma + 1);
    }
    return out;
}

// Alternate (bracket) layers stand for whole-glyph substitutions, not for
// drawings at a position: they are kept out of the layer list.
bool is_alternate(PlistValue layer, int version) {
    // Glyphs 3 marks alternates by the presence of axis rules; Glyphs 2 by a "]" in the layer
    // name, as in "Bold [100]".
    if (version >= 3) return layer["attr"]["axisRules"].present();
    return layer["name"].text().find(']') != std::string_view::npos;
}

Result<std::optional<GlyphsLayer>> layer_of(PlistValue v, int version) {
    GlyphsLayer layer;
    layer.id = std::string(v["layerId"].text());
    // Master layers carry no associated master or their own id, so `master_id` is set only for
    // intermediate and alternate layers.
    if (const std::string_view master = v["associatedMasterId"].text(); !master.empty() && master != layer.id)
        layer.master_id = std::string(master);
    // An alternate is dropped by returning an empty optional, which is not a failure. Master
    // layers are never tested.
    if (layer.master_id && is_alternate(v, version)) return std::optional<GlyphsLayer>{};
    // A layer without a width is 600 units wide.
    auto width = number_or(v["width"], 600, "width");
    if (!width) return width.failure();
    layer.width = *width;
    // Only non-master layers have coordinates of their own; a Glyphs 2 name without braces gives
    // none.
    if (layer.master_id) {
        if (version >= 3) {
            auto coords = numbers_of(v["attr"]["coordinates"], "coordinates");
            if (!coords) return coords.failure();
            layer.coordinates = std::move(*coords);
        } else {
            layer.coordinates = brace_coordinates(v["name"].text());
        }
    }
    if (version >= 3) {
        const PlistValue shapes = v["shapes"];
        layer.shapes.reserve(shapes.size());
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const PlistValue s = shapes[i];
            // In Glyphs 3 a shape that has "ref" is a component, and any other shape is a path.
            if (s["ref"]) {
                auto c = component_of(s, version);
                if (!c) return c.failure();
                layer.shapes.emplace_back(std::move(*c));
            } else {
                auto p = path_of(s);
                if (!p) return p.failure();
                layer.shapes.emplace_back(std::move(*p));
            }
        }
    } else {
        // Glyphs 2 keeps paths and components apart, and they are stored paths first.
        const PlistValue paths = v["paths"];
        const PlistValue components = v["components"];
        layer.shapes.reserve(paths.size() + components.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            auto p = path_of(paths[i]);
            if (!p) return p.failure();
            layer.shapes.emplace_back(std::move(*p));
        }
        for (std::size_t i = 0; i < components.size(); ++i) {
            auto c = component_of(components[i], version);
            if (!c) return c.failure();
            layer.shapes.emplace_back(std::move(*c));
        }
    }
    const PlistValue anchors = v["anchors"];
    layer.anchors.reserve(anchors.size());
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const PlistValue a = anchors[i];
        // The anchor's position key is "pos" in Glyphs 3 and "position" in Glyphs 2; an absent
        // position is the origin.
        auto pos = point_of(version >= 3 ? a["pos"] : a["position"], "anchor position");
        if (!pos) return pos.failure();
        layer.anchors.push_back({std::string(a["name"].text()), (*pos)[0], (*pos)[1]});
    }
    return std::optional<GlyphsLayer>(std::move(layer));
}

// Code points are raw tokens: hexadecimal in Glyphs 2 ("0041", "0041,00C1"),
// decimal in Glyphs 3 (65, or a list (65,97)).
Result<std::vector<std::uint32_t>> codepoints_of(PlistValue v, int version, std::string_view glyph) {
    std::vector<std::uint32_t> out;
    // The version sets the base: 16 for Glyphs 2 text, 10 for Glyphs 3 tokens.
    const int base = version >= 3 ? 10 : 16;
    auto add = [&](std::string_view piece) -> Result<void> {
        piece = trim(piece);
        // Empty pieces, such as the one after a trailing comma in "0041,", are skipped.
        if (piece.empty()) return {};
        std::uint64_t cp = 0;
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), cp, base);
        // An overflow is turned into the largest value so that the range check below reports it,
        // instead of the syntax error.
        if (ec == std::errc::result_out_of_range) cp = std::numeric_limits<std::uint64_t>::max();
        else if (ec != std::errc{} || end != piece.data() + piece.size())
            return fail("Invalid value: unicode \"" + std::string(piece) + "\" of glyph '" + std::string(glyph) + "'");
        // Values above 0x10FFFF fail, and the limit is given in the version's base, as the token
        // was written.
        if (cp > 0x10FFFF)
            return fail("unicode " + std::string(piece) + " of glyph '" + std::string(glyph) + "' expected to be between 0 and " +
                        (base == 16 ? "10FFFF" : "1114111"));
        out.push_back(static_cast<std::uint32_t>(cp));
        return {};
    };
    // A text can hold several code points separated by commas, such as "0041,00C1".
    auto add_text = [&](std::string_view t) -> Result<void> {
        while (true) {
            const std::size_t comma = t.find(',');
            if (auto r = add(t.substr(0, comma)); !r) return r;
            if (comma == std::string_view::npos) return {};
            t.remove_prefix(comma + 1);
        }
    };
    // Each list element is one code point and is not split at commas. An absent value gives no
    // code points.
    if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i)
            if (auto r = add(v[i].text()); !r) return r.failure();
    } else if (v) {
        if (auto r = add_text(v.text()); !r) return r.failure();
    }
    // The result is sorted and deduplicated, so file order is not kept: "00C1,0041,0041" gives
    // {0x41, 0xC1}.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Only a string counts; an absent or container value gives none.
std::optional<std::string> group_of(PlistValue v) {
    if (!v.is_string()) return std::nullopt;
    return std::string(v.text());
}

Result<GlyphsGlyph> glyph_of(PlistValue v, int version) {
    GlyphsGlyph glyph;
    if (!v.is_dict()) return structure("(a glyph is not a dictionary)");
    glyph.name = std::string(v["glyphname"].text());
    if (glyph.name.empty()) return structure("(a glyph has no glyphname)");
    // Only layer failures get the glyph's name appended; code point failures already name the
    // glyph.
    auto in_glyph = [&](Failure f) { return fail(f.text + " in glyph '" + glyph.name + "'"); };
    // Glyphs export unless "export" reads as 0.
    glyph.exported = v["export"].flag(true);
    auto cps = codepoints_of(v["unicode"], version, glyph.name);
    if (!cps) return cps.failure();
    glyph.codepoints = std::move(*cps);
    // Glyphs 3 renamed the keys; either spelling is taken.
    glyph.left_group = group_of(v["kernLeft"] ? v["kernLeft"] : v["leftKerningGroup"]);
    glyph.right_group = group_of(v["kernRight"] ? v["kernRight"] : v["rightKerningGroup"]);
    glyph.category = group_of(v["category"]);
    glyph.sub_category = group_of(v["subCategory"]);
    const PlistValue layers = v["layers"];
    glyph.layers.reserve(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        auto layer = layer_of(layers[i], version);
        if (!layer) return in_glyph(layer.failure());
        // An empty optional is an alternate layer, which is left out.
        if (*layer) glyph.layers.push_back(std::move(**layer));
    }
    return glyph;
}

// --- whole documents ----------------------------------------------------------

int format_version_of(PlistValue root) {
    // Anything other than an integer of 3 or more, including an absent key, means Glyphs 2; 4
    // counts as 3.
    const auto v = root[".formatVersion"].integer();
    return v && *v >= 3 ? 3 : 2;
}

// Everything but the glyphs, from a flat file's root or a package's fontinfo.plist.
Result<GlyphsDocument> read_font(PlistValue root) {
    if (!root.is_dict()) return structure("(the file is not a dictionary)");
    GlyphsDocument doc;
    doc.format_version = format_version_of(root);
    const int version = doc.format_version;

    const PlistValue upem = root["unitsPerEm"];
    // `unitsPerEm` is the only key that every font must have.
    if (!upem) return fail("No upem");
    const auto upem_value = upem.integer();
    // Must fit the 16-bit field: a value from 1 to 65535.
    if (!upem_value || *upem_value < 1 || *upem_value > 0xFFFF) return fail("Invalid upem");
    doc.units_per_em = static_cast<std::uint16_t>(*upem_value);

    if (const PlistValue v = root["versionMajor"]; v) {
        const auto major = v.integer();
        if (!major) return invalid("versionMajor", v);
        // Out-of-range versions are clamped instead of failing; for example, -1 stays -1 and 2^40
        // becomes INT32_MAX.
        doc.version_major = static_cast<std::int32_t>(std::clamp<std::int64_t>(*major, INT32_MIN, INT32_MAX));
    }
    if (const PlistValue v = root["versionMinor"]; v) {
        const auto minor = v.integer();
        if (!minor) return invalid("versionMinor", v);
        // Negative minor versions become 0.
        doc.version_minor = static_cast<std::uint32_t>(std::clamp<std::int64_t>(*minor, 0, UINT32_MAX));
    }

    read_properties(root, doc.properties);

    // Axes must be read before masters and instances, whose Glyphs 2 values are counted by the
    // axis count.
    auto axes = read_axes(root, version);
    if (!axes) return axes.failure();
    doc.axes = std::move(*axes);

    const PlistValue masters = root["fontMaster"];
    // An absent `fontMaster` means no masters. A present value that is not a list fails.
    if (masters && !masters.is_array()) return structure("(fontMaster is not a list)");
    // Only Glyphs 3 fonts list metrics; Glyphs 2 masters read their metrics from their own keys.
    const PlistValue metrics = version >= 3 ? root["metrics"] : PlistValue{};
    for (std::size_t i = 0; i < masters.size(); ++i) {
        auto m = read_master(masters[i], version, doc.axes.size(), metrics);
        if (!m) return m.failure();
        m->compiler_user_data = compiler_user_data(masters[i], master_compiler_key);
        doc.masters.push_back(std::move(*m));
    }
    // Needs every master's name and id, so it runs after the loop.
    doc.default_master = default_master_index(root, doc.masters);
    if (version >= 3) {
        const PlistValue numbers = root["numbers"];
        for (std::size_t i = 0; i < numbers.size(); ++i) doc.number_names.emplace_back(numbers[i]["name"].text());
    }
    // The flag is set only when the parameter is present; a value that does not read as a number
    // counts as true.
    if (const PlistValue propagate = custom_parameter(root, "Propagate Anchors"); propagate)
        doc.propagate_anchors = propagate.flag(true);
    doc.compiler_user_data = compiler_user_data(root, font_compiler_key);

    auto instances = read_instances(root, version, doc.axes.size());
    if (!instances) return instances.failure();
    doc.instances = std::move(*instances);

    auto kerning = read_kerning(root, version);
    if (!kerning) return kerning.failure();
    doc.kerning_ltr = std::move(*kerning);

    auto features = read_features(root, version);
    if (!features) return features.failure();
    doc.features = std::move(*features);
    return doc;
}

// Glyphs named twice: the first one counts.
void add_glyph(GlyphsDocument& doc, GlyphsGlyph glyph, bool in_order) {
    std::string name = glyph.name;
    // `try_emplace` leaves an existing entry alone, so the first glyph with a name wins and a
    // later one is dropped. The name is copied first because `glyph` is moved.
    if (doc.glyphs.try_emplace(name, std::move(glyph)).second && in_order) doc.glyph_order.push_back(std::move(name));
}

/// The whole file; every failure (a pipe, a device, a file too large included) is the
/// reader's own "IO failure".
Result<ByteBuffer> read_bytes(const fs::path& path) {
    // Any failure of the lower read is replaced by the reader's own text.
    auto bytes = read_file_buffer(path);
    if (!bytes) return fail("IO failure");
    return bytes;
}

// `u8string` gives the path as UTF-8 bytes, which are reinterpreted as `char` for error texts.
std::string path_text(const fs::path& path) {
    // Never throws on names that are not valid in the current encoding.
    return reinterpret_cast<const char*>(path.u8string().c_str());
}

Result<Plist> parse_file(const fs::path& path) {
    auto bytes = read_bytes(path);
    if (!bytes) return bytes.failure();
    auto plist = parse_plist(std::move(*bytes));
    // The error names the file and carries the parser's own text, including its line number.
    if (!plist) return fail("Unable to parse " + path_text(path) + ": " + plist.error());
    return plist;
}

Result<GlyphsDocument> read_flat_file(const fs::path& path) {
    // `plist` owns the bytes that `root` points into and lives until the return. Everything stored
    // in `doc` is a copy.
    auto plist = parse_file(path);
    if (!plist) return plist.failure();
    const PlistValue root = plist->root();
    auto doc = read_font(root);
    // Returned as it is, so the failure of `read_font` reaches the caller unchanged.
    if (!doc) return doc;
    const PlistValue glyphs = root["glyphs"];
    // An absent glyphs list gives a font without glyphs. A present value that is not a list fails.
    if (glyphs && !glyphs.is_array()) return structure("(glyphs is not a list)");
    doc->glyphs.reserve(glyphs.size());
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        auto g = glyph_of(glyphs[i], doc->format_version);
        if (!g) return g.failure();
        // In a flat file the glyph order is the file order, with duplicates dropped.
        add_glyph(*doc, std::move(*g), true);
    }
    return doc;
}

Result<GlyphsDocument> read_package(const fs::path& path) {
    const fs::path info = path / "fontinfo.plist";
    std::error_code ec;
    // An error while checking is treated like a missing `fontinfo.plist`.
    if (!fs::is_regular_file(info, ec)) return fail("Not a .glyphspackage directory: " + path_text(path));
    auto plist = parse_file(info);
    if (!plist) return plist.failure();
    auto doc = read_font(plist->root());
    if (!doc) return doc;

    // One file per glyph; sorted so that the result never depends on the order
    // in which the file system lists them.
    std::vector<fs::path> files;
    const fs::path folder = path / "glyphs";
    if (fs::is_directory(folder, ec)) {
        // Iterates without exceptions, and the first error stops the loop.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".glyph") files.push_back(it->path());
        // A listing error fails the whole read. A missing "glyphs" folder just gives no glyphs.
        if (ec) return fail("IO failure");
    }
    // Files are sorted by path, so they are parsed, and duplicates resolved, in file-name order.
    std::sort(files.begin(), files.end());
    std::vector<GlyphsGlyph> glyphs;
    glyphs.reserve(files.size());
    for (const fs::path& file : files) {
        auto glyph_plist = parse_file(file);
        if (!glyph_plist) return glyph_plist.failure();
        auto g = glyph_of(glyph_plist->root(), doc->format_version);
        if (!g) return g.failure();
        glyphs.push_back(std::move(*g));
    }
    // Glyph names in sorted file order, duplicates included; `list` below keeps only the first of
    // each.
    std::vector<std::string> by_file_name;
    by_file_name.reserve(glyphs.size());
    doc->glyphs.reserve(glyphs.size());
    for (auto& g : glyphs) {
        by_file_name.push_back(g.name);
        add_glyph(*doc, std::move(g), false);
    }

    // The glyph order is order.plist's; glyphs it leaves out follow, by file name.
    std::unordered_set<std::string> listed;
    auto list = [&](std::string_view name) {
        // Names that match no glyph are skipped, and a name listed twice is placed only once.
        if (doc->glyphs.contains(std::string(name)) && listed.emplace(name).second) doc->glyph_order.emplace_back(name);
    };
    // An error while checking counts as no `order.plist`. A file that is present but cannot be
    // parsed, or whose root is not a list, fails.
    if (const fs::path order_file = path / "order.plist"; fs::exists(order_file, ec)) {
        auto order = parse_file(order_file);
        if (!order) return order.failure();
        const PlistValue names = order->root();
        if (!names.is_array()) return fail("Invalid plist");
        for (std::size_t i = 0; i < names.size(); ++i) list(names[i].text());
    }
    // Glyphs that `order.plist` leaves out follow in file-name order. For example, an order of
    // ["b"] with files a.glyph and b.glyph gives b, a.
    for (const auto& name : by_file_name) list(name);
    return doc;
}

}  // namespace

Result<GlyphsDocument> read_glyphs_file(const fs::path& path) {
    std::error_code ec;
    // A directory is read as a package. Anything else, including a missing path, is read as a flat
    // file, and a missing path then fails there as "IO failure".
    if (fs::is_directory(path, ec)) return read_package(path);
    return read_flat_file(path);
}

}  // namespace core::glyphs
