#include "features/feature_includes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

namespace core {

namespace fs = std::filesystem;

namespace {

// The feature compiler's own character classes for names.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool starts_name(char c) {
    return is_letter(c) || c == '_' || c == '+' || c == '*' || c == ':' || c == '.' || c == '^' || c == '~' ||
           c == '!' || c == '\\';
}
bool continues_name(char c) {
    return is_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '+' || c == '*' || c == ':' || c == '^' ||
           c == '~' || c == '!' || c == '/' || c == '-';
}

/// A line feed, or a carriage return not followed by one, ends a line, as the
/// compiler's lexer counts them.
bool ends_line(std::string_view text, std::size_t i) {
    return text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'));
}

/// Line and column of a position in one text, moved forward only.
struct Cursor {
    std::string_view text;
    std::size_t pos = 0;
    std::size_t line = 0;  ///< from 0
    /// From 1, in characters as the compiler counts them (UTF-8 continuation bytes skipped).
    std::size_t column = 1;

    void advance_to(std::size_t to) {
        for (; pos < to; ++pos) {
            if (ends_line(text, pos)) {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) {
                ++column;
            }
        }
    }
};

std::string place_text(const std::string& file, std::size_t line, std::size_t column) {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column);
}

/// As the compiler's language says a system fault on a path.
std::string system_text(int err, const std::string& path) {
    return "[Errno " + std::to_string(err) + "] " + std::strerror(err) + ": '" + path + "'";
}

struct Origin {
    std::size_t offset;  ///< into the text being built
    const std::string* file;
    std::size_t file_line;
    std::size_t shift;
};

class Expander {
public:
    /// With `named`, only lists the files the includes name there (each once, in the order
    /// met) and follows those that read, passing over every fault.
    explicit Expander(fs::path folder, std::vector<fs::path>* named = nullptr)
        : m_folder(std::move(folder)), m_named(named) {}

    Result<void> expand(std::string_view code, const std::string& file, int open_files);
    ExpandedFeatures finish();

private:
    /// The included file's text; fails with the text after the place.
    Result<std::string> read_included(const std::string& name, const std::string& path);
    void start_origin(const std::string& file, std::size_t line, std::size_t shift = 0) {
        m_origins.push_back({m_text.size(), &m_files.emplace_back(file), line, shift});
    }
    bool at_line_start() const { return m_text.empty() || m_text.back() == '\n' || m_text.back() == '\r'; }

    fs::path m_folder;
    std::vector<fs::path>* m_named;
    std::string m_text;
    std::vector<Origin> m_origins;
    std::deque<std::string> m_files;  // stable addresses for `m_origins`
    std::size_t m_read = 0;
};

Result<std::string> Expander::read_included(const std::string& name, const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return fail("The following feature file should be included but cannot be found: " + name);
        return fail(system_text(err, path));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(system_text(errno, path));
    if (S_ISDIR(st.st_mode)) return fail(system_text(EISDIR, path));
    // A device may never end, and a pipe may never be written: neither is read.
    if (!S_ISREG(st.st_mode)) return fail("inclusion refusée : « " + path + " » n'est pas un fichier ordinaire");
    const std::string too_large = "inclusion refusée : « " + path + " » dépasse 64 Mo";
    if (static_cast<std::uintmax_t>(st.st_size) > k_max_feature_text_bytes) return fail(too_large);
    const std::size_t charge = std::max(static_cast<std::size_t>(st.st_size), k_feature_file_charge);
    if (m_read + charge > k_max_feature_read_bytes)
        return fail("inclusion refusée : les fichiers inclus liraient plus de 256 Mo");
    m_read += charge;
    // The size is a first guess: a file that grows past the bound while read is refused as well.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > k_max_feature_text_bytes) return fail(too_large);
            bytes.resize(std::min(bytes.size() * 2, k_max_feature_text_bytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(system_text(errno, path));
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

Result<void> Expander::expand(std::string_view code, const std::string& file, int open_files) {
    start_origin(file, 0);
    Cursor cursor{code};
    std::size_t copied = 0;
    std::size_t i = 0;
    const std::size_t n = code.size();
    while (i < n) {
        const char c = code[i];
        if (c == '#') {
            while (i < n && code[i] != '\n' && code[i] != '\r') ++i;
        } else if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            i = close == std::string_view::npos ? n : close + 1;
        } else if (c == '@') {
            for (++i; i < n && continues_name(code[i]);) ++i;
        } else if (is_digit(c)) {
            while (i < n && (is_digit(code[i]) || code[i] == '.')) ++i;
        } else if (starts_name(c)) {
            const std::size_t start = i;
            for (++i; i < n && continues_name(code[i]);) ++i;
            if (code.substr(start, i - start) != "include") continue;
            std::size_t open = i;
            while (open < n && (code[open] == ' ' || code[open] == '\t' || code[open] == '\n' || code[open] == '\r'))
                ++open;
            if (open >= n || code[open] != '(') continue;
            const std::size_t close = code.find(')', open + 1);
            if (close == std::string_view::npos) break;
            i = close + 1;
            // The compiler names the file name's place: its opening parenthesis.
            cursor.advance_to(open);
            const std::string where = place_text(file, cursor.line + 1, cursor.column) + ": ";
            if (open_files >= k_max_open_feature_files) {
                if (m_named) continue;
                return fail(where + "Too many recursive includes");
            }
            const std::string name(code.substr(open + 1, close - open - 1));
            // Without a folder, a relative name has nothing to resolve against: it stays.
            if (m_folder.empty() && !fs::path(name).is_absolute()) continue;
            const std::string path = fs::path(name).is_absolute() ? name : (m_folder / name).string();
            if (m_named) {
                const fs::path file = path;
                const bool seen = std::find(m_named->begin(), m_named->end(), file) != m_named->end();
                if (!seen) m_named->push_back(file);
                // A file met again was followed already; a cycle ends here.
                if (seen) continue;
                if (Result<std::string> text = read_included(name, path)) (void)expand(*text, path, open_files + 1);
                continue;
            }
            Result<std::string> text = read_included(name, path);
            if (!text) return fail(where + text.error());
            m_text.append(code.substr(copied, start - copied));
            if (m_text.size() + text->size() > k_max_feature_text_bytes)
                return fail(where + "inclusion refusée : le code développé dépasserait 64 Mo");
            if (!at_line_start()) m_text += '\n';
            if (Result<void> inner = expand(*text, path, open_files + 1); !inner) return inner;
            // The including line goes on on a line of its own, so that no comment on the
            // included file's last line swallows the statement's ";"; its columns are
            // shifted by what stood before.
            if (!at_line_start()) m_text += '\n';
            cursor.advance_to(i);
            start_origin(file, cursor.line, cursor.column - 1);
            copied = i;
        } else {
            ++i;
        }
    }
    if (m_named) return {};
    m_text.append(code.substr(copied));
    if (m_text.size() > k_max_feature_text_bytes)
        return fail(place_text(file, 1, 1) + ": inclusion refusée : le code développé dépasserait 64 Mo");
    return {};
}

ExpandedFeatures Expander::finish() {
    ExpandedFeatures out;
    Cursor cursor{m_text};
    for (const Origin& o : m_origins) {
        cursor.advance_to(o.offset);
        // Several origins on one line (an include of an empty file): the last one holds.
        if (!out.origins.empty() && out.origins.back().line == cursor.line) out.origins.pop_back();
        out.origins.push_back({cursor.line, *o.file, o.file_line, o.shift});
    }
    out.text = std::move(m_text);
    return out;
}

}  // namespace

std::string ExpandedFeatures::place(std::size_t line, std::size_t column) const {
    const std::size_t index = line > 0 ? line - 1 : 0;
    auto it = std::upper_bound(origins.begin(), origins.end(), index,
                               [](std::size_t l, const FeatureLineOrigin& o) { return l < o.line; });
    if (it == origins.begin()) return place_text(std::string(), line, column);
    --it;
    return place_text(it->file, it->file_line + (index - it->line) + 1, column + (index == it->line ? it->shift : 0));
}

Result<ExpandedFeatures> expand_feature_includes(std::string_view code, const fs::path& folder,
                                                 const std::string& code_file) {
    Expander expander(folder);
    if (Result<void> done = expander.expand(code, code_file, 1); !done) return done.failure();
    return expander.finish();
}

std::vector<fs::path> feature_include_files(std::string_view code, const fs::path& folder) {
    std::vector<fs::path> named;
    Expander lister(folder, &named);
    (void)lister.expand(code, std::string(), 1);
    return named;
}

std::string name_designer_places(std::string_view message, std::string_view copy, const ExpandedFeatures& features) {
    if (copy.empty()) return std::string(message);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = message.find(copy, from)) != std::string_view::npos;) {
        // "{copy}:{line}:{column}", both numbers; anything else is left as it is.
        std::size_t p = at + copy.size();
        const auto number = [&](std::size_t& value) {
            if (p >= message.size() || message[p] != ':') return false;
            const std::size_t begin = ++p;
            value = 0;
            while (p < message.size() && is_digit(message[p]) && p - begin < 9) value = value * 10 + (message[p++] - '0');
            return p > begin;
        };
        std::size_t line = 0, column = 0;
        out.append(message.substr(from, at - from));
        if (number(line) && number(column)) {
            out += features.place(line, column);
            from = p;
        } else {
            out.append(copy);
            from = at + copy.size();
        }
    }
    out.append(message.substr(from));
    return out;
}

}  // namespace core
