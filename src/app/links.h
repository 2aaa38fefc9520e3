// Opening addresses in the system's browser or mail program.
#pragma once

#include <string>

namespace rc::app {

// Hands url to xdg-open as one argument (no shell), without waiting for the
// browser. Throws std::runtime_error when xdg-open cannot be started.
void open_url(const std::string& url);

}  // namespace rc::app
