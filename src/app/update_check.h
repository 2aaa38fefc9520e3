// The version file of the update server.
#pragma once

#include <string>

#include "base/http.h"

namespace rc::app {

// The latest version text: the whole body of url, decoded as UTF-8 and
// stripped of white space at both ends. Throws std::runtime_error (HttpError
// for the transfer) when it cannot be read or is not valid UTF-8.
std::string fetch_latest_version(const std::string& url, const base::HttpOptions& options = {});

}  // namespace rc::app
