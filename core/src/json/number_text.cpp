#include "json/number_text.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <system_error>

namespace core::json {

namespace {

// Lays out shortest digits d1 d2 … dn × 10^(kk − n): fixed notation while
// 10^min_kk < value < 10^max_kk, exponent notation beyond. The limits belong to
// the file formats: files written earlier must come out byte for byte the same.
template <class F>
void append_shortest(std::string& out, F v, int max_kk, int min_kk) {
    assert(std::isfinite(v));
    if (std::signbit(v)) out.push_back('-');
    if (v == 0) {
        out += "0.0";
        return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    assert(res.ec == std::errc());
    // buf holds "d[.ddd]e±XX".
    char digits[32];
    int length = 0;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[length++] = *p;
    int exp10 = 0;
    const char* e = p + 1;
    if (e < res.ptr && *e == '+') ++e;
    std::from_chars(e, res.ptr, exp10);
    const int kk = exp10 + 1;  // 10^(kk−1) <= v < 10^kk

    if (kk >= length && kk <= max_kk) {
        out.append(digits, length);
        out.append(static_cast<std::size_t>(kk - length), '0');
        out += ".0";
    } else if (kk > 0 && kk <= max_kk) {
        out.append(digits, kk);
        out.push_back('.');
        out.append(digits + kk, length - kk);
    } else if (kk > min_kk && kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out.append(digits, length);
    } else {
        out.push_back(digits[0]);
        if (length > 1) {
            out.push_back('.');
            out.append(digits + 1, length - 1);
        }
        out.push_back('e');
        out += std::to_string(kk - 1);
    }
}

}  // namespace

void append_f64(std::string& out, double v) { append_shortest(out, v, 16, -5); }
void append_f32(std::string& out, float v) { append_shortest(out, v, 13, -6); }

std::string format_f64(double v) {
    std::string s;
    append_f64(s, v);
    return s;
}

}  // namespace core::json
