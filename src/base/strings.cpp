/*
 * Trims, splits, joins and searches UTF-8 text held as plain bytes. The white-space tests decode
 * one character at the front or back of a view and return its byte length, which lets the strip
 * functions and split_ws step over blanks of several bytes without cutting one in half. The strip
 * functions return views into the caller's memory, so that memory must outlive them; splitting,
 * joining and replacing build new strings.
 */
#include "base/strings.h"

namespace rc::base {

namespace {

bool is_ws_cp(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x1C: case 0x1D: case 0x1E: case 0x1F: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Decodes one well-formed UTF-8 sequence at s[i]; returns its length or 0.
size_t decode_at(std::string_view s, size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  // A continuation byte (0x80-0xBF) cannot lead a sequence and gets length 0; split_ws relies on
  // this.
  size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  // The lead byte keeps 5, 4 or 3 value bits for lengths 2, 3 and 4. E2 80 83 gives 0x2, then
  // 0x80, then 0x2003, an en-quad-range space.
  cp = b0 & (0x3F >> (len - 1));
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  return len;
}

}  // namespace

size_t whitespace_prefix_len(std::string_view s) {
  if (s.empty()) return 0;
  char32_t cp;
  const size_t len = decode_at(s, 0, cp);
  return (len && is_ws_cp(cp)) ? len : 0;
}

size_t whitespace_suffix_len(std::string_view s) {
  if (s.empty()) return 0;
  // Find the start of the last character.
  size_t i = s.size() - 1;
  // A sequence has at most four bytes, so stepping back three from the last one is enough.
  const size_t stop = s.size() >= 4 ? s.size() - 4 : 0;
  while (i > stop && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  char32_t cp;
  const size_t len = decode_at(s, i, cp);
  // The decoded character must end exactly at the end of s; otherwise stray continuation bytes
  // follow it and the tail is no blank.
  return (len && i + len == s.size() && is_ws_cp(cp)) ? len : 0;
}

// Stops at length 0, which an empty view gives too, so text made only of blanks ends up empty.
std::string_view lstrip(std::string_view s) {
  while (size_t n = whitespace_prefix_len(s)) s.remove_prefix(n);
  return s;
}

std::string_view rstrip(std::string_view s) {
  while (size_t n = whitespace_suffix_len(s)) s.remove_suffix(n);
  return s;
}

std::string_view strip(std::string_view s) { return rstrip(lstrip(s)); }

std::vector<std::string> split_ws(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t n = whitespace_prefix_len(s.substr(i));
    if (n) {
      i += n;
      continue;
    }
    // The word grows byte by byte; inside a multi-byte character the test returns 0, so no false
    // break appears there.
    size_t j = i;
    while (j < s.size() && whitespace_prefix_len(s.substr(j)) == 0) ++j;
    out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::vector<std::string> split(std::string_view s, std::string_view sep) {
  std::vector<std::string> out;
  // find would match an empty separator at once without advancing, so the text comes back as a
  // single piece.
  if (sep.empty()) {
    out.emplace_back(s);
    return out;
  }
  size_t start = 0;
  while (true) {
    const size_t pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      out.emplace_back(s.substr(start));
      return out;
    }
    out.emplace_back(s.substr(start, pos - start));
    start = pos + sep.size();
  }
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t pos = s.find(from, start);
    if (pos == std::string_view::npos) break;
    out.append(s.substr(start, pos - start));
    out.append(to);
    // The search resumes after the match in s, so inserted text is not scanned again: "aaa" with
    // "aa" to "b" gives "ba".
    start = pos + from.size();
  }
  out.append(s.substr(start));
  return out;
}

bool contains(std::string_view s, std::string_view needle) {
  return s.find(needle) != std::string_view::npos;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // Bytes of multi-byte characters lie outside A-Z and stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace rc::base
