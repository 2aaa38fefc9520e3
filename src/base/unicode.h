// Unicode services through ICU, on UTF-8 std::string.
//
// Names from KML files go into layer, block and file names after the rules
// below, so the character classes must be Unicode's own (an accented
// Vietnamese letter is a letter), and upper-casing is the full mapping
// ("ß" gives "SS").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rc::base {

// Code points of a UTF-8 text; an ill-formed byte reads as U+FFFD.
std::u32string to_utf32(std::string_view s);
std::string to_utf8(std::u32string_view s);
std::string to_utf8(char32_t c);
bool is_valid_utf8(std::string_view s);
// Number of code points (what a user counts as characters in a name).
size_t code_point_count(std::string_view s);
// Report columns: text followed (pad_right) or preceded (pad_left) by blanks
// up to width code points; a longer text is returned whole, never cut.
std::string pad_right(std::string_view s, size_t width);
std::string pad_left(std::string_view s, size_t width);

std::string to_nfd(std::string_view s);
std::string to_nfc(std::string_view s);
std::string to_upper(std::string_view s);

// General category as its two-letter name: "Lu", "Mn", "Nd", "Zs"...
std::string general_category(char32_t c);
// Letter: general category L* (Lu, Ll, Lt, Lm, Lo).
bool is_letter(char32_t c);
// Decimal digit: general category Nd.
bool is_decimal_digit(char32_t c);
// Numeric: any character with a numeric value (Nd, Nl, No and other numerals).
bool is_numeric(char32_t c);
// Non-spacing mark: general category Mn.
bool is_nonspacing_mark(char32_t c);
// Control character: general category Cc (U+0000-U+001F, DEL, U+0080-U+009F).
bool is_control(char32_t c);

// s with every control character replaced by `by`.
std::string replace_controls(std::string_view s, char32_t by = U'_');

// The longest start of s that holds at most max_bytes bytes and ends on a
// character boundary: never inside a UTF-8 sequence, and never between a
// letter and the accent marks that follow it ("ế" written as e + marks stays
// whole or goes whole).
std::string_view cut_utf8(std::string_view s, size_t max_bytes);
// The same for a number of characters (code points) instead of bytes.
std::string_view cut_code_points(std::string_view s, size_t max_chars);

}  // namespace rc::base
