/*
 * Downloads the version text and checks that it is UTF-8 before trimming it, so callers never
 * receive malformed text from the server.
 */
#include "app/update_check.h"

#include <stdexcept>

#include "base/strings.h"
#include "base/unicode.h"

namespace rc::app {

std::string fetch_latest_version(const std::string& url, const base::HttpOptions& options) {
  const std::string body = base::http_get(url, options);
  if (!base::is_valid_utf8(body)) {
    throw std::runtime_error("Tệp phiên bản trên máy chủ không phải văn bản UTF-8 hợp lệ (" + url + ")");
  }
  return std::string(base::strip(body));
}

}  // namespace rc::app
