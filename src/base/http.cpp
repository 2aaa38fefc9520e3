/*
 * Fetches one URL with a fresh libcurl handle per call and reports failures as HttpError with
 * Vietnamese text. During curl_easy_perform, libcurl hands each piece of the answer to on_data,
 * which gathers it in a Body that http_get owns. Afterwards http_get checks the size cap, then the
 * curl result, then the HTTP status, and returns the body once all three pass.
 */
#include "base/http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace rc::base {

namespace {

struct Body {
  std::string data;
  std::size_t cap = 0;
  bool too_large = false;
};

// A piece that would pass the cap is refused whole: with a cap of 65536 and 65000 bytes held, 536
// more fit but 537 end the transfer.
std::size_t on_data(char* ptr, std::size_t size, std::size_t n, void* user) {
  auto* body = static_cast<Body*>(user);
  const std::size_t len = size * n;
  if (body->data.size() + len > body->cap) {
    // The flag tells http_get that the write error was the cap at work; failure_text would report
    // it as a general download failure.
    body->too_large = true;
    return 0;  // makes libcurl stop with a write error
  }
  body->data.append(ptr, len);
  return len;
}

// Threads that arrive during the first call wait for it to finish. If the lambda throws, the flag
// stays unset and the next call tries again.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw HttpError("Không khởi tạo được libcurl");
  });
}

// What went wrong, in the user's words; libcurl's own text follows in
// parentheses.
std::string failure_text(CURLcode rc, const char* detail, const std::string& url) {
  std::string what;
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      what = "Không có kết nối mạng hoặc không tìm thấy máy chủ";
      break;
    case CURLE_COULDNT_CONNECT:
      what = "Không kết nối được tới máy chủ";
      break;
    case CURLE_OPERATION_TIMEDOUT:
      what = "Máy chủ không trả lời (hết thời gian chờ)";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      what = "Không xác minh được kết nối bảo mật với máy chủ";
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
      what = "Máy chủ chuyển hướng tới một địa chỉ không được phép";
      break;
    default:
      what = "Không tải được dữ liệu từ máy chủ";
      break;
  }
  return what + " " + url + " (" + (detail && *detail ? detail : curl_easy_strerror(rc)) + ")";
}

}  // namespace

std::string http_get(const std::string& url, const HttpOptions& options) {
  init_curl_once();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw HttpError("Không khởi tạo được libcurl");
  CURL* h = curl.get();

  Body body;
  body.cap = options.max_body;
  // Zeroed so that an empty buffer means libcurl left no detail, and failure_text falls back to
  // curl_easy_strerror.
  char error[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  // Keeps libcurl from using signals for its time-outs, which would be unsafe with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count()));
  // Refuses early when the server announces a larger size; on_data still counts the bytes when no
  // length is announced.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_body));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_data);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "ridgecraft");

  const CURLcode rc = curl_easy_perform(h);
  // Must come before the general test of rc, because a piece refused by on_data also leaves rc as
  // an error.
  if (body.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
    throw HttpError("Câu trả lời của máy chủ " + url + " lớn hơn " + std::to_string(options.max_body) + " byte");
  }
  if (rc != CURLE_OK) throw HttpError(failure_text(rc, error, url));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Without CURLOPT_FAILONERROR libcurl counts a 404 as a success, so the status needs its own
  // test.
  if (status >= 400) throw HttpError("Máy chủ trả lời lỗi " + url + " (HTTP " + std::to_string(status) + ")");
  return body.data;
}

}  // namespace rc::base
