// One HTTP(S) GET with libcurl, for short texts such as a version file.
//
// Certificate and host-name checks stay on; redirects are followed only to
// HTTPS addresses; the body is capped; a server that stops sending is
// abandoned after a time-out instead of blocking the caller.
#pragma once

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace rc::base {

struct HttpOptions {
  std::chrono::milliseconds connect_timeout{5000};
  // The transfer is abandoned when no data has arrived for this long
  // (whole seconds; libcurl measures stalls per second).
  std::chrono::seconds stall_timeout{5};
  // Upper bound for the whole request, connection and redirects included.
  std::chrono::milliseconds total_timeout{15000};
  std::size_t max_body = 64 * 1024;
};

class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The body of url. Throws HttpError when the request fails (no connection, a
// time-out, a certificate that does not verify), when the answer has an HTTP
// error status (400 and above), or when the body is longer than max_body.
std::string http_get(const std::string& url, const HttpOptions& options = {});

}  // namespace rc::base
