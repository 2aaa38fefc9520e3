// Local-time stamps for names and reports ("%Y-%m-%d-%H%M%S", "%H%M%S", ...).
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace rc::base {

// The current local time in a strftime format.
std::string local_time_text(std::string_view format);
// A given moment in a strftime format, local time.
std::string local_time_text(std::string_view format, std::time_t t);

}  // namespace rc::base
