/*
 * Turns `OutPlist` values into property-list XML and writes bytes to files. `append_plist_xml`
 * adds the value to a pugixml tree, while `plist_text` builds the same layout directly as text.
 * Both use `xml_safe_text` for strings and `format_number` for reals, so element texts match
 * either way. `write_new_file` refuses an existing path, and `write_file_atomically` writes a
 * uniquely named file beside the target and then renames it over the target.
 */
#include "ufo/plist_writer.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>


namespace core {

OutPlist plist_number(double value) {
    // Whole numbers below 9e15 in magnitude, which a double holds exactly, are written as
    // integers: 3.0 becomes `<integer>3</integer>`, while 3.5 and 1e16 stay reals.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15)
        return OutPlist(static_cast<std::int64_t>(value));
    return OutPlist(value);
}

OutPlist plist_strings(const std::vector<std::string>& texts) {
    OutPlist::Array array;
    array.reserve(texts.size());
    for (const std::string& t : texts) array.emplace_back(t);
    return OutPlist(std::move(array));
}

namespace {

bool plain_ascii(std::string_view text) {
    // DEL (0x7f) also leaves the fast path, though the slow path keeps it; only C0 controls other
    // than tab, LF and CR are dropped there.
    for (unsigned char c : text)
        if (c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return false;
    return true;
}

}  // namespace

bool xml_unwritable_character(std::int32_t c) { return c == 0xFFFE || c == 0xFFFF; }

std::string xml_safe_text(std::string_view text) {
    // Fast path: most texts are plain printable ASCII.
    if (plain_ascii(text)) return std::string(text);

    std::string out;
    out.reserve(text.size());
    for_each_character(text, [&out](std::int32_t c, std::string_view bytes) {
        // A negative character value is written as a fixed three-byte sequence instead of its
        // bytes.
        if (c < 0) {
            out += "\xEF\xBF\xBD";
            return;
        }
        // XML 1.0 allows neither C0 controls (but tab, LF, CR) nor U+FFFE/U+FFFF.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || xml_unwritable_character(c)) return;
        out += bytes;
    });
    return out;
}

namespace {

template <class F>
std::string shortest(F value) {
    // Non-finite values and both zeros come out as "0"; otherwise `to_chars` gives the shortest
    // text that reads back to the same value, such as "0.1".
    if (!std::isfinite(value) || value == 0) return "0";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc{}) return "0";
    return std::string(buffer, end);
}

}  // namespace

std::string format_number(double value) { return shortest(value); }
// The float overload formats at single precision, so 0.1f comes out as "0.1" rather than the
// digits of its widened double.
std::string format_number(float value) { return shortest(value); }

void append_plist_xml(pugi::xml_node parent, const OutPlist& value) {
    struct Visitor {
        // The node is `mutable` because `append_child` is not a const member of `xml_node`, while
        // the visitor's operators are declared const.
        mutable pugi::xml_node parent;
        void operator()(const std::string& s) const {
            parent.append_child("string").text().set(xml_safe_text(s).c_str());
        }
        void operator()(std::int64_t i) const {
            parent.append_child("integer").text().set(std::to_string(i).c_str());
        }
        void operator()(double d) const { parent.append_child("real").text().set(format_number(d).c_str()); }
        void operator()(bool b) const { parent.append_child(b ? "true" : "false"); }
        void operator()(const OutPlist::Array& array) const {
            pugi::xml_node node = parent.append_child("array");
            for (const OutPlist& item : array) append_plist_xml(node, item);
        }
        void operator()(const OutPlist::Dict& dict) const {
            pugi::xml_node node = parent.append_child("dict");
            for (const auto& [key, item] : dict) {
                // Dictionary keys go through the same `xml_safe_text` as string values.
                node.append_child("key").text().set(xml_safe_text(key).c_str());
                append_plist_xml(node, item);
            }
        }
    };
    std::visit(Visitor{parent}, value.value);
}

namespace {

Result<void> write_all(int fd, const std::filesystem::path& path, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // An interrupted write is retried, and a short write continues from the bytes already
            // written.
            if (errno == EINTR) continue;
            // `errno` is saved before `close` can change it; the descriptor is closed on this path
            // as on success, so callers never close it.
            const int code = errno;
            ::close(fd);
            return fail("cannot write '" + path.string() + "': " + std::strerror(code));
        }
        done += static_cast<std::size_t>(n);
    }
    // `close` can report a deferred write error, so its failure fails the write too.
    if (::close(fd) != 0) return fail("cannot write '" + path.string() + "': " + std::strerror(errno));
    return {};
}

}  // namespace

Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    // `O_EXCL` makes an existing file an error instead of truncating it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create '" + path.string() + "': " + std::strerror(errno));
    return write_all(fd, path, bytes);
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    static std::atomic<std::uint32_t> counter{0};
    std::filesystem::path temporary = path;
    // The process id and a shared atomic counter make each temporary name distinct across
    // processes and across calls within one process.
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    // On a failed write or rename the partial temporary is unlinked, and the target is left as it
    // was.
    if (Result<void> written = write_new_file(temporary, bytes); !written) {
        ::unlink(temporary.c_str());
        return written;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return fail("cannot replace '" + path.string() + "': " + std::strerror(code));
    }
    return {};
}

std::string xml_text(const pugi::xml_document& doc) {
    std::ostringstream out;
    // No XML declaration is written, and indentation is two spaces a level.
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

namespace {

// Element text as the XML writer gives it: what XML cannot carry replaced or dropped
// (see xml_safe_text), then '&', '<' and '>' escaped.
void append_text(std::string& out, std::string_view text) {
    std::string safe;
    // Plain text is escaped directly without a copy; otherwise the cleaned copy is escaped
    // instead.
    if (!plain_ascii(text)) {
        safe = xml_safe_text(text);
        text = safe;
    }
    // Quotes need no escaping in element text, so only &, < and > are replaced.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
}

void append_element(std::string& out, std::size_t depth, std::string_view name, std::string_view text) {
    out.append(2 * depth, ' ').append("<").append(name).append(">");
    append_text(out, text);
    out.append("</").append(name).append(">\n");
}

// The value's elements at `depth`, indented and laid out exactly as the XML writer
// lays out the same tree (two spaces a level, "<true />", "<dict />" when empty).
void append_plist_value(std::string& out, const OutPlist& value, std::size_t depth) {
    struct Visitor {
        std::string& out;
        std::size_t depth;
        void operator()(const std::string& s) const { append_element(out, depth, "string", s); }
        void operator()(std::int64_t i) const { append_element(out, depth, "integer", std::to_string(i)); }
        void operator()(double d) const { append_element(out, depth, "real", format_number(d)); }
        // Booleans and empty containers use the self-closing form with a space before the slash,
        // matching the tree writer's output.
        void operator()(bool b) const { out.append(2 * depth, ' ').append(b ? "<true />\n" : "<false />\n"); }
        void operator()(const OutPlist::Array& array) const {
            if (array.empty()) {
                out.append(2 * depth, ' ').append("<array />\n");
                return;
            }
            out.append(2 * depth, ' ').append("<array>\n");
            for (const OutPlist& item : array) append_plist_value(out, item, depth + 1);
            out.append(2 * depth, ' ').append("</array>\n");
        }
        void operator()(const OutPlist::Dict& dict) const {
            if (dict.empty()) {
                out.append(2 * depth, ' ').append("<dict />\n");
                return;
            }
            out.append(2 * depth, ' ').append("<dict>\n");
            // Each key is written one level deeper than `<dict>`, and its value at the same depth
            // as the key.
            for (const auto& [key, item] : dict) {
                append_element(out, depth + 1, "key", key);
                append_plist_value(out, item, depth + 1);
            }
            out.append(2 * depth, ' ').append("</dict>\n");
        }
    };
    std::visit(Visitor{out, depth}, value.value);
}

}  // namespace

// Written straight as text rather than through an XML tree: a lib of thousands of
// entries (the glyph classes of a big font) is built on every import.
std::string plist_text(const OutPlist& value) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // The top value starts at depth 1, so it is indented two spaces inside `<plist>`.
    append_plist_value(out, value, 1);
    out += "</plist>\n";
    return out;
}

}  // namespace core
