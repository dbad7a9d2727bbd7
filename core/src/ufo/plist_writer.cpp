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

std::string xml_safe_text(std::string_view text) {
    // Fast path: most texts are plain printable ASCII.
    bool plain = true;
    for (unsigned char c : text)
        if (c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) {
            plain = false;
            break;
        }
    if (plain) return std::string(text);

    std::string out;
    out.reserve(text.size());
    for_each_character(text, [&out](std::int32_t c, std::string_view bytes) {
        if (c < 0) {
            out += "\xEF\xBF\xBD";
            return;
        }
        // XML 1.0 allows neither C0 controls (but tab, LF, CR) nor U+FFFE/U+FFFF.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF) return;
        out += bytes;
    });
    return out;
}

namespace {

template <class F>
std::string shortest(F value) {
    if (!std::isfinite(value) || value == 0) return "0";
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc{}) return "0";
    return std::string(buffer, end);
}

}  // namespace

std::string format_number(double value) { return shortest(value); }
std::string format_number(float value) { return shortest(value); }

void append_plist_xml(pugi::xml_node parent, const OutPlist& value) {
    struct Visitor {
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
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            return fail("cannot write '" + path.string() + "': " + std::strerror(code));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return fail("cannot write '" + path.string() + "': " + std::strerror(errno));
    return {};
}

}  // namespace

Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create '" + path.string() + "': " + std::strerror(errno));
    return write_all(fd, path, bytes);
}

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    static std::atomic<std::uint32_t> counter{0};
    std::filesystem::path temporary = path;
    temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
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
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

std::string plist_text(const OutPlist& value) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    doc.append_child(pugi::node_doctype)
        .set_value("plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node plist = doc.append_child("plist");
    plist.append_attribute("version") = "1.0";
    append_plist_xml(plist, value);
    return xml_text(doc);
}

}  // namespace core
