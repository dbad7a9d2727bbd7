/*
 * Builds JSON values in memory and writes them out as text, either indented two spaces per level
 * or all on one line. `push` and `set` add to a value holding an array or an object, and object
 * members keep the order in which they were first set. `write_pretty` visits the value's variant
 * and recurses into elements with a depth that is either a nesting level or `k_one_line`. Because
 * `inner` leaves `k_one_line` unchanged, a whole subtree stays on one line. Strings go through
 * `append_quoted`.
 */
#include "json/writer.h"

#include <cassert>
#include <cmath>

#include "json/number_text.h"

namespace core::json {

// Only for a value holding an Array, which is asserted. Returns the stored element so the caller
// can fill it in place.
Value& Value::push(Value v) {
    auto* a = std::get_if<Array>(&m_v);
    assert(a);
    a->push_back(std::move(v));
    return a->back();
}

// Only for a value holding an Object. A key already present is replaced where it stands, so member
// order stays that of first insertion. The lookup is a linear scan over the members.
Value& Value::set(std::string_view key, Value v) {
    auto* o = std::get_if<Object>(&m_v);
    assert(o);
    for (auto& [k, existing] : *o) {
        if (k == key) {
            existing = std::move(v);
            return existing;
        }
    }
    o->emplace_back(std::string(key), std::move(v));
    return o->back().second;
}

void append_quoted(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.substr(run, i - run));
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(s.substr(run));
    out.push_back('"');
}

namespace {

/// The depth `write_pretty` is given for a value written on one line, at every level.
constexpr int k_one_line = -1;

// In one-line mode, no line break or spaces are written. Otherwise each level adds two spaces, so
// depth 2 indents four.
void indent(std::string& out, int depth) {
    if (depth == k_one_line) return;
    out.push_back('\n');
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

int inner(int depth) { return depth == k_one_line ? depth : depth + 1; }

}  // namespace

void write_pretty(std::string& out, const Value& v, int depth) {
    struct Visit {
        std::string& out;
        int depth;
        void operator()(std::nullptr_t) { out += "null"; }
        void operator()(bool b) { out += b ? "true" : "false"; }
        void operator()(std::int64_t i) { out += std::to_string(i); }
        void operator()(std::uint64_t u) { out += std::to_string(u); }
        // JSON has no form for NaN or infinity, so they are written as null.
        void operator()(double d) {
            if (std::isfinite(d))
                append_f64(out, d);
            else
                out += "null";
        }
        void operator()(float f) {
            if (std::isfinite(f))
                append_f32(out, f);
            else
                out += "null";
        }
        void operator()(const std::string& s) { append_quoted(out, s); }
        void operator()(const Value::Array& a) {
            // An empty container is written without a line break, even in indented output.
            if (a.empty()) {
                out += "[]";
                return;
            }
            out.push_back('[');
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (i) out.push_back(',');
                indent(out, inner(depth));
                write_pretty(out, a[i], inner(depth));
            }
            indent(out, depth);
            out.push_back(']');
        }
        void operator()(const Value::Object& o) {
            if (o.empty()) {
                out += "{}";
                return;
            }
            out.push_back('{');
            for (std::size_t i = 0; i < o.size(); ++i) {
                if (i) out.push_back(',');
                indent(out, inner(depth));
                append_quoted(out, o[i].first);
                out += depth == k_one_line ? ":" : ": ";
                write_pretty(out, o[i].second, inner(depth));
            }
            indent(out, depth);
            out.push_back('}');
        }
    };
    std::visit(Visit{out, depth}, v.m_v);
}

std::string to_pretty_string(const Value& v) {
    std::string out;
    write_pretty(out, v, 0);
    return out;
}

std::string to_line_string(const Value& v) {
    std::string out;
    write_pretty(out, v, k_one_line);
    return out;
}

}  // namespace core::json
