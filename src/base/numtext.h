// Number text: how the program writes and reads numbers.
//
// Outputs (file names, KML coordinates, log lines, reports) follow one set of
// rules everywhere, so they live here and nowhere else:
//  - format_real: a real written without a format. Shortest digits that read
//    back to the same double; plain notation with at least one digit after the
//    point while the decimal exponent is in [-4, 16), otherwise exponent
//    notation with a sign and at least two exponent digits ("1e-05",
//    "1.5e+16"); "nan", "inf", "-inf"; negative zero is "-0.0".
//  - format_fixed: a fixed number of decimals, correctly rounded from the exact
//    binary value (2.675 with two decimals is "2.67", since the double is just
//    below 2.675).
//  - format_rounded: a real rounded to a number of decimals and then written
//    as format_real writes it: format_real(round(v, n)), with the rounding
//    correctly done from the exact binary value (ties to even), so 2.675
//    rounded to 2 gives "2.67" and 120 gives "120.0".
//  - parse_real: a number typed by the user or read from a file. Blanks around
//    it are allowed, then an optional sign, digits with an optional point, an
//    optional exponent; "inf", "infinity" and "nan" in any case. The point is
//    the only decimal separator whatever the locale: "0,5" is not a number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rc::base {

std::string format_real(double v);
// format_real's text appended to out (no string made per number).
void append_real(std::string& out, double v);
std::string format_fixed(double v, int decimals);
std::string format_int(std::int64_t v);
// An integer with at least min_digits digits, zeros in front ({:02d}: 7 gives
// "07", 123 gives "123"; a sign comes before the zeros).
std::string format_int(std::int64_t v, int min_digits);
std::string format_rounded(double v, int decimals);

std::optional<double> parse_real(std::string_view text);
// A whole number in decimal digits with an optional sign and blanks around.
std::optional<std::int64_t> parse_int(std::string_view text);

}  // namespace rc::base
