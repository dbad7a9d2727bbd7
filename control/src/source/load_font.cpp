/*
 * Opens paths into a LoadedFont. Both load_font overloads lead to load_font_stamped. It checks the
 * extensions (one source, or compiled fonts only), takes the file stamps before reading, and then
 * either loads compiled fonts or reads one source and builds it in from_source. from_source fills
 * styles, glyph items and family, and sets up the compile slot as CompileStart says. Each
 * successful read gets a number from a process-wide counter. A mutex-guarded queue collects paths
 * to open from any thread until take_pending_open_paths empties it.
 */
#include "source/load_font.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>

#include "base/file_stamp.h"
#include "base/text.h"
#include "glyphs/import.h"
#include "compile/resident_compiler.h"
#include "model/project_reader.h"
#include "source/background_compile.h"
#include "source/compiled_fonts.h"
#include "base/path_names.h"
#include "source/review_items.h"
#include "ufo/designspace_import.h"
#include "ufo/ufo_import.h"
#include "ufo/ufo_writer.h"

namespace control {

namespace {

constexpr std::array<std::string_view, 6> k_source_extensions = {"ufo",      "glyphs",    "glyphspackage",
                                                                 "vellumar", "quillvane", "designspace"};
constexpr std::array<std::string_view, 4> k_compiled_extensions = {"ttf", "otf", "woff", "woff2"};

// Called only for a source extension; those with no reader of their own here go to
// load_project_file.
core::Result<core::Font> read_source(const std::filesystem::path& path, std::string_view extension) {
    if (extension == "ufo") return core::load_ufo(path);
    if (extension == "glyphs" || extension == "glyphspackage") return core::import_glyphs_project(path);
    if (extension == "designspace") return core::load_designspace(path);
    return core::load_project_file(path);
}

/// Whether the text holds a character other than Unicode white space.
bool has_visible_text(std::string_view text) {
    // U8_NEXT advances i and yields a negative c for ill-formed bytes. Such bytes count as
    // visible, so that family name is kept. Empty text never enters the loop and gives false.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(text.size());) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return true;
    }
    return false;
}

// When no glyph is marked exported, every glyph is listed rather than none. A family that is empty
// or only white space is replaced by the file's stem.
LoadedFont from_source(std::shared_ptr<const core::Font> source, const std::filesystem::path& path,
                       CompileStart compile) {
    const core::Font& model = *source;
    LoadedFont loaded;
    loaded.styles = master_styles(model);
    std::vector<NamedCodes> glyphs;
    const bool any_exported =
        std::any_of(model.glyphs.begin(), model.glyphs.end(), [](const core::Glyph& g) { return g.exported; });
    for (const core::Glyph& g : model.glyphs)
        if (g.exported || !any_exported) glyphs.push_back({g.name, g.unicodes});
    loaded.family = has_visible_text(model.info.family) ? model.info.family : file_stem_text(path);
    loaded.upm = model.info.upm;
    loaded.paths = {path};
    build_glyph_items(loaded, glyphs);
    // The same source read again (a save) is built by the compiler that built it before.
    if (compile != CompileStart::Never) {
        // The error_code form does not throw. If the absolute path cannot be made, the path as
        // given is the key. lexically_normal makes spellings such as a/./b and a/b give one key.
        std::error_code ec;
        const std::filesystem::path whole = std::filesystem::absolute(path, ec).lexically_normal();
        loaded.compile->use_resident(core::resident_compiler_for(ec ? path.string() : whole.string()));
    }
    // Never stores an empty string at once, so the slot does not stay pending. WhenAsked leaves
    // the start to start_waiting_compile.
    switch (compile) {
        case CompileStart::Now: start_compile_worker(source, loaded.compile); break;
        case CompileStart::WhenAsked: loaded.compile_waiting = true; break;
        case CompileStart::Never: loaded.compile->store(std::string()); break;
    }
    // Moved only after the worker has been handed the shared model above, which shares the model
    // with no copy.
    loaded.model = std::move(source);
    return loaded;
}

struct OpenQueue {
    std::mutex mutex;
    std::vector<std::filesystem::path> paths;
};

// Read by load_font_stamped without a lock, so it must be set while no font is being read.
std::function<void()>& after_read_hook() {
    static std::function<void()> hook;
    return hook;
}

OpenQueue& open_queue() {
    static OpenQueue* queue = new OpenQueue;  // never destroyed: any thread may still queue at exit
    return *queue;
}

}  // namespace

bool is_source_extension(std::string_view extension) {
    return std::find(k_source_extensions.begin(), k_source_extensions.end(), extension) != k_source_extensions.end();
}

bool is_compiled_font_extension(std::string_view extension) {
    return std::find(k_compiled_extensions.begin(), k_compiled_extensions.end(), extension) !=
           k_compiled_extensions.end();
}

core::Result<LoadedFont> load_font(const std::vector<std::filesystem::path>& paths, bool compile) {
    return load_font(paths, compile ? CompileStart::Now : CompileStart::Never);
}

core::Result<LoadedFont> load_font(const std::vector<std::filesystem::path>& paths, CompileStart compile) {
    return load_font_stamped(paths, compile, {});
}

core::Result<LoadedFont> load_font_stamped(const std::vector<std::filesystem::path>& paths, CompileStart compile,
                                           std::vector<std::optional<std::filesystem::file_time_type>> stamps) {
    // Checks run in order: no paths, then a source among several paths, then, when there is no
    // source, the first path with an unknown extension, named in the message.
    if (paths.empty()) return core::fail("aucun fichier");
    std::vector<std::string> extensions;
    extensions.reserve(paths.size());
    for (const std::filesystem::path& p : paths) extensions.push_back(file_extension(p));
    const bool source =
        std::any_of(extensions.begin(), extensions.end(), [](const std::string& e) { return is_source_extension(e); });
    if (source && paths.size() > 1) return core::fail("une seule source à la fois (.vellumar, .glyphs, .ufo, .designspace)");
    if (!source) {
        for (std::size_t i = 0; i < paths.size(); ++i)
            if (!is_compiled_font_extension(extensions[i])) return core::fail(paths[i].string() + " : format non reconnu");
    }
    // Taken before the files are read: a write that lands during the read leaves a newer
    // time on disk than the stamp, and the font is read again.
    if (stamps.size() != paths.size()) stamps = file_stamps(paths);
    core::Result<LoadedFont> loaded = [&]() -> core::Result<LoadedFont> {
        if (!source) return load_compiled_fonts(paths);
        core::Result<core::Font> model = read_source(paths.front(), extensions.front());
        if (!model) return model.failure();
        // Copied out first; an empty function tests false and nothing is called.
        if (const std::function<void()> hook = after_read_hook()) hook();
        return from_source(std::make_shared<const core::Font>(std::move(*model)), paths.front(), compile);
    }();
    // Only a successful read is numbered. The atomic counter gives concurrent loads distinct
    // numbers. The first read gets 1, so 0 marks a font never numbered.
    if (loaded) {
        static std::atomic<std::uint64_t> reads{0};
        loaded->stamps = std::move(stamps);
        loaded->read_number = ++reads;
    }
    return loaded;
}

// The flag is cleared before starting, so a second call does nothing. Compiled fonts have no model
// and are skipped.
void start_waiting_compile(LoadedFont& font) {
    if (!font.compile_waiting || !font.model) return;
    font.compile_waiting = false;
    start_compile_worker(font.model, font.compile);
}

void set_after_source_read_hook(std::function<void()> hook) { after_read_hook() = std::move(hook); }

core::Result<LoadedFont> load_font_compiled(const std::vector<std::filesystem::path>& paths) {
    return load_font(paths, true);
}

// Values are narrowed from double to float. A master without a value for an axis takes that axis's
// default.
std::vector<core::AxisSetting> master_user_location(const core::Font& font, const core::Master& master) {
    std::vector<core::AxisSetting> location;
    location.reserve(font.axes.size());
    for (const core::Axis& axis : font.axes) {
        auto at = master.location.find(axis.tag);
        const double value = at != master.location.end() ? at->second : axis.default_;
        location.push_back({axis.tag, static_cast<float>(value)});
    }
    return location;
}

// weight stays 400 unless the location has a "wght" setting, whose first value it takes. Example:
// a master at wght 700 gets 700, and a font with no wght axis keeps 400. font_index stays 0 for
// sources.
std::vector<FontStyle> master_styles(const core::Font& font) {
    std::vector<FontStyle> styles;
    styles.reserve(font.masters.size());
    for (const core::Master& m : font.masters) {
        FontStyle style{m.name, m.id, master_user_location(font, m), 0, m.ascender, m.descender, m.x_height,
                        m.cap_height, 400};
        for (const core::AxisSetting& s : style.location)
            if (s.tag == "wght") {
                style.weight = s.value;
                break;
            }
        styles.push_back(std::move(style));
    }
    return styles;
}

// Appends under the lock, so the paths of each call stay together and in order.
void queue_open_paths(std::vector<std::filesystem::path> paths) {
    OpenQueue& queue = open_queue();
    std::lock_guard lock(queue.mutex);
    queue.paths.insert(queue.paths.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
}

// Swapping in an empty list under the lock hands each queued path out exactly once.
std::vector<std::filesystem::path> take_pending_open_paths() {
    OpenQueue& queue = open_queue();
    std::lock_guard lock(queue.mutex);
    return std::exchange(queue.paths, {});
}

}  // namespace control
