// The strict JSON reader behind every file the program reads (project, settings, review, export).
//
// One pass over a byte buffer. The messages and their positions are part of the
// file formats (users and tests compare them), so the order in which bytes are
// consumed before an error's position is fixed matters and is kept exactly
// (see `fail_custom`).
//
// Errors are sticky: every reading function returns false once the reader has
// failed, and `error_text()` gives the one message with its line and column.
// Typed reading of records, lists and maps is in json/record_reader.h; this
// class holds the syntax and the containers' entry and exit rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The reader's steps taken for every byte of a document's structure: inlined into
// the typed readers so that the position stays in a register.
#if defined(__GNUC__)
#define VELLUMAR_JSON_STEP [[gnu::always_inline]] inline
#else
#define VELLUMAR_JSON_STEP inline
#endif

namespace core::json {

/// What a value was expected to be, as messages name it: `text` followed by
/// `name` and by `number` when it is not negative ("a string", "struct Node",
/// "an array of length 6").
struct Expected {
    std::string_view text;
    std::string_view name = {};
    long number = -1;

    std::string to_string() const;
};

/// Printable ASCII without quote or backslash: a string of these bytes is
/// written in a file as itself, so its raw bytes can be matched in place.
constexpr bool is_plain_text(std::string_view s) {
    for (const char c : s)
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
    return true;
}

/// A number as first read: integers without fraction or exponent as u64 when
/// not negative and as i64 when negative; everything else, and integers that
/// fit neither, as f64.
struct Number {
    enum class Kind : std::uint8_t { U64, I64, F64 };
    Kind kind = Kind::U64;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
};

class Reader {
public:
    /// `depth_budget` 128 lets arrays and objects read as typed values nest 127 deep.
    explicit Reader(std::string_view bytes, int depth_budget = 128);

    /// Where a reading stands: the next byte and the depth left. Another reader of
    /// the same bytes made at it (below) reads on from there as this one would.
    struct Resume {
        std::size_t position = 0;
        int depth_budget = 128;
    };
    /// A reader of `bytes` standing at `at`, given by a reader of the same bytes:
    /// what it reads from there is what that reader would read (its failures
    /// aside, whose lines and columns are those of the whole text all the same).
    Reader(std::string_view bytes, Resume at);

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool failed() const { return m_failed; }

    /// The whole text read, and where the reading stands in it.
    std::string_view text() const { return {reinterpret_cast<const char*>(m_data), m_size}; }
    std::size_t position() const { return m_pos; }
    Resume resume_point() const { return {m_pos, m_remaining_depth}; }
    /// Goes on at `position`, ahead of where this reader stands, over values that
    /// a reader made at this one's resume point read without failing up to there.
    void skip_to(std::size_t position);

    /// The failure as one text: the message, then " at line L column C" when the
    /// position is known. Only meaningful once `failed()`.
    std::string error_text() const;

    /// After the top-level value: succeeds when nothing but white space is left,
    /// else fails with "trailing characters" at the first other byte.
    bool finish();

    // ---- Scalars. Each skips leading white space, reads one value of its type
    // and fails with the invalid-type message (expected text in brackets) for
    // any other value.

    bool read_bool(bool& out);             ///< ["a boolean"]
    bool read_string(std::string& out);    ///< ["a string"]; replaces `out`
    bool read_f64(double& out);            ///< ["f64"]; integers converted
    bool read_f32(float& out);             ///< ["f32"]; read as f64, then rounded
    /// A whole number from 0 to `max` written without fraction or exponent;
    /// `type_name` ("u8", "u16", "u32", "usize") is the expected text.
    bool read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view type_name);
    bool read_unit();                      ///< `null` only ["unit"]
    /// Any one value, checked for syntax only: no depth limit, no UTF-8 check,
    /// no number range. Used for keys that name no field.
    bool skip_value();

    /// What the next value is, judged by its first byte after white space, without
    /// consuming anything: lets a reader of loosely shaped documents pick a typed
    /// reader or skip the value. `Invalid` at the end of the text or before a byte
    /// that starts no value (the typed readers then report the fault).
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object, Invalid };
    Kind peek_kind();

    /// For optional values: consumes a `null` if one comes (`is_null` true);
    /// otherwise consumes nothing and the caller reads the value.
    bool read_null_or_value(bool& is_null);

    // ---- Containers.

    /// The elements of an array being read.
    class Seq {
    public:
        /// Steps to the next element; `has` is false at the closing bracket
        /// (which is left for the container to consume).
        VELLUMAR_JSON_STEP bool next(bool& has) {
            // The usual step (white space, the comma after an element, white space,
            // the next element's first byte) on a local position; anything else
            // is done again by the rules in `next_step`.
            Reader& r = m_r;
            std::size_t p = r.ws_end_at(r.m_pos);
            if (!m_first) {
                if (p >= r.m_size || r.m_data[p] != ',') return next_step(has);
                p = r.ws_end_at(p + 1);
            }
            if (p >= r.m_size || r.m_data[p] == ']') return next_step(has);
            r.m_pos = p;
            m_first = false;
            has = true;
            return true;
        }

    private:
        friend class Reader;
        explicit Seq(Reader& r, bool first = true) : m_r(r), m_first(first) {}
        bool next_step(bool& has);
        Reader& m_r;
        bool m_first = true;
    };

    /// The members of an object being read.
    class Map {
    public:
        /// Reads the next key; `has` is false at the closing brace. The key is
        /// decoded and valid until the next string is read.
        bool next_key(std::string_view& key, bool& has);
        /// The same, told which key most likely comes: when the text holds exactly
        /// that key, `key` is `likely` itself (same data pointer), found without
        /// decoding. `likely` must be plain (see `is_plain_text`) or empty.
        VELLUMAR_JSON_STEP bool next_key(std::string_view& key, bool& has, std::string_view likely) {
            // The usual step (white space, the comma after a member, white space,
            // the likely key) on a local position; anything else is read by the
            // rules in `key_step`.
            Reader& r = m_r;
            if (!likely.empty()) {
                std::size_t p = r.ws_end_at(r.m_pos);
                if (!m_first && p < r.m_size && r.m_data[p] == ',') p = r.ws_end_at(p + 1);
                else if (!m_first) return key_step(key, has, likely);
                if (p < r.m_size && r.m_data[p] == '"' && r.plain_at(p + 1, likely)) {
                    r.m_pos = p + 2 + likely.size();
                    m_first = false;
                    has = true;
                    key = likely;
                    return true;
                }
            }
            return key_step(key, has, likely);
        }
        /// Consumes the colon before a member's value.
        VELLUMAR_JSON_STEP bool value_start() { return m_r.object_colon(); }

    private:
        friend class Reader;
        explicit Map(Reader& r) : m_r(r) {}
        bool key_step(std::string_view& key, bool& has, std::string_view likely);
        Reader& m_r;
        bool m_first = true;
    };

    /// The elements of an array one of which was just read, by a reader made at
    /// its start (see `Resume`): steps to the elements after it.
    Seq elements_after() { return Seq(*this, false); }

    /// An array: `visit(Seq&)` reads the elements; afterwards the closing
    /// bracket must come ("trailing characters" or "trailing comma" otherwise).
    template <class F>
    bool read_seq(const Expected& expected, F&& visit);

    /// An object: `visit(Map&)` reads the members up to the closing brace.
    template <class F>
    bool read_map(const Expected& expected, F&& visit);

    /// A record named `name`: an array goes to `on_seq(Seq&)` and an object to
    /// `on_map(Map&)`; any other value fails against "struct " + name.
    template <class S, class M>
    bool read_struct(std::string_view name, S&& on_seq, M&& on_map);

    // ---- Enumerations, written as the variant's name in a string or as a
    // one-key object whose key is the name and whose value is the body.

    /// An enumeration of plain names: a string, or a one-key object with `null`.
    bool read_unit_variant(std::span<const std::string_view> names, std::size_t& index);

    /// The variant name of an enumeration whose variants carry a body.
    /// `in_object` is false for the string form (no body follows) and true for
    /// the object form, in which the caller reads the body and then calls
    /// `end_variant`.
    bool begin_variant(std::span<const std::string_view> names, std::size_t& index, bool& in_object);
    bool end_variant();

    // ---- Failures.

    /// A failure about a value already read whose position is not fixed yet:
    /// the enclosing array, object or record places it at the byte where its
    /// own reading stopped, as the formats' messages expect for missing and
    /// duplicate fields and too short arrays. Returns false.
    bool fail_custom(std::string message);
    /// A failure placed at the last byte read. Returns false.
    bool fail_here(std::string message);

private:
    // Enters the array or object whose opening bracket `open` is being looked
    // at, lets `on_seq` or `on_map` read its content, then consumes the
    // closing bracket.
    template <class S, class M>
    bool visit_container(int open, S&& on_seq, M&& on_map);
    // The next byte after white space, or -1 at the end; nothing else consumed.
    // Most calls stand on a byte that is no white space: that case stays inline.
    VELLUMAR_JSON_STEP int peek_ws() {
        m_pos = ws_end_at(m_pos);
        return m_pos < m_size ? m_data[m_pos] : -1;
    }
    // The index of the first byte from `p` on that is no white space (the size at
    // the end). No byte or one space before it are the usual cases, kept inline.
    VELLUMAR_JSON_STEP std::size_t ws_end_at(std::size_t p) const {
        if (p < m_size && m_data[p] > ' ') return p;
        if (p + 1 < m_size && m_data[p] == ' ' && m_data[p + 1] > ' ') return p + 1;
        return ws_end(m_data, m_size, p);
    }
    static std::size_t ws_end(const unsigned char* data, std::size_t size, std::size_t p);
    bool at_end() const { return m_pos >= m_size; }
    bool error(const char* message);       // at the last byte consumed
    bool peek_error(const char* message);  // at the byte being looked at
    void fix_position();
    bool enter();
    void leave() { ++m_remaining_depth; }
    bool end_seq(bool visited);
    bool end_map(bool visited);
    bool fail_expected(int c, const Expected& expected);
    bool peek_invalid_type(const Expected& expected);
    bool parse_ident(const char* rest);
    bool read_number(Number& out, const Expected& expected);
    bool parse_number(bool positive, Number& out);
    bool parse_exponent(bool nonzero, bool& zero);
    bool number_from_text(bool positive, std::size_t start, Number& out);
    bool parse_str(std::string_view& out);
    // Just past an opening quote: when the string is exactly the plain text `s`,
    // consumes it with its closing quote, as parse_str would, and returns true.
    bool take_plain(std::string_view s) {
        if (!plain_at(m_pos, s)) return false;
        m_pos += s.size() + 1;
        return true;
    }
    // The bytes from `p` on are `s` and a closing quote.
    VELLUMAR_JSON_STEP bool plain_at(std::size_t p, std::string_view s) const {
        if (p >= m_size || m_size - p <= s.size() || m_data[p + s.size()] != '"') return false;
        for (std::size_t i = 0; i < s.size(); ++i)  // short keys: cheaper than a call to memcmp
            if (m_data[p + i] != static_cast<unsigned char>(s[i])) return false;
        return true;
    }
    bool parse_escape();
    bool parse_unicode_escape();
    bool decode_hex_escape(std::uint16_t& out);
    bool ignore_str();
    bool ignore_escape();
    bool ignore_number();
    bool read_identifier(std::span<const std::string_view> names, std::size_t& index);
    VELLUMAR_JSON_STEP bool object_colon() {
        if (peek_ws() == ':') {
            ++m_pos;
            return true;
        }
        return colon_missing();
    }
    bool colon_missing();

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    // The bytes before this index are valid UTF-8: a string inside them needs no
    // check of its own. Checked once over the text, a window ahead of the reading
    // at a time (the bytes are then read from the cache), up to the first bad byte.
    std::size_t m_valid_utf8_until = 0;
    bool m_utf8_fault_found = false;
    bool raw_bytes_valid(std::size_t end) { return end <= m_valid_utf8_until || check_utf8_ahead(end); }
    bool check_utf8_ahead(std::size_t end);
    int m_remaining_depth;

    bool m_failed = false;
    bool m_positioned = false;
    std::size_t m_error_index = 0;
    std::string m_message;

    std::string m_scratch;      // decoded strings that hold escapes
    std::string m_skip_stack;   // open brackets of a skipped value
};

// ---- Template members.

template <class S, class M>
bool Reader::visit_container(int open, S&& on_seq, M&& on_map) {
    if (!enter()) return false;
    ++m_pos;
    bool ok;
    if (open == '[') {
        Seq seq(*this);
        ok = on_seq(seq);
        leave();
        ok = end_seq(ok);
    } else {
        Map map(*this);
        ok = on_map(map);
        leave();
        ok = end_map(ok);
    }
    if (!ok) fix_position();
    return ok;
}

template <class F>
bool Reader::read_seq(const Expected& expected, F&& visit) {
    const int c = peek_ws();
    if (c != '[') return fail_expected(c, expected);
    return visit_container(c, visit, [](Map&) { return false; });
}

template <class F>
bool Reader::read_map(const Expected& expected, F&& visit) {
    const int c = peek_ws();
    if (c != '{') return fail_expected(c, expected);
    return visit_container(c, [](Seq&) { return false; }, visit);
}

template <class S, class M>
bool Reader::read_struct(std::string_view name, S&& on_seq, M&& on_map) {
    const int c = peek_ws();
    if (c != '[' && c != '{') return fail_expected(c, Expected{"struct ", name});
    return visit_container(c, on_seq, on_map);
}

}  // namespace core::json
