// The update check's outcomes against a local server: same version, a
// different one (download offered), and failures.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "local_server.h"

namespace rc::app {
namespace {

using namespace std::chrono_literals;
using test::LocalServer;

// The tests pass this address to the check and compare it with what ends up in opened, so they
// show that the page reaches the opener unchanged.
const std::string kPage = "https://updates.ridgecraft.example/ZELKFIELDWORK";

class UpdateCheckTest : public AppTest {
 protected:
  // Runs the check as the version label does, answering its boxes, then lets
  // the log channel handle what the check posted (answering its boxes too).
  std::vector<test::BoxSeen> run_check(const std::string& url, std::vector<std::string> answers) {
    // The answerer has to exist before the check starts, because the boxes open inside the two
    // calls below. List one answer for each expected box, in the order the boxes appear.
    test::BoxAnswerer answerer(tk, std::move(answers));
    app.check_for_updates(url, "7.1.h", kPage);
    // An "error" item becomes a box only when the queue is handled, so this must run before seen()
    // is read; the failure tests count that box.
    app.check_queue();
    return answerer.seen();
  }
};

TEST_F(UpdateCheckTest, SameVersionAfterStrippingIsReported) {
  // The line break has to go before the comparison: "7.1.h\n" becomes "7.1.h", which equals the
  // version run_check passes in. Left in place, it would make the same version look new.
  LocalServer server(LocalServer::Answer::text(200, "7.1.h\n"));
  const auto boxes = run_check(server.url(), {"ok"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Thông báo");
  EXPECT_EQ(boxes[0].icon, "info");
  EXPECT_EQ(boxes[0].message, "Bạn đang dùng bản mới nhất (v7.1.h) rồi!");
  EXPECT_EQ(log_after_ready(), "> Đang kiểm tra phiên bản mới...\n> Đang dùng phiên bản mới nhất.\n");
  EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateCheckTest, DifferentVersionOffersTheDownloadPage) {
  // Compared as text: upper case differs, and an older text counts as new.
  for (const std::string latest : {"7.1.H", "6.9"}) {
    SCOPED_TRACE(latest);
    LocalServer server(LocalServer::Answer::text(200, latest));
    // Both rounds share the fixture's state. Without clearing it, the second round would find
    // kPage in opened twice and the log lines of both rounds.
    opened.clear();
    tk.call(app.log_textbox(), "delete", "1.0", "end");
    const auto boxes = run_check(server.url(), {"yes"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Cập nhật phần mềm");
    EXPECT_EQ(boxes[0].icon, "question");
    EXPECT_EQ(boxes[0].buttons, "yes no");
    EXPECT_EQ(boxes[0].message, "Đã có phiên bản mới: v" + latest +
                                    "\n(Bản hiện tại: v7.1.h)\n\nBạn có muốn mở trang tải về không?");
    EXPECT_EQ(opened, std::vector<std::string>{kPage});
    EXPECT_EQ(log_text(), "> Đang kiểm tra phiên bản mới...\n> Đã mở trang tải bản cập nhật.\n");
  }
}

TEST_F(UpdateCheckTest, AnsweringNoOpensNothing) {
  LocalServer server(LocalServer::Answer::text(200, "8.0"));
  const auto boxes = run_check(server.url(), {"no"});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(opened.empty());
  // Declining adds no second log line; only the one written at the start of the check remains.
  EXPECT_EQ(log_after_ready(), "> Đang kiểm tra phiên bản mới...\n");
}

// The address comes from a function because a server's address is known only once it runs. The
// function stores its server in the caller's pointer, so the server outlives the function, or
// leaves the pointer null when no server is wanted.
struct FailureCase {
  const char* name;
  std::function<std::string(std::unique_ptr<LocalServer>&)> url;
  std::string error_contains;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of FailureCase;
// otherwise a failing case is shown as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class UpdateFailureTest : public UpdateCheckTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpdateFailureTest, WarningBoxThenTheErrorItem) {
  std::unique_ptr<LocalServer> server;
  const std::string url = GetParam().url(server);
  // The busy cursor is set first so that the last expectation proves the error path resets it.
  app.set_busy_cursor();
  const auto boxes = run_check(url, {"ok", "ok"});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "Lỗi");
  EXPECT_EQ(boxes[0].icon, "warning");
  EXPECT_EQ(boxes[0].message, "Không kết nối được với máy chủ cập nhật.");
  // The log channel's box for the "error" item, after the warning closed.
  EXPECT_EQ(boxes[1].title, "Lỗi");
  EXPECT_EQ(boxes[1].icon, "error");
  // rfind with position 0 gives 0 only when the text starts with the prefix. The words after it
  // vary by cause, so only a fragment of them is looked for.
  EXPECT_EQ(boxes[1].message.rfind("Không thể check update: ", 0), 0u) << boxes[1].message;
  EXPECT_NE(boxes[1].message.find(GetParam().error_contains), std::string::npos) << boxes[1].message;
  EXPECT_EQ(log_after_ready(), "> Đang kiểm tra phiên bản mới...\n> " + boxes[1].message + "\n");
  EXPECT_EQ(cursor(), "");
}

// Each case name becomes part of a test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Failures, UpdateFailureTest,
    ::testing::Values(
        FailureCase{"not_found",
                    [](std::unique_ptr<LocalServer>& s) {
                      s = std::make_unique<LocalServer>(LocalServer::Answer::text(404, "missing"));
                      return s->url();
                    },
                    "404"},
        FailureCase{"no_connection", [](std::unique_ptr<LocalServer>&) { return test::closed_port_url(); }, "127.0.0.1"},
        FailureCase{"not_utf8",
                    [](std::unique_ptr<LocalServer>& s) {
                      // The bytes FE and FF never occur in UTF-8. The status is 200, so this
                      // failure comes from checking the text, not from the transfer.
                      s = std::make_unique<LocalServer>(LocalServer::Answer::text(200, "\xfe\xff"));
                      return s->url();
                    },
                    "UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateCheckTest, BrowserThatCannotStartIsAFailure) {
  LocalServer server(LocalServer::Answer::text(200, "9.9"));
  // The opener runs only after the "yes", so its exception comes after a successful fetch. It
  // still ends in the same warning and error boxes as a failed connection, which makes three boxes
  // with the question.
  app.set_url_opener([](const std::string&) { throw std::runtime_error("cannot start xdg-open"); });
  const auto boxes = run_check(server.url(), {"yes", "ok", "ok"});
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].message, "Không kết nối được với máy chủ cập nhật.");
  EXPECT_EQ(boxes[2].message, "Không thể check update: cannot start xdg-open");
}

}  // namespace
}  // namespace rc::app
