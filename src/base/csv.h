// CSV text as the program's tables write it: UTF-8 with a byte-order mark,
// comma-separated, CR LF after every row, and double quotes only around a
// field that needs them (RFC 4180; what Python's csv module writes by
// default).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rc::base {

// The byte-order mark every CSV file starts with.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One field: quoted, with inner double quotes doubled, when it holds a comma,
// a double quote or a line break; otherwise as it is.
std::string csv_field(std::string_view v);

// One row ending in CR LF. No field gives the empty row; a row of a single
// empty field is written "" so that it reads back as one field, not none.
std::string csv_row(const std::vector<std::string>& fields);

// A cell holding text the user typed or named (feature names, plant
// variety, descriptions). A spreadsheet runs a cell that begins with "=",
// "+", "-" or "@" as a formula, so such a text gets a leading "'": shown as
// text, never evaluated. Other texts are returned unchanged.
std::string csv_user_text(std::string_view text);

}  // namespace rc::base
