// Shortest round-trip text of a double, fast.
//
// The text is exactly what std::to_chars(first, last, v) writes (no format,
// no precision): the fewest characters that read back to the same double
// (round to nearest); of several such, the one nearest v; remaining ties go
// to the even digit. Plain notation is used when it is not longer than
// exponent notation ("0.001", "123456", "1e-04", "1.5e+16"); a whole number
// in plain notation shows the double's exact value ("123456789012345683968").
// "inf", "-inf", "nan", "-nan"; negative zero is "-0".
//
// The digits come from a Schubfach-style search: the double's rounding
// interval is scaled by a power of ten (a 126-bit approximation, rounded to
// odd, so that comparisons with the scaled candidates stay exact), and the
// candidates one digit shorter are tried before the full-length ones. It
// takes a fraction of the time std::to_chars does; DXF drawings write
// millions of numbers this way.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>

namespace rc::base {

// A finite double as digits and a decimal exponent:
// v = (negative ? -1 : 1) * digits * 10^exponent.
struct DecimalParts {
  std::uint64_t digits = 0;  // no trailing zeros; 0 only for a zero
  int exponent = 0;          // 0 for a zero
  bool negative = false;
};

// The shortest digits that read back as v (the nearest of them; ties to even),
// with trailing zeros moved into the exponent. v must be finite.
DecimalParts shortest_decimal(double v);

// The longest text write_shortest produces: "-2.2250738585072014e-308".
inline constexpr std::size_t kShortestMaxChars = 24;
// The room write_shortest needs at out: it moves digits with fixed-size
// copies, which may write a few bytes past the end of the text.
inline constexpr std::size_t kShortestBufferSize = 32;

// Writes the text of v at out, which must have room for kShortestBufferSize
// bytes; returns the end of the text. No terminating NUL; the bytes after the
// text are unspecified.
char* write_shortest(char* out, double v);

// The text write_shortest gives for the double nearest to
// (negative ? -1 : 1) * digits * 10^exponent, when those digits (trailing
// zeros aside) are that double's shortest digits. They are whenever the
// value has at most 15 significant digits and the double's spacing there is
// finer than a unit of the last decimal: a coordinate rounded to a millionth
// below 2e9, say. No search is made, so this is several times faster.
// exponent <= 0 and digits < 10^17; the same room rules as write_shortest.
char* write_decimal(char* out, DecimalParts parts);

// Drop-in for std::to_chars(first, last, v): the same text, or
// {last, std::errc::value_too_large} when it does not fit.
std::to_chars_result to_chars_shortest(char* first, char* last, double v);

}  // namespace rc::base
