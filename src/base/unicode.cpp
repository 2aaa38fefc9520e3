/*
 * Converts, measures, normalizes, classifies and shortens UTF-8 text with ICU. The loops here walk
 * the bytes with ICU's macros, which advance the index past each character; apart from
 * is_valid_utf8, they treat ill-formed input as U+FFFD instead of failing. Padding and cutting
 * build on the same walk, and the character tests rest on ICU's property data. Only normalization
 * throws, when ICU reports an error.
 */
#include "base/unicode.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <stdexcept>

namespace rc::base {

std::u32string to_utf32(std::string_view s) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is an upper bound.
  out.reserve(s.size());
  int32_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT_OR_FFFD(p, i, n, c);
    out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

std::string to_utf8(char32_t c) {
  char buf[4];
  int32_t len = 0;
  UBool err = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), len, 4, static_cast<UChar32>(c), err);
  // Surrogates and values above 0x10FFFF have no UTF-8 form; these three bytes encode U+FFFD in
  // their place.
  if (err) return "\xEF\xBF\xBD";
  return std::string(buf, static_cast<size_t>(len));
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) out += to_utf8(c);
  return out;
}

bool is_valid_utf8(std::string_view s) {
  int32_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    // U8_NEXT reports an ill-formed sequence as a negative value.
    if (c < 0) return false;
  }
  return true;
}

size_t code_point_count(std::string_view s) {
  size_t count = 0;
  int32_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT_OR_FFFD(p, i, n, c);
    ++count;
  }
  return count;
}

// Width counts code points, not bytes or screen columns: a two-byte letter padded to 3 gets two
// spaces. Text already that wide is returned unchanged, never cut.
std::string pad_right(std::string_view s, size_t width) {
  std::string out(s);
  const size_t n = code_point_count(s);
  if (n < width) out.append(width - n, ' ');
  return out;
}

std::string pad_left(std::string_view s, size_t width) {
  const size_t n = code_point_count(s);
  std::string out(n < width ? width - n : 0, ' ');
  out += s;
  return out;
}

namespace {

std::string normalize(std::string_view s, bool decompose) {
  UErrorCode status = U_ZERO_ERROR;
  // The normalizer is a shared instance owned by ICU and must not be deleted. The status is
  // checked before its first use because the pointer is not usable after a failure.
  const icu::Normalizer2* norm =
      decompose ? icu::Normalizer2::getNFDInstance(status) : icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU: ") + u_errorName(status));
  icu::UnicodeString in = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  icu::UnicodeString out = norm->normalize(in, status);
  if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU: ") + u_errorName(status));
  std::string result;
  out.toUTF8String(result);
  return result;
}

}  // namespace

std::string to_nfd(std::string_view s) { return normalize(s, true); }
std::string to_nfc(std::string_view s) { return normalize(s, false); }

std::string to_upper(std::string_view s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  // The root locale keeps the result independent of the user's settings, such as the Turkish
  // dotted I. The text can grow: the German sharp s becomes "SS".
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string general_category(char32_t c) {
  // Indexed by the value of u_charType, so the order must stay that of ICU's UCharCategory.
  static const char* const kNames[] = {
      "Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Me", "Mc", "Nd", "Nl", "No", "Zs", "Zl", "Zp",
      "Cc", "Cf", "Co", "Cs", "Pd", "Ps", "Pe", "Pc", "Po", "Sm", "Sc", "Sk", "So", "Pi", "Pf"};
  const int8_t t = u_charType(static_cast<UChar32>(c));
  if (t < 0 || t >= static_cast<int8_t>(sizeof kNames / sizeof kNames[0])) return "Cn";
  return kNames[t];
}

bool is_letter(char32_t c) {
  const int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_UPPERCASE_LETTER || t == U_LOWERCASE_LETTER || t == U_TITLECASE_LETTER ||
         t == U_MODIFIER_LETTER || t == U_OTHER_LETTER;
}

bool is_decimal_digit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

// Wider than is_decimal_digit: fractions and Roman numeral characters count as well.
bool is_numeric(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool is_nonspacing_mark(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK; }

bool is_control(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR; }

// Tabs and line ends are control characters too, so they are replaced. The round trip through
// UTF-32 also turns ill-formed bytes into U+FFFD.
std::string replace_controls(std::string_view s, char32_t by) {
  std::u32string u = to_utf32(s);
  for (char32_t& c : u) {
    if (is_control(c)) c = by;
  }
  return to_utf8(u);
}

namespace {

// The longest start of s that holds at most `max` units (bytes, or code
// points) and does not end between a letter and its accent marks.
std::string_view cut_at(std::string_view s, size_t max, bool count_bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  size_t cut = 0;
  size_t units = 0;  // units before the character that starts at i
  int32_t i = 0;
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT_OR_FFFD(p, i, n, c);
    // Tested before cut moves, so cut never passes a point where more than max units lie before
    // it.
    if (units > max) break;
    // A nonspacing mark is no place to cut. For "e", U+0301, "x" and a limit of 1 code point, cut
    // stays 0 and the result is empty; with a limit of 2 it moves to byte 3 and keeps the letter
    // with its accent.
    if (!is_nonspacing_mark(static_cast<char32_t>(c))) cut = static_cast<size_t>(start);
    // In byte mode a character adds its whole encoded length, so it is kept or dropped as one.
    units += count_bytes ? static_cast<size_t>(i - start) : 1;
  }
  // The loop records only the starts of characters, so text that fits entirely must be returned
  // here or it would lose its last one.
  if (units <= max) return s;
  return s.substr(0, cut);
}

}  // namespace

std::string_view cut_code_points(std::string_view s, size_t max_chars) { return cut_at(s, max_chars, false); }

std::string_view cut_utf8(std::string_view s, size_t max_bytes) { return cut_at(s, max_bytes, true); }

}  // namespace rc::base
