// Small text helpers on UTF-8 std::string.
//
// "White space" is what a user would call blank: the ASCII blanks, tabs and
// line ends, the separators 0x1C-0x1F, and the Unicode space characters
// (no-break space, ideographic space, line and paragraph separators...).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rc::base {

// Length in bytes of the white-space character that starts s, or 0.
size_t whitespace_prefix_len(std::string_view s);
// Length in bytes of the white-space character that ends s, or 0.
size_t whitespace_suffix_len(std::string_view s);

std::string_view strip(std::string_view s);
std::string_view lstrip(std::string_view s);
std::string_view rstrip(std::string_view s);

// Splits at runs of white space; no empty pieces.
std::vector<std::string> split_ws(std::string_view s);
// Splits at every occurrence of sep; n separators give n + 1 pieces.
std::vector<std::string> split(std::string_view s, std::string_view sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

bool contains(std::string_view s, std::string_view needle);
std::string ascii_lower(std::string_view s);

}  // namespace rc::base
