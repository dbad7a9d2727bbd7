// Typed reading of JSON values into the program's records, each declared by a table of its fields.
//
// Declaring a record: specialise `json::Record<T>` before the first read of a T
// (in the header that the readers of T include):
//
//     template <> struct json::Record<Node> {
//         static constexpr std::string_view name = "Node";    // messages say "struct Node"
//         static constexpr auto fields = json::fields(         // declaration order = array form
//             json::required("x", &Node::x),                   // missing: "missing field `x`"
//             json::required("y", &Node::y),
//             json::required("kind", &Node::kind),
//             json::field("smooth", &Node::smooth),            // missing: keeps the default
//             json::field("w", &Node::w));                     // optional<>: null or missing = absent
//         // static Node make_default();   only where the default is not Node{}
//     };
//
// Reading: `json::read_value(reader, node)` reads a Node in object or array form,
// and the same call reads `std::vector<Node>` (a list), `std::map<std::string,
// Node>` (a map, later key wins), `std::optional<Node>`, `std::pair`,
// `std::array` and the scalars (`bool`, `std::string`, `double`, `float`,
// unsigned integers named "u8", "u16", "u32", "usize" by size).
// `json::read_document<T>(bytes)` reads a whole file whose top value is a T.
//
// Enumerations of plain names: specialise `json::Enum<E>` with `static constexpr
// std::array<std::string_view, N> names`, in the order of the enumerators 0…N−1.
//
// Other field readers: `json::field(key, &T::member, fn)` with any
// `bool fn(json::Reader&, Member&)`; a type the table cannot describe (a
// shared handle, a variant) gets its own `json::Read<Type>` specialisation with
// `static bool read(json::Reader&, Type&)`. A field whose reader is not built
// yet is declared `json::skipped(key)`: its value is accepted and skipped, and
// it still takes its place in the array form and in duplicate detection.
//
// Every reader returns false on failure and leaves the one error in the Reader;
// the value being read is then unspecified and must be dropped.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/reader.h"
#include "result.h"

namespace core::json {

template <class T>
struct Record;
template <class T>
struct Enum;
template <class T>
struct Read;

/// Reads one value of type T into `out`, replacing what it held.
template <class T>
bool read_value(Reader& r, T& out) {
    return Read<T>::read(r, out);
}

template <class T>
concept IsRecord = requires {
    Record<T>::name;
    Record<T>::fields;
};

template <class T>
concept IsEnum = requires { Enum<T>::names; };

/// Marks a field read by its member's type.
struct ByType {};

template <class T, class M, class F = ByType>
struct Field {
    std::string_view key;
    M T::*member;
    bool required;
    F reader;
    bool array_required = false;  ///< in the array form only; see `required_in_array`

    bool read(Reader& r, T& record) const {
        if constexpr (std::is_same_v<F, ByType>)
            return read_value(r, record.*member);
        else
            return reader(r, record.*member);
    }
};

/// A field whose reader comes later: its value is skipped.
struct Skipped {
    std::string_view key;
    bool required = false;
    bool array_required = false;

    template <class T>
    bool read(Reader& r, T&) const {
        return r.skip_value();
    }
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member) {
    return {key, member, false, {}};
}
template <class T, class M, class F>
constexpr Field<T, M, F> field(std::string_view key, M T::*member, F reader) {
    return {key, member, false, reader};
}
template <class T, class M>
constexpr Field<T, M> required(std::string_view key, M T::*member) {
    return {key, member, true, {}};
}
template <class T, class M, class F>
constexpr Field<T, M, F> required(std::string_view key, M T::*member, F reader) {
    return {key, member, true, reader};
}
/// A field that an object may leave out (it keeps its default) but an array
/// must hold: an optional member that has no default of its own in the array form.
template <class T, class M>
constexpr Field<T, M> required_in_array(std::string_view key, M T::*member) {
    return {key, member, false, {}, true};
}
constexpr Skipped skipped(std::string_view key) { return {key}; }

template <class... F>
constexpr std::tuple<F...> fields(F... f) {
    return {f...};
}

namespace detail {

/// "invalid length " + given + ", expected " + expected.
std::string invalid_length_text(std::size_t given, std::string_view expected);
/// "struct " + name + " with " + n + " elements" (" element" for one).
std::string record_length_text(std::string_view name, std::size_t n);
std::string missing_field_text(std::string_view key);
std::string duplicate_field_text(std::string_view key);

template <class T>
T default_of() {
    if constexpr (requires { Record<T>::make_default(); })
        return Record<T>::make_default();
    else
        return T{};
}

template <class T>
constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

template <class T, std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> keys_of(std::index_sequence<I...>) {
    return {std::get<I>(Record<T>::fields).key...};
}

template <class T, std::size_t... I>
constexpr std::uint64_t required_mask_of(std::index_sequence<I...>) {
    return (std::uint64_t{0} | ... | (std::uint64_t{std::get<I>(Record<T>::fields).required} << I));
}

template <class T, std::size_t... I>
constexpr std::uint64_t array_required_mask_of(std::index_sequence<I...>) {
    return (std::uint64_t{0} | ... |
            (std::uint64_t{std::get<I>(Record<T>::fields).required || std::get<I>(Record<T>::fields).array_required}
             << I));
}

// Calls the reader of field `index`; the fold compiles to a jump on the index.
template <class T, std::size_t... I>
bool read_field(Reader& r, T& out, std::size_t index, std::index_sequence<I...>) {
    bool ok = false;
    (void)((index == I && (ok = std::get<I>(Record<T>::fields).read(r, out), true)) || ...);
    return ok;
}

// Keys mostly come in declaration order, so the one after the last match is
// tried first.
template <std::size_t N>
std::size_t find_key(const std::array<std::string_view, N>& keys, std::string_view key, std::size_t guess) {
    if (guess < N && keys[guess] == key) return guess;
    for (std::size_t i = 0; i < N; ++i)
        if (keys[i] == key) return i;
    return N;
}

template <std::size_t N>
constexpr bool all_plain(const std::array<std::string_view, N>& keys) {
    for (const std::string_view k : keys)
        if (!is_plain_text(k)) return false;
    return true;
}

template <class T>
constexpr std::string_view unsigned_name = sizeof(T) == 1   ? "u8"
                                           : sizeof(T) == 2 ? "u16"
                                           : sizeof(T) == 4 ? "u32"
                                                            : "usize";

}  // namespace detail

/// Reads a record declared by `Record<T>`: object form (keys in any order,
/// unknown keys skipped, a key twice refused, missing fields defaulted or
/// refused when required) or array form (fields in order, the array may stop
/// after the last required field).
template <class T>
bool read_record(Reader& r, T& out) {
    using R = Record<T>;
    constexpr std::size_t n = detail::field_count<T>;
    static_assert(n <= 64, "the seen-mask holds 64 fields");
    using Indices = std::make_index_sequence<n>;
    static constexpr auto keys = detail::keys_of<T>(Indices{});
    static constexpr std::uint64_t required = detail::required_mask_of<T>(Indices{});
    static constexpr std::uint64_t array_required = detail::array_required_mask_of<T>(Indices{});
    static_assert(detail::all_plain(keys), "keys are matched in the text as their own bytes");

    out = detail::default_of<T>();
    auto on_seq = [&](Reader::Seq& seq) {
        for (std::size_t i = 0; i < n; ++i) {
            bool has = false;
            if (!seq.next(has)) return false;
            if (!has) {
                const std::uint64_t left = array_required >> i;
                if (left == 0) return true;
                return r.fail_custom(detail::invalid_length_text(
                    i + static_cast<std::size_t>(std::countr_zero(left)), detail::record_length_text(R::name, n)));
            }
            if (!detail::read_field(r, out, i, Indices{})) return false;
        }
        return true;
    };
    auto on_map = [&](Reader::Map& map) {
        std::uint64_t seen = 0;
        std::size_t guess = 0;
        for (;;) {
            std::string_view key;
            bool has = false;
            // Keys mostly come in declaration order: the one after the last match
            // is looked for in the text first.
            const std::string_view likely = guess < n ? keys[guess] : std::string_view();
            if (!map.next_key(key, has, likely)) return false;
            if (!has) break;
            const std::size_t index =
                !likely.empty() && key.data() == likely.data() ? guess : detail::find_key(keys, key, guess);
            if (index == n) {
                if (!map.value_start() || !r.skip_value()) return false;
                continue;
            }
            const std::uint64_t bit = std::uint64_t{1} << index;
            if (seen & bit) return r.fail_custom(detail::duplicate_field_text(keys[index]));
            seen |= bit;
            guess = index + 1;
            if (!map.value_start() || !detail::read_field(r, out, index, Indices{})) return false;
        }
        if (const std::uint64_t missing = required & ~seen)
            return r.fail_custom(detail::missing_field_text(keys[static_cast<std::size_t>(std::countr_zero(missing))]));
        return true;
    };
    return r.read_struct(R::name, on_seq, on_map);
}

/// Reads a whole document whose top value is a T, followed by nothing but white space.
template <class T>
Result<T> read_document(std::string_view bytes) {
    Reader r(bytes);
    T value{};
    if (!read_value(r, value) || !r.finish()) return fail(r.error_text());
    return value;
}

// ---- The readers by type.

template <>
struct Read<bool> {
    static bool read(Reader& r, bool& out) { return r.read_bool(out); }
};

template <>
struct Read<std::string> {
    static bool read(Reader& r, std::string& out) { return r.read_string(out); }
};

template <>
struct Read<double> {
    static bool read(Reader& r, double& out) { return r.read_f64(out); }
};

template <>
struct Read<float> {
    static bool read(Reader& r, float& out) { return r.read_f32(out); }
};

template <class T>
    requires(std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
struct Read<T> {
    static bool read(Reader& r, T& out) {
        std::uint64_t v = 0;
        if (!r.read_unsigned(v, std::numeric_limits<T>::max(), detail::unsigned_name<T>)) return false;
        out = static_cast<T>(v);
        return true;
    }
};

template <class T>
    requires IsRecord<T>
struct Read<T> {
    static bool read(Reader& r, T& out) { return read_record(r, out); }
};

template <class T>
    requires IsEnum<T>
struct Read<T> {
    static bool read(Reader& r, T& out) {
        std::size_t index = 0;
        if (!r.read_unit_variant(Enum<T>::names, index)) return false;
        out = static_cast<T>(index);
        return true;
    }
};

template <class T, class A>
struct Read<std::vector<T, A>> {
    static bool read(Reader& r, std::vector<T, A>& out) {
        out.clear();
        // The lists of a document mostly have the length of the list of their type
        // read before them (the nodes of a drawing's contours): at its first element
        // `out` is sized for that many, so that most lists are allocated once and
        // their elements built in place.
        thread_local std::size_t last_length = 0;
        const bool ok = r.read_seq(Expected{"a sequence"}, [&](Reader::Seq& seq) {
            for (;;) {
                bool has = false;
                if (!seq.next(has)) return false;
                if (!has) return true;
                if (out.empty()) out.reserve(last_length > 0 ? last_length : 1);
                if (!read_value(r, out.emplace_back())) return false;
            }
        });
        last_length = out.size();
        // A list much shorter than the one before it does not keep the room.
        if (out.capacity() / 2 > out.size()) out.shrink_to_fit();
        return ok;
    }
};

template <class V, class C, class A>
struct Read<std::map<std::string, V, C, A>> {
    static bool read(Reader& r, std::map<std::string, V, C, A>& out) {
        out.clear();
        return r.read_map(Expected{"a map"}, [&](Reader::Map& map) {
            for (;;) {
                std::string_view key;
                bool has = false;
                if (!map.next_key(key, has)) return false;
                if (!has) return true;
                // A key given twice: the later value replaces the earlier.
                auto it = out.try_emplace(out.end(), std::string(key));
                if (!map.value_start() || !read_value(r, it->second)) return false;
            }
        });
    }
};

/// An optional value: `null` is absent, any other value is read by
/// `read_inner(Reader&, T&)`.
template <class T, class F>
bool read_optional(Reader& r, std::optional<T>& out, F&& read_inner) {
    bool is_null = false;
    if (!r.read_null_or_value(is_null)) return false;
    if (is_null) {
        out.reset();
        return true;
    }
    if (!out) out.emplace();
    return read_inner(r, *out);
}

template <class T>
struct Read<std::optional<T>> {
    static bool read(Reader& r, std::optional<T>& out) { return read_optional(r, out, read_value<T>); }
};

template <class A, class B>
struct Read<std::pair<A, B>> {
    static bool read(Reader& r, std::pair<A, B>& out) {
        return r.read_seq(Expected{"a tuple of size ", {}, 2}, [&](Reader::Seq& seq) {
            bool has = false;
            if (!seq.next(has)) return false;
            if (!has) return r.fail_custom(detail::invalid_length_text(0, "a tuple of size 2"));
            if (!read_value(r, out.first)) return false;
            if (!seq.next(has)) return false;
            if (!has) return r.fail_custom(detail::invalid_length_text(1, "a tuple of size 2"));
            return read_value(r, out.second);
        });
    }
};

template <class T, std::size_t N>
struct Read<std::array<T, N>> {
    static bool read(Reader& r, std::array<T, N>& out) {
        const Expected expected{"an array of length ", {}, static_cast<long>(N)};
        return r.read_seq(expected, [&](Reader::Seq& seq) {
            for (std::size_t i = 0; i < N; ++i) {
                bool has = false;
                if (!seq.next(has)) return false;
                if (!has) return r.fail_custom(detail::invalid_length_text(i, expected.to_string()));
                if (!read_value(r, out[i])) return false;
            }
            return true;
        });
    }
};

}  // namespace core::json
