/*
 * Formats a moment as local time through strftime; the overload without a time passes the current
 * one.
 */
#include "base/timefmt.h"

#include <ctime>
#include <string>

namespace rc::base {

std::string local_time_text(std::string_view format, std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  const std::string fmt(format);
  char buf[256];
  // Yields 0, hence an empty string, when the text and its NUL exceed the buffer.
  const size_t n = std::strftime(buf, sizeof buf, fmt.c_str(), &tm);
  return std::string(buf, n);
}

std::string local_time_text(std::string_view format) { return local_time_text(format, std::time(nullptr)); }

}  // namespace rc::base
