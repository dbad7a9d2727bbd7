#include "source/compiled_fonts.h"

#include <charconv>
#include <cstdio>
#include <deque>
#include <span>
#include <string_view>
#include <unordered_set>

#include "base/file_stamp.h"
#include "cff/sfnt_reader.h"
#include "glyphdata/glyph_names.h"
#include "io/file_bytes.h"
#include "shaping/font_queries.h"
#include "source/load_font.h"
#include "base/path_names.h"
#include "source/review_items.h"
#include "woff/woff.h"

namespace control {

namespace {

constexpr unsigned k_family_id = 1;
constexpr unsigned k_subfamily_id = 2;
constexpr unsigned k_typographic_family_id = 16;
constexpr unsigned k_typographic_subfamily_id = 17;
constexpr std::size_t k_os2_min_size = 78;
constexpr std::size_t k_os2_weight_at = 4;

std::string numbered(std::string_view name, unsigned k) {
    char digits[16];
    std::snprintf(digits, sizeof digits, ".%03u", k);
    return std::string(name) + digits;
}

/// The first non-empty name of the two ids.
std::string name_or(const core::ShapingFont& font, unsigned preferred, unsigned fallback) {
    std::string name = core::font_name(font, preferred);
    return name.empty() ? core::font_name(font, fallback) : name;
}

float os2_weight_class(const core::FontTables& tables) {
    auto os2 = tables.find(core::make_tag("OS/2"));
    if (!os2 || os2->size() < k_os2_min_size) return 400;
    return core::be16(*os2, k_os2_weight_at);
}

std::optional<float> wght_of(const std::vector<core::AxisSetting>& location) {
    for (const core::AxisSetting& s : location)
        if (s.tag == "wght") return s.value;
    return std::nullopt;
}

/// "wght=100 wdth=87.5": the coordinates of a location.
std::string location_label(const std::vector<core::AxisSetting>& location) {
    std::string label;
    for (const core::AxisSetting& s : location) {
        char value[32];
        std::snprintf(value, sizeof value, "%g", static_cast<double>(s.value));
        if (!label.empty()) label += ' ';
        label += s.tag + "=" + value;
    }
    return label;
}

/// The styles one file contributes: its named instances when it has axes, else the file itself.
std::vector<FontStyle> file_styles(const core::ShapingFont& font, const core::FontTables& tables,
                                   std::size_t font_index) {
    std::vector<FontStyle> styles;
    const std::vector<core::NamedInstance> instances =
        font.axes.empty() ? std::vector<core::NamedInstance>{} : core::named_instances(font);
    for (const core::NamedInstance& instance : instances) {
        FontStyle style;
        style.name = core::font_name(font, instance.subfamily_name_id);
        const std::size_t n = std::min(font.axes.size(), instance.coordinates.size());
        for (std::size_t a = 0; a < n; ++a) style.location.push_back({font.axes[a].tag, instance.coordinates[a]});
        // Styles are told apart by name (hidden styles, marks, the previous version):
        // an instance the name table does not name, or names like an earlier one, is
        // named after its location.
        const auto named_before = [&styles](const std::string& name) {
            return std::any_of(styles.begin(), styles.end(), [&](const FontStyle& s) { return s.name == name; });
        };
        if (style.name.empty() || named_before(style.name)) style.name = location_label(style.location);
        for (unsigned k = 2; named_before(style.name); ++k)
            style.name = location_label(style.location) + " " + std::to_string(k);
        styles.push_back(std::move(style));
    }
    if (styles.empty()) {
        FontStyle style;
        style.name = name_or(font, k_typographic_subfamily_id, k_subfamily_id);
        if (style.name.empty()) style.name = "Regular";
        styles.push_back(std::move(style));
    }
    const float default_weight = os2_weight_class(tables);
    for (FontStyle& style : styles) {
        style.font_index = font_index;
        const core::VerticalMetrics metrics = core::vertical_metrics_at(font, style.location);
        style.ascender = metrics.ascender;
        style.descender = metrics.descender;
        style.x_height = metrics.x_height.value_or(0.5 * font.units_per_em);
        style.cap_height = metrics.cap_height.value_or(0.7 * font.units_per_em);
        style.weight = wght_of(style.location).value_or(default_weight);
    }
    return styles;
}

/// Stable by weight, then by file; a weight that does not compare (NaN) counts as
/// equal to any, which no standard sort accepts, hence the insertion sort (the
/// styles of a few files).
void sort_styles(std::vector<FontStyle>& styles) {
    auto before = [](const FontStyle& a, const FontStyle& b) {
        if (a.weight < b.weight) return true;
        if (b.weight < a.weight) return false;
        return a.font_index < b.font_index;
    };
    for (std::size_t i = 1; i < styles.size(); ++i)
        for (std::size_t j = i; j > 0 && before(styles[j], styles[j - 1]); --j) std::swap(styles[j], styles[j - 1]);
}

/// The code points of `cmap` (lowest first) by glyph, for the glyphs below `glyph_count`.
GlyphCodes glyph_codes(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& cmap, std::size_t glyph_count) {
    GlyphCodes out;
    out.at.assign(glyph_count + 1, 0);
    for (const auto& [code, glyph] : cmap)
        if (glyph < glyph_count) ++out.at[glyph + 1];
    for (std::size_t g = 0; g < glyph_count; ++g) out.at[g + 1] += out.at[g];
    out.codes.resize(out.at[glyph_count]);
    std::vector<std::uint32_t> next(out.at.begin(), out.at.end() - 1);
    for (const auto& [code, glyph] : cmap)
        if (glyph < glyph_count) out.codes[next[glyph]++] = code;
    return out;
}

core::Failure path_failure(const std::filesystem::path& path, const std::string& reason) {
    return core::fail(path.string() + " : " + reason);
}

}  // namespace

std::vector<std::string> unique_glyph_names(std::vector<std::string> names) {
    // The sets hold views of the names as listed and of the new names (kept apart,
    // in a deque that never moves them), so no name is copied or hashed twice.
    std::unordered_set<std::string_view> given;
    given.reserve(names.size());
    std::size_t i = 0;
    while (i < names.size() && given.insert(names[i]).second) ++i;
    if (i == names.size()) return names;  // most fonts repeat no name
    const std::unordered_set<std::string_view> listed(names.begin(), names.end(), names.size());
    std::unordered_map<std::string_view, unsigned> repeats;
    std::deque<std::string> fresh;
    std::vector<std::pair<std::size_t, const std::string*>> renamed;
    for (; i < names.size(); ++i) {
        if (given.insert(names[i]).second) continue;
        unsigned& k = repeats[names[i]];
        std::string candidate;
        do candidate = numbered(names[i], ++k);
        while (listed.count(candidate) || given.count(candidate));
        given.insert(fresh.emplace_back(std::move(candidate)));
        renamed.emplace_back(i, &fresh.back());
    }
    for (const auto& [at, name] : renamed) names[at] = *name;
    return names;
}

namespace {

/// `compiled_glyph_names` before the names are made unique.
std::vector<std::string> glyph_names_as_given(const std::vector<std::string>& own, const GlyphCodes& codes,
                                              std::size_t glyph_count) {
    std::vector<std::string> names(glyph_count);
    for (std::size_t g = 0; g < glyph_count; ++g) {
        if (g < own.size() && !own[g].empty()) names[g] = own[g];
        else if (!codes.of(g).empty()) names[g] = core::glyph_name_for_codepoint(codes.of(g).front());
        else if (g == 0) names[g] = ".notdef";
        else {
            // "glyph%05zu", without the cost of a formatted print per glyph.
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, g).ptr;
            const auto length = static_cast<std::size_t>(end - digits);
            names[g].reserve(5 + std::max<std::size_t>(length, 5));
            names[g].append("glyph").append(length < 5 ? 5 - length : 0, '0').append(digits, length);
        }
    }
    return names;
}

/// A file's unique glyph names and their index; the names are hashed once when no
/// name repeats, as in most fonts. No names when the file's own are the unique
/// names as they stand, only their index.
std::pair<std::vector<std::string>, GlyphIdIndex> indexed_glyph_names(const std::vector<std::string>& own,
                                                                     const GlyphCodes& codes,
                                                                     std::size_t glyph_count) {
    if (own.size() == glyph_count && std::none_of(own.begin(), own.end(), [](const auto& n) { return n.empty(); }))
        if (auto ids = GlyphIdIndex::of_unique(own)) return {{}, std::move(*ids)};
    std::vector<std::string> names = glyph_names_as_given(own, codes, glyph_count);
    if (auto ids = GlyphIdIndex::of_unique(names)) return {std::move(names), std::move(*ids)};
    names = unique_glyph_names(std::move(names));
    GlyphIdIndex ids(names);
    return {std::move(names), std::move(ids)};
}

}  // namespace

std::vector<std::string> compiled_glyph_names(const std::vector<std::string>& own,
                                              const std::vector<std::pair<std::uint32_t, std::uint32_t>>& cmap,
                                              std::size_t glyph_count) {
    return unique_glyph_names(glyph_names_as_given(own, glyph_codes(cmap, glyph_count), glyph_count));
}

core::Result<LoadedFont> load_compiled_fonts(const std::vector<std::filesystem::path>& paths) {
    LoadedFont loaded;
    // The items are made of views of the names that `loaded.compiled` holds and of the
    // code points in `codes_of_files`, neither of which moves once made.
    std::vector<GlyphEntry> glyphs;
    std::vector<GlyphCodes> codes_of_files;
    codes_of_files.reserve(paths.size());
    std::unordered_map<std::string_view, std::size_t> glyph_at;  // several files only
    loaded.compiled.reserve(paths.size());
    for (std::size_t f = 0; f < paths.size(); ++f) {
        const std::filesystem::path& path = paths[f];
        core::Result<core::FileByteVector> file = core::read_file_byte_vector(path);
        if (!file) return path_failure(path, file.error());
        core::FontData bytes = std::move(*file);
        const std::string extension = file_extension(path);
        if (extension == "woff" || extension == "woff2") {
            auto sfnt = extension == "woff" ? core::woff_to_sfnt(bytes) : core::woff2_to_sfnt(bytes);
            if (!sfnt) return path_failure(path, sfnt.error());
            bytes = std::move(*sfnt);
        }
        core::Result<core::ShapingFont> shaping = core::load_shaping_font(std::move(bytes));
        if (!shaping) return path_failure(path, shaping.error());
        auto font = std::make_shared<const core::ShapingFont>(std::move(*shaping));
        core::Result<core::FontTables> tables = core::read_font_tables(*font->bytes);
        if (!tables) return tables.failure();

        if (f == 0) {
            loaded.family = name_or(*font, k_typographic_family_id, k_family_id);
            loaded.upm = font->units_per_em;
        }
        const auto cmap = core::character_map(*font);
        const std::size_t glyph_count = font->glyph_names.size();
        const std::vector<std::string> none;
        const std::vector<std::string>& own = font->glyph_names_made_up ? none : font->glyph_names;
        const GlyphCodes& codes = codes_of_files.emplace_back(glyph_codes(cmap, glyph_count));
        auto [unique_names, ids] = indexed_glyph_names(own, codes, glyph_count);
        CompiledFont compiled{font, std::move(unique_names), std::move(ids)};

        for (FontStyle& style : file_styles(*font, *tables, f)) {
            if (paths.size() > 1 && std::any_of(loaded.styles.begin(), loaded.styles.end(),
                                                [&](const FontStyle& s) { return s.name == style.name; }))
                style.name += " (" + file_stem_text(path) + ")";
            loaded.styles.push_back(std::move(style));
        }

        const std::vector<std::string>& names = loaded.compiled.emplace_back(std::move(compiled)).glyph_names();
        if (paths.size() == 1) continue;  // one file's glyphs are its items, names already unique
        glyphs.reserve(glyphs.size() + glyph_count);
        glyph_at.reserve(glyph_at.size() + glyph_count);
        for (std::size_t g = 0; g < glyph_count; ++g) {
            auto [at, fresh] = glyph_at.emplace(names[g], glyphs.size());
            if (fresh) glyphs.push_back({names[g], codes.of(g)});
            else if (glyphs[at->second].codes.empty()) glyphs[at->second].codes = codes.of(g);
        }
    }
    if (paths.size() > 1) sort_styles(loaded.styles);
    if (loaded.family.empty() && !paths.empty()) loaded.family = file_stem_text(paths.front());
    loaded.paths = paths;
    loaded.compile = std::make_shared<CompileSlot>(CompileOutcome{std::string()});
    if (loaded.compiled.size() == 1) {
        // One file's names are all different: its glyphs are the entries as they are
        // laid out, and its own index serves the items.
        const CompiledFont& file = loaded.compiled.front();
        build_glyph_items(loaded, file.glyph_names(), codes_of_files.front(), file.glyph_ids);
    } else {
        build_glyph_items(loaded, glyphs);
    }
    return loaded;
}

}  // namespace control
