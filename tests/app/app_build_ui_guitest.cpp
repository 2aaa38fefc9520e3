// A build's requests through AppBuildUi, made from the build's own thread.
#include "app/app_build_ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app_fixture.h"
#include "app/smart_input_dialog.h"
#include "routing/picker_window.h"

namespace rc::app {
namespace {

using namespace std::chrono_literals;

// Each test runs a build's requests on its own std::jthread while the test thread pumps Tk,
// because a request that needs an answer holds its caller until the dialog or box has been dealt
// with. The answers come from helpers set up beforehand: BoxAnswerer for message boxes, and Steps
// whose lambdas are polled during pumping and return true once their part is finished. Results
// travel back through locals captured by reference, with an atomic written last to tell the test
// thread that they may be read.
TEST_F(AppTest, BuildThreadGetsTheAnswersOfItsPrompts) {
  std::atomic<bool> done = false;
  std::optional<std::string> epsg, prefix;
  // Both flags start as the opposite of the answer expected, so an answer that never arrives fails
  // the test.
  bool mesh = false, terraces = true;
  std::jthread build([&] {
    pipeline::BuildUi& ui = app.build_ui();
    epsg = ui.ask_text("Hệ tọa độ", "Chọn hoặc nhập mã EPSG:", {"9210", "3405", "4326"});
    prefix = ui.ask_text("Phiên bản", "Chọn hoặc nhập tiền tố dự án:", {"Dự án", "V1"});
    mesh = ui.ask_yes_no("Lưới", "Thêm lưới tam giác?");
    terraces = ui.ask_yes_no("Bậc thang", "Cắt bậc thang?");
    ui.show_info("Thành công", "Đã lưu bản vẽ 3D");
    ui.show_warning("Cảnh báo", "Thiếu điểm cao độ");
    ui.show_error("Lỗi", "Lỗi dựng đường 3D: x");
    ui.post("log", "xong");
    // Set after the last request: once the test thread has read true here, the plain variables
    // written above are visible to it without a lock.
    done = true;
  });
  // Answers are used in the order the boxes open: "yes" for the mesh, "no" for the terraces, then
  // "ok" for info, warning and error.
  test::BoxAnswerer boxes(tk, {"yes", "no", "ok", "ok", "ok"});
  int prompts = 0;
  test::Steps steps(tk, {[&] {
    for (const std::string& w : test::toplevels(tk)) {
      if (tk.call("winfo", "class", w).str() != SmartInputDialog::kClass) continue;
      // The counter is compared before it grows: the first prompt sees 0 and is confirmed with its
      // first choice, "9210"; the second sees 1 and is cancelled, which must reach the build as
      // nullopt.
      if (prompts++ == 1) tk.call(w + SmartInputDialog::kCancel, "invoke");
      else tk.call(w + SmartInputDialog::kConfirm, "invoke");
    }
    return prompts == 2;
  }});
  ASSERT_TRUE(test::pump_until(tk, [&] { return done.load(); }, 20s));
  // The last post may still be queued when done is seen, so the queue is emptied here instead of
  // waiting for the next polling pass.
  app.check_queue();
  EXPECT_EQ(epsg, std::optional<std::string>("9210"));
  EXPECT_EQ(prefix, std::nullopt);
  EXPECT_TRUE(mesh);
  EXPECT_FALSE(terraces);
  ASSERT_EQ(boxes.seen().size(), 5u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Lưới", "question"}, {"Bậc thang", "question"}, {"Thành công", "info"}, {"Cảnh báo", "warning"},
      {"Lỗi", "error"}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(boxes.seen()[i].title, expected[i].first);
    EXPECT_EQ(boxes.seen()[i].icon, expected[i].second);
  }
  EXPECT_EQ(log_after_ready(), "> xong\n");
}

TEST_F(AppTest, PromptsOfTwoBuildsOpenOneAfterTheOther) {
  std::atomic<int> finished = 0;
  // Sized before the threads start, so each one writes its own element and the vector never
  // reallocates under them.
  std::vector<std::string> answers(2);
  auto build = [&](int who) {
    // A cancelled prompt would give "-", which matches neither expected answer.
    answers[who] = app.build_ui().ask_text("Hệ tọa độ", "Chọn hoặc nhập mã EPSG:", {std::to_string(who)}).value_or("-");
    ++finished;
  };
  std::jthread a(build, 0), b(build, 1);
  int most_open = 0;
  test::Steps steps(tk, {[&] {
    int open = 0;
    std::string first;
    for (const std::string& w : test::toplevels(tk)) {
      if (tk.call("winfo", "class", w).str() == SmartInputDialog::kClass) {
        ++open;
        if (first.empty()) first = w;
      }
    }
    // Counted before the confirm below closes a window, so two prompts open together would be
    // recorded as 2.
    most_open = std::max(most_open, open);
    if (!first.empty()) tk.call(first + SmartInputDialog::kConfirm, "invoke");
    return finished == 2;
  }});
  ASSERT_TRUE(test::pump_until(tk, [&] { return finished == 2; }, 20s));
  EXPECT_EQ(most_open, 1);
  EXPECT_EQ(answers, (std::vector<std::string>{"0", "1"}));
}

// The route picker asked by a build's thread: it opens over the main window,
// and the clicks made on it come back to the build in click order.
TEST_F(AppTest, RoutePickerClicksComeBackToTheBuildInOrder) {
  numeric::TerrainGrid grid;
  grid.XI = numeric::Grid(20, 30);
  grid.YI = numeric::Grid(20, 30);
  grid.ZI = numeric::Grid(20, 30);
  for (size_t r = 0; r < 20; ++r) {
    for (size_t c = 0; c < 30; ++c) {
      grid.XI(r, c) = 2.0 * c;
      grid.YI(r, c) = 2.0 * r;
      grid.ZI(r, c) = 40 + 0.3 * c + 0.1 * r;
    }
  }
  routing::PickerScene scene;
  scene.grid = &grid;
  // The ring is closed and matches the grid's extent: 29 columns x 2.0 = 58 and 19 rows x 2.0 =
  // 38.
  scene.working_ring = {{0, 0}, {58, 0}, {58, 38}, {0, 38}, {0, 0}};
  std::atomic<bool> done = false;
  std::vector<geo::XY> points;
  std::jthread build([&] {
    points = app.build_ui().pick_route_points(scene);
    done = true;
  });
  std::string canvas;
  test::Steps steps(tk, {
      [&] {
        for (const std::string& w : test::toplevels(tk)) {
          if (tk.call("winfo", "class", w).str() == routing::PickerWindow::kClass) canvas = w + routing::PickerWindow::kMap;
        }
        // The size read in the next step is meaningful only once the canvas is on screen; Tk
        // reports 1 x 1 before a window is laid out.
        return !canvas.empty() && tk.call("winfo", "viewable", canvas).to_bool();
      },
      [&] {
        // Three clicks along the middle of the picture, right to left, then
        // the right button.
        const int w = static_cast<int>(tk.call("winfo", "width", canvas).to_int());
        const int h = static_cast<int>(tk.call("winfo", "height", canvas).to_int());
        // Multiplying before dividing keeps the integer positions apart: a width of 500 gives 300,
        // 200 and 100.
        for (int x : {w * 6 / 10, w * 4 / 10, w * 2 / 10}) {
          tk.call("event", "generate", canvas, "<ButtonPress-1>", "-x", x, "-y", h / 2);
        }
        tk.call("event", "generate", canvas, "<ButtonPress-3>", "-x", w / 2, "-y", h / 2);
        return true;
      },
  });
  ASSERT_TRUE(test::pump_until(tk, [&] { return done.load(); }, 20s));
  ASSERT_EQ(points.size(), 3u);
  // The clicks run right to left, so falling x values show click order; points sorted by x would
  // fail.
  EXPECT_GT(points[0].x, points[1].x);
  EXPECT_GT(points[1].x, points[2].x);
  for (const geo::XY& p : points) {
    EXPECT_GE(p.x, 0);
    EXPECT_LE(p.x, 58);
    EXPECT_NEAR(p.y, points[0].y, 1e-9);
  }
}

}  // namespace
}  // namespace rc::app
