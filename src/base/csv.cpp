/*
 * Builds CSV rows by quoting fields where needed and joining them. csv_user_text is a separate
 * step for the caller, applied before csv_row: "=1,2" becomes "'=1,2", and the row then quotes it
 * for its comma.
 */
#include "base/csv.h"

#include "base/strings.h"

namespace rc::base {

std::string csv_field(std::string_view v) {
  if (v.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(v);
  return "\"" + replace_all(v, "\"", "\"\"") + "\"";
}

std::string csv_row(const std::vector<std::string>& fields) {
  if (fields.size() == 1 && fields.front().empty()) return "\"\"\r\n";
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    out += csv_field(fields[i]);
  }
  out += "\r\n";
  return out;
}

std::string csv_user_text(std::string_view text) {
  if (!text.empty() && (text.front() == '=' || text.front() == '+' || text.front() == '-' || text.front() == '@')) {
    return "'" + std::string(text);
  }
  return std::string(text);
}

}  // namespace rc::base
