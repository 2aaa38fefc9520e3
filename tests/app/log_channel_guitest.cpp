// The log channel: LogMessage items put on log_queue, turned into log lines,
// the status line and message boxes by check_queue.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app_fixture.h"
#include "gui/modal.h"

namespace rc::app {
namespace {

using namespace std::chrono_literals;
using Items = std::vector<base::LogMessage>;

// Items are put on the queue as a build would put them, and the log view's text after the ready
// line is compared with what they should leave there. The table of cases covers how lines are
// formed within one pass; the later tests cover several passes, polling, message boxes and the
// cursor. check_queue stays inside a box until it is closed, so a test that expects one installs
// its BoxAnswerer or Steps before the call.
struct LogCase {
  const char* name;
  Items items;
  std::string expected;  // the view after the ready line
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of the
// struct's raw bytes.
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class LogViewTest : public AppTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogViewTest, ItemsBecomeLinesInOrder) {
  for (const auto& item : GetParam().items) app.log_queue().put(item);
  app.check_queue();
  EXPECT_EQ(log_after_ready(), GetParam().expected);
  // Items of unknown kinds have to leave the queue too, although they produce no line.
  EXPECT_TRUE(app.log_queue().empty());
}

// The rule behind the status cases: a status overwrites the last line only if that line is itself
// a status; after a log line it starts a new one. Kinds are matched exactly, so "LOG" is dropped.
// The mark is put before the text as it stands, so a leading line break leaves the mark alone on
// its line. The case names become test names and are therefore limited to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Channel, LogViewTest,
    ::testing::Values(
        LogCase{"log_lines", {{"log", "Đang đọc KML"}, {"log", "Xong"}}, "> Đang đọc KML\n> Xong\n"},
        LogCase{"second_status_replaces_first",
                {{"status", "Hàng 1/10"}, {"status", "Hàng 2/10"}},
                ">[status] Hàng 2/10\n"},
        LogCase{"status_kept_when_a_log_line_follows",
                {{"status", "Hàng 9/10"}, {"log", "Đã xong tuyến"}, {"status", "Mới"}},
                ">[status] Hàng 9/10\n> Đã xong tuyến\n>[status] Mới\n"},
        LogCase{"status_goes_below_a_log_line", {{"log", "a"}, {"status", "b"}}, "> a\n>[status] b\n"},
        LogCase{"unknown_kinds_are_dropped",
                {{"warning", "x"}, {"LOG", "y"}, {"", "z"}, {"log", "kept"}},
                "> kept\n"},
        LogCase{"leading_line_break_puts_the_mark_alone",
                {{"log", "\nLỗi : chi tiết"}, {"status", "\nđang chạy"}},
                "> \nLỗi : chi tiết\n>[status] \nđang chạy\n"},
        LogCase{"text_is_shown_as_given",
                {{"log", "[exec ls] $x{ \\ \"q\""}, {"status", "{ĐÃ HOÀN THÀNH TÁC VỤ}"}},
                "> [exec ls] $x{ \\ \"q\"\n>[status] {ĐÃ HOÀN THÀNH TÁC VỤ}\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppTest, StatusLineIsReplacedAcrossPasses) {
  app.log_queue().put("status", "Hàng 1");
  app.check_queue();
  app.log_queue().put("status", "Hàng 2");
  app.check_queue();
  // The direct calls follow the same rules as queued items: this line ends the run of statuses, so
  // the update after it is added below and leaves "Hàng 2" in place.
  app.write_log("xong");
  app.update_log("tiếp");
  EXPECT_EQ(log_after_ready(), ">[status] Hàng 2\n> xong\n>[status] tiếp\n");
}

TEST_F(AppTest, PollingShowsItemsWithoutBeingCalled) {
  std::jthread producer([this] { app.log_queue().put("log", "từ luồng phụ"); });
  // Nothing here calls check_queue; only the window's own timer, run by the pumping, can bring the
  // item into view.
  ASSERT_TRUE(test::pump_until(tk, [&] { return log_after_ready() == "> từ luồng phụ\n"; }, 2s));
}

TEST_F(AppTest, DoneAndErrorBoxesComeOneAfterAnotherInQueueOrder) {
  app.set_busy_cursor();
  ASSERT_EQ(cursor(), "watch");
  const Items items = {{"log", "bắt đầu"},
                       {"done", "Hủy bỏ: Người dùng không nhập mã EPSG."},
                       {"error", "Lỗi luồng phụ: hỏng"},
                       {"log", "giữa"},
                       {"done", "--- ĐÃ HOÀN THÀNH TÁC VỤ ---"}};
  for (const auto& item : items) app.log_queue().put(item);
  std::vector<std::string> log_when_box_opened;
  std::vector<std::string> cursor_when_box_opened;
  test::BoxAnswerer answerer(tk, {});
  test::Steps watch(tk, {[&] {
    // Record, at each box, what the log already showed.
    if (test::open_message_box(tk) && log_when_box_opened.size() == answerer.seen().size()) {
      log_when_box_opened.push_back(log_after_ready());
      cursor_when_box_opened.push_back(cursor());
    }
    // Never finished, so the step goes on being polled for all the boxes.
    return false;
  }});
  app.check_queue();
  // No pumping is needed before this count: check_queue has returned, so the boxes of that pass
  // are closed.
  ASSERT_EQ(answerer.seen().size(), 3u);
  EXPECT_EQ(answerer.seen()[0].title, "Thành công");
  EXPECT_EQ(answerer.seen()[0].icon, "info");
  EXPECT_EQ(answerer.seen()[0].message, "Hủy bỏ: Người dùng không nhập mã EPSG.");
  EXPECT_EQ(answerer.seen()[1].title, "Lỗi");
  EXPECT_EQ(answerer.seen()[1].icon, "error");
  EXPECT_EQ(answerer.seen()[1].message, "Lỗi luồng phụ: hỏng");
  EXPECT_EQ(answerer.seen()[2].message, "--- ĐÃ HOÀN THÀNH TÁC VỤ ---");
  ASSERT_EQ(log_when_box_opened.size(), 3u);
  // The item's text is in the log before its box opens, while the items behind it are still
  // waiting.
  EXPECT_EQ(log_when_box_opened[0], "> bắt đầu\n> Hủy bỏ: Người dùng không nhập mã EPSG.\n");
  // The cursor comes back after the first box has been closed.
  EXPECT_EQ(cursor_when_box_opened[0], "watch");
  EXPECT_EQ(cursor_when_box_opened[1], "");
  EXPECT_EQ(log_after_ready(),
            "> bắt đầu\n> Hủy bỏ: Người dùng không nhập mã EPSG.\n> Lỗi luồng phụ: hỏng\n> giữa\n"
            "> --- ĐÃ HOÀN THÀNH TÁC VỤ ---\n");
  EXPECT_EQ(cursor(), "");
}

TEST_F(AppTest, ItemsArrivingWhileABoxIsOpenAreHandledInTheSamePass) {
  app.log_queue().put("error", "Lỗi A");
  bool posted = false;
  test::Steps steps(tk, {
      [&] { return test::open_message_box(tk).has_value(); },
      [&] {
        app.log_queue().put("log", "sau hộp");
        app.log_queue().put("status", "trạng thái");
        posted = true;
        // Closing the box lets the waiting check_queue call go on to the two items just queued.
        tk.call(*test::open_message_box(tk) + ".ok", "invoke");
        return true;
      },
  });
  app.check_queue();
  EXPECT_TRUE(posted);
  EXPECT_EQ(log_after_ready(), "> Lỗi A\n> sau hộp\n>[status] trạng thái\n");
}

TEST_F(AppTest, ErrorItemResetsTheBusyCursorWhateverPostedIt) {
  app.set_busy_cursor();
  app.log_queue().put("log", "x");
  app.check_queue();
  // An ordinary log item leaves the busy cursor alone; the error item further down is what resets
  // it.
  EXPECT_EQ(cursor(), "watch");
  test::BoxAnswerer answerer(tk, {"ok"});
  app.log_queue().put("error", "Không thể check update: HTTP 404");
  app.check_queue();
  EXPECT_EQ(cursor(), "");
}

TEST_F(AppTest, DoneWaitsWhileABuildsPromptIsOpen) {
  // Build A waits in its prompt; build B finishes meanwhile. B's box must not
  // open over A's prompt: it comes after the prompt has closed, and items
  // behind it keep their order.
  std::atomic<bool> a_done = false;
  std::optional<std::string> a_answer;
  // Declared outside the steps because its thread must outlive the lambda that starts it: it stays
  // blocked in the prompt until a later step confirms.
  std::jthread a;
  std::string log_while_prompt_open;
  bool box_over_prompt = false;
  std::string prompt;
  test::BoxAnswerer answerer(tk, {});
  test::Steps steps(tk, {
      [&] {
        a = std::jthread([&] {
          a_answer = app.build_ui().ask_text("Hệ tọa độ", "Chọn hoặc nhập mã EPSG:", {"9210", "3405", "4326"});
          a_done = true;
        });
        return true;
      },
      [&] {
        for (const std::string& w : test::toplevels(tk)) {
          if (tk.call("winfo", "class", w).str() == "SmartInputDialog") prompt = w;
        }
        return !prompt.empty();
      },
      [&] {
        // This thread is joined when the lambda ends, on the thread that runs Tk. That works
        // because post does not wait for an answer, and it means that all three items are queued
        // before the next step is polled.
        std::jthread b([&] {
          app.build_ui().post("log", "B: xong bản vẽ");
          app.build_ui().post("done", "--- ĐÃ HOÀN THÀNH TÁC VỤ ---");
          app.build_ui().post("log", "C: sau");
        });
        return true;
      },
      [&] { return log_after_ready().find("B: xong bản vẽ") != std::string::npos; },
      [&] {
        test::pump_for(tk, 300ms);  // several polling passes while the prompt stays open
        log_while_prompt_open = log_after_ready();
        box_over_prompt = test::open_message_box(tk).has_value();
        // Confirming the prompt both answers build A and frees the held "done" item.
        tk.call(prompt + ".buttons.confirm_box.confirm", "invoke");
        return true;
      },
  });
  // Waits for three separate events: A's answer, B's box being dealt with, and the line queued
  // behind that box.
  ASSERT_TRUE(test::pump_until(tk, [&] { return a_done && answerer.seen().size() == 1 && log_after_ready().find("C: sau") != std::string::npos; }, 10s));
  EXPECT_EQ(a_answer, std::optional<std::string>("9210"));
  EXPECT_FALSE(box_over_prompt);
  // The "done" item is held back whole: neither its own line nor the "C" line behind it shows
  // while the prompt is open.
  EXPECT_EQ(log_while_prompt_open, "> B: xong bản vẽ\n");
  EXPECT_EQ(answerer.seen()[0].message, "--- ĐÃ HOÀN THÀNH TÁC VỤ ---");
  EXPECT_EQ(log_after_ready(), "> B: xong bản vẽ\n> --- ĐÃ HOÀN THÀNH TÁC VỤ ---\n> C: sau\n");
}

}  // namespace
}  // namespace rc::app
