/*
 * Converts doubles and 64-bit integers to text and back. append_real lays out the digits that
 * shortest_decimal supplies, and format_real wraps it. format_rounded chains format_fixed,
 * parse_real and format_real, so the rounding happens in decimal text. Both parsers strip the text
 * and take off one sign before std::from_chars, which accepts no plus, and give nullopt unless all
 * the rest is a number.
 */
#include "base/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/shortest.h"
#include "base/strings.h"

namespace rc::base {

std::string format_real(double v) {
  std::string out;
  append_real(out, v);
  return out;
}

void append_real(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "nan";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "inf" : "-inf";
    return;
  }
  // -0.0 compares equal to 0.0, so the sign bit alone tells them apart.
  if (v == 0.0) {
    out += std::signbit(v) ? "-0.0" : "0.0";
    return;
  }

  // Shortest round-trip digits (no trailing zeros) and their exponent.
  const DecimalParts parts = shortest_decimal(v);
  // Room for any 64-bit integer (20 digits). to_chars writes no terminating zero, so the length
  // comes from the returned pointer.
  char buf[24];
  const char* end = std::to_chars(buf, buf + sizeof buf, parts.digits).ptr;
  const std::string_view digits(buf, static_cast<size_t>(end - buf));
  // Value = d.ddd x 10^exp10.
  const int exp10 = parts.exponent + static_cast<int>(digits.size()) - 1;

  if (parts.negative) out += '-';
  if (exp10 >= -4 && exp10 < 16) {
    const int ndig = static_cast<int>(digits.size());
    if (exp10 < 0) {
      // 0.00012 has digits 12 and exp10 -4, so three zeros go between the point and the digits.
      out += "0.";
      out.append(static_cast<size_t>(-exp10 - 1), '0');
      out += digits;
    } else if (exp10 + 1 >= ndig) {
      // The digits end at or before the point: 1200 has digits 12 and exp10 3, so two zeros are
      // added, giving "1200.0".
      out += digits;
      out.append(static_cast<size_t>(exp10 + 1 - ndig), '0');
      out += ".0";
    } else {
      // The point falls among the digits: 1234.5 has digits 12345 and exp10 3, so four of them go
      // before it.
      out += digits.substr(0, static_cast<size_t>(exp10 + 1));
      out += '.';
      out += digits.substr(static_cast<size_t>(exp10 + 1));
    }
  } else {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += exp10 < 0 ? '-' : '+';
    const int a = std::abs(exp10);
    if (a < 10) out += '0';
    out += std::to_string(a);
  }
}

// A negative decimals counts as 0. The buffer fits the longest result, so the error code of
// to_chars needs no test.
std::string format_fixed(double v, int decimals) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // Large enough for any double in fixed notation (309 digits) plus decimals.
  std::string buf(static_cast<size_t>(330 + (decimals > 0 ? decimals : 0)), '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed,
                           decimals < 0 ? 0 : decimals);
  buf.resize(static_cast<size_t>(res.ptr - buf.data()));
  return buf;
}

std::string format_int(std::int64_t v) { return std::to_string(v); }

std::string format_int(std::int64_t v, int min_digits) {
  char out[32];
  // The printf width counts the minus sign, so a negative number gets one more: -7 with two digits
  // is printed at width 3 as "-07".
  std::snprintf(out, sizeof out, "%0*lld", v < 0 ? min_digits + 1 : min_digits, static_cast<long long>(v));
  return out;
}

// The dereference relies on format_fixed giving text that parse_real accepts for each finite
// value. The sign survives rounding to zero: -0.001 to 2 decimals becomes "-0.00" and then "-0.0".
std::string format_rounded(double v, int decimals) {
  if (!std::isfinite(v)) return format_real(v);
  // The fixed text is the correctly rounded decimal; read back, it is the
  // double nearest to it.
  return format_real(*parse_real(format_fixed(v, decimals)));
}

namespace {

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Checks the grammar digits [. digits] [e [sign] digits] with at least one
// digit in the mantissa, so that from_chars sees nothing it would read
// differently (it accepts no sign, and we refuse hex and stray characters).
bool well_formed(std::string_view s) {
  // mant counts digits on both sides of the point, so "1." and ".5" pass while "." fails; "1e"
  // fails for want of exponent digits.
  size_t i = 0, n = s.size();
  size_t mant = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++mant;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++mant;
  }
  if (mant == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t ed = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++ed;
    if (ed == 0) return false;
  }
  return i == n;
}

}  // namespace

std::optional<double> parse_real(std::string_view text) {
  std::string_view s = strip(text);
  if (s.empty()) return std::nullopt;
  bool neg = false;
  if (s.front() == '+' || s.front() == '-') {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  double v = 0;
  // The names are matched before well_formed, which refuses letters other than the exponent mark.
  if (iequals(s, "inf") || iequals(s, "infinity")) {
    v = HUGE_VAL;
  } else if (iequals(s, "nan")) {
    v = std::nan("");
  } else {
    if (!well_formed(s)) return std::nullopt;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (res.ptr != s.data() + s.size()) return std::nullopt;
    // from_chars leaves v untouched when out of range, so the value has to come from elsewhere:
    // "1e400" becomes infinity here.
    if (res.ec == std::errc::result_out_of_range) {
      // Overflow reads as infinity and underflow as zero, as strtod does.
      v = std::strtod(std::string(s).c_str(), nullptr);
    } else if (res.ec != std::errc()) {
      return std::nullopt;
    }
  }
  // Negating last also gives "-0" its negative zero and "-inf" its sign.
  return neg ? -v : v;
}

std::optional<std::int64_t> parse_int(std::string_view text) {
  std::string_view s = strip(text);
  if (s.empty()) return std::nullopt;
  bool neg = false;
  if (s.front() == '+' || s.front() == '-') {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  // A second sign, as in "+-5", fails here because from_chars takes no minus for an unsigned type.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  // The negative side reaches one further, so "-9223372036854775808" is accepted and the same
  // digits without the minus are not.
  if (v > static_cast<std::uint64_t>(INT64_MAX) + (neg ? 1u : 0u)) return std::nullopt;
  // The negation is done unsigned, since 2^63 has no positive int64_t to negate; 0 - v wraps to
  // the bits of INT64_MIN.
  return neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

}  // namespace rc::base
