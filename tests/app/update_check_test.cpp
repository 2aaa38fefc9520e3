// Reading the update server's version file, against a local HTTP server.
#include "app/update_check.h"

#include <gtest/gtest.h>

#include <chrono>

#include "local_server.h"

namespace rc::app {
namespace {

using test::LocalServer;

struct VersionCase {
  std::string body;
  std::string expected;
};

// Bodies hold tabs, line breaks and a no-break space, so a failing case is described by its size.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << "body of " << c.body.size() << " bytes"; }

class VersionFileTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionFileTest, BodyIsStrippedAndKeptAsText) {
  LocalServer server(LocalServer::Answer::text(200, GetParam().body));
  EXPECT_EQ(fetch_latest_version(server.url()), GetParam().expected);
}

// Stripping covers the no-break space (C2 A0) as well as ASCII blanks, while blanks inside the
// text stay. That literal is split because the hex escape would otherwise take in the 8 after it.
// An empty body gives an empty version, not an error.
INSTANTIATE_TEST_SUITE_P(Bodies, VersionFileTest,
                         ::testing::Values(VersionCase{"7.1.h", "7.1.h"}, VersionCase{"7.1.h\n", "7.1.h"},
                                           VersionCase{" \t7.1.H\r\n", "7.1.H"},
                                           VersionCase{"\xC2\xA0" "8.0 bản mới\n", "8.0 bản mới"},
                                           VersionCase{"", ""}));

TEST(VersionFile, ErrorStatusFails) {
  LocalServer server(LocalServer::Answer::text(404, "not here"));
  try {
    fetch_latest_version(server.url());
    // Reached only if the fetch returns normally; without it, a missing exception would let the
    // test pass.
    FAIL() << "no error";
  } catch (const base::HttpError& e) {
    EXPECT_NE(std::string(e.what()).find("404"), std::string::npos) << e.what();
  }
}

TEST(VersionFile, InvalidUtf8Fails) {
  // One bad byte after a readable version is enough to reject the whole body.
  LocalServer server(LocalServer::Answer::text(200, "7.1\xff"));
  EXPECT_THROW(fetch_latest_version(server.url()), std::runtime_error);
}

TEST(VersionFile, BodyOverTheCapFails) {
  // 70 * 1024 is 71680 bytes, which is 6144 over the limit of 65536 named in the message.
  LocalServer server(LocalServer::Answer::padded(70 * 1024));
  try {
    fetch_latest_version(server.url());
    FAIL() << "no error";
  } catch (const base::HttpError& e) {
    EXPECT_NE(std::string(e.what()).find("lớn hơn 65536 byte"), std::string::npos) << e.what();
  }
}

// No network, or nothing listening: the message says so in Vietnamese and
// names the address; libcurl's own text follows in parentheses.
TEST(VersionFile, NoConnectionFails) {
  const std::string closed = test::closed_port_url();
  try {
    fetch_latest_version(closed);
    FAIL() << "no error";
  } catch (const base::HttpError& e) {
    const std::string m = e.what();
    EXPECT_EQ(m.rfind("Không kết nối được tới máy chủ " + closed + " (", 0), 0u) << m;
    EXPECT_EQ(m.back(), ')') << m;
  }
  try {
    // The .invalid domain is reserved and never resolves, so the name lookup fails with or without
    // a network.
    fetch_latest_version("https://no-such-host.invalid/version.txt");
    FAIL() << "no error";
  } catch (const base::HttpError& e) {
    const std::string m = e.what();
    EXPECT_EQ(m.rfind("Không có kết nối mạng hoặc không tìm thấy máy chủ https://no-such-host.invalid/", 0), 0u) << m;
  }
}

TEST(VersionFile, ServerThatNeverAnswersTimesOut) {
  LocalServer server(LocalServer::Answer::never());
  base::HttpOptions options;
  // The short stall limit keeps the test quick. The bound of five seconds below leaves room for a
  // slow machine, yet still catches a fetch that ignores the option.
  options.stall_timeout = std::chrono::seconds(1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(fetch_latest_version(server.url(), options), base::HttpError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(VersionFile, RedirectMustStayOnHttps) {
  // The tests' own server is plain HTTP; a redirect from the update server
  // may only lead to an HTTPS address, so this one is refused.
  LocalServer target(LocalServer::Answer::text(200, "7.1.h"));
  // The target must be running first, since its address goes into the redirect. It would answer
  // with a valid version, so following the redirect would return normally and fail the test.
  LocalServer redirecting(LocalServer::Answer::redirect(target.url()));
  EXPECT_THROW(fetch_latest_version(redirecting.url()), base::HttpError);
}

TEST(VersionFile, OnlyHttpAndHttpsAddressesAreFetched) {
  test::ScratchDir dir;
  EXPECT_THROW(fetch_latest_version("file://" + (dir / "version.txt").string()), base::HttpError);
}

}  // namespace
}  // namespace rc::app
