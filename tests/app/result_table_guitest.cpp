// The result table: its columns, its dark look, and rows filled by a build.
#include <gtest/gtest.h>

#include <thread>

#include "app_fixture.h"
#include "support/test_support.h"

namespace rc::app {
namespace {

using namespace std::chrono_literals;

// Reads the table back as plain data: the children of the root item "" in display order, each with
// its "-values" list split into cells, empty ones included. A comparison therefore covers whole
// rows and their order.
std::vector<std::vector<std::string>> rows(gui::Interp& tk, const std::string& tree) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& item : tk.call(tree, "children", "").to_strings()) {
    out.push_back(tk.call(tree, "item", item, "-values").to_strings());
  }
  return out;
}

TEST_F(AppTest, TableHasTheFiveColumnsWithHeadingsOnly) {
  struct Column {
    const char* id;
    const char* heading;
    int width;
    const char* anchor;
  };
  const Column expected[] = {{"stt", "STT", 50, "center"},
                             {"ma", "MÃ", 80, "center"},
                             {"ten", "TÊN", 250, "w"},
                             {"thongso", "DIỆN TÍCH - ĐỘ DÀI", 180, "center"},
                             {"note", "NOTE", 200, "w"}};
  const std::string& tree = app.tree();
  EXPECT_EQ(tk.call(tree, "cget", "-columns").to_strings(),
            (std::vector<std::string>{"stt", "ma", "ten", "thongso", "note"}));
  // "headings" alone leaves out ttk's tree column "#0", so nothing is drawn to the left of the
  // five named columns.
  EXPECT_EQ(tk.call(tree, "cget", "-show").str(), "headings");
  for (const Column& c : expected) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(tk.call(tree, "heading", c.id, "-text").str(), c.heading);
    EXPECT_EQ(tk.call(tree, "column", c.id, "-width").to_int(), c.width);
    EXPECT_EQ(tk.call(tree, "column", c.id, "-anchor").str(), c.anchor);
  }
  EXPECT_TRUE(rows(tk, tree).empty());
}

// Each fill() acts as one build: a second thread clears the table and appends through build_ui()
// while this thread runs the event loop. Fills of two, one and no rows show that earlier rows do
// not stay behind.
TEST_F(AppTest, BuildFillsTheTableFromItsThreadAndTheNextBuildStartsAfresh) {
  auto fill = [&](std::vector<pipeline::TableRow> table) {
    std::atomic<bool> done = false;
    // The thread uses `table` and `done` by reference. Both were declared before it, so its
    // destructor joins it before they go away when the lambda returns.
    std::jthread build([&] {
      app.build_ui().clear_table();
      for (const auto& row : table) app.build_ui().append_table_row(row);
      done = true;
    });
    // `done` is set after the last append has returned, so the rows are read only once the whole
    // build has run. A failed ASSERT here leaves just the lambda, not the test.
    ASSERT_TRUE(test::pump_until(tk, [&] { return done.load(); }));
  };
  // Brackets, a dollar sign and spaces mean something to Tcl; they must reach the cells as typed,
  // and the empty cells must keep their places.
  fill({{"1", "", "Thửa [A] $x", "1.25 ha", "[Sửa lỗi hở] gần khép"}, {"2", "", "Đường lô", "312.4 m", ""}});
  EXPECT_EQ(rows(tk, app.tree()),
            (std::vector<std::vector<std::string>>{{"1", "", "Thửa [A] $x", "1.25 ha", "[Sửa lỗi hở] gần khép"},
                                                   {"2", "", "Đường lô", "312.4 m", ""}}));
  fill({{"1", "", "Khác", "95.00 m2", ""}});
  EXPECT_EQ(rows(tk, app.tree()), (std::vector<std::vector<std::string>>{{"1", "", "Khác", "95.00 m2", ""}}));
  fill({});
  EXPECT_TRUE(rows(tk, app.tree()).empty());
}

TEST_F(AppTest, ManyRowsScrollWithTheBar) {
  show_window();
  for (int i = 1; i <= 300; ++i) app.append_table_row({std::to_string(i), "", "Lô " + std::to_string(i), "1 m", ""});
  const std::string bar = std::string(Ridgecraft::Widgets::pane_top) + ".tree_scroll";
  // A ttk scrollbar's "get" gives the first and last visible fractions, for example 0.0 and 0.05
  // with 15 of 300 rows in view. Any other answer becomes -1.0, which meets neither condition
  // below, so the waiting goes on.
  auto bar_end = [&] {
    const auto v = tk.call(bar, "get").to_strings();
    return v.size() == 2 ? std::stod(v[1]) : -1.0;
  };
  // The bar shows only part of the rows once the table is laid out.
  EXPECT_TRUE(test::pump_until(tk, [&] { return bar_end() > 0.0 && bar_end() < 1.0; })) << bar_end();
  // Moving to 1.0 stops with the last row at the bottom, so the second fraction becomes exactly
  // 1.0. Reading the bar, not the tree, also proves that the two are connected.
  tk.call(app.tree(), "yview", "moveto", 1.0);
  EXPECT_TRUE(test::pump_until(tk, [&] { return bar_end() == 1.0; })) << bar_end();
}

TEST_F(AppTest, ScreenshotShowsTheDarkTableTheSelectedRowAndTheLog) {
  show_window();
  for (int i = 1; i <= 3; ++i) {
    app.append_table_row({std::to_string(i), "", "Thửa ĐỒI CHÈ " + std::to_string(i), "1.0" + std::to_string(i) + " ha", ""});
  }
  const std::vector<std::string> rows = tk.call(app.tree(), "children", "").to_strings();
  ASSERT_EQ(rows.size(), 3u);
  const std::string second = rows[1];
  tk.call(app.tree(), "selection", "set", second);
  app.log_queue().put("log", "--- ĐÃ HOÀN THÀNH TÁC VỤ ---");
  app.check_queue();
  // Other test programs may have windows on the same screen: keep this one
  // above them while the screen is read.
  tk.call("wm", "attributes", ".", "-topmost", 1);
  tk.call("raise", ".");
  test::pump_for(tk, 500ms);

  const std::filesystem::path shot = test::kept_picture("app_main_window.png");
  // Windows of other test programs (some kept on top) may cover this one for
  // a moment: the picture is taken again until the selected row shows.
  auto window_shows = [&] {
    // bbox is relative to the tree and empty while the row is out of view, hence the size check.
    // With the tree at x 350 and a box of "0 45 760 20", the point tested is at x 350 + 0 + 760 -
    // 8 = 1102, halfway down the row.
    const auto b = tk.call(app.tree(), "bbox", second).to_strings();
    if (b.size() != 4) return false;
    const int x = static_cast<int>(tk.call("winfo", "rootx", app.log_textbox()).to_int());
    const int y = static_cast<int>(tk.call("winfo", "rooty", app.log_textbox()).to_int() +
                                   tk.call("winfo", "height", app.log_textbox()).to_int());
    return test::pixel_color(shot,
                             static_cast<int>(tk.call("winfo", "rootx", app.tree()).to_int()) + std::stoi(b[0]) +
                                 std::stoi(b[2]) - 8,
                             static_cast<int>(tk.call("winfo", "rooty", app.tree()).to_int()) + std::stoi(b[1]) +
                                 std::stoi(b[3]) / 2) == "#1f538d" &&
           test::pixel_color(shot, x + 300, y - 5) == "#f9f9fa";
  };
  test::screenshot_of(tk, ".", shot, window_shows);
  const int tx = static_cast<int>(tk.call("winfo", "rootx", app.tree()).to_int());
  const int ty = static_cast<int>(tk.call("winfo", "rooty", app.tree()).to_int());
  const auto box = tk.call(app.tree(), "bbox", second).to_strings();  // x y w h
  ASSERT_EQ(box.size(), 4u);
  const int row_y = ty + std::stoi(box[1]) + std::stoi(box[3]) / 2;
  // Far right inside the selected row, away from its text.
  const int row_x = tx + std::stoi(box[0]) + std::stoi(box[2]) - 8;
  EXPECT_EQ(test::pixel_color(shot, row_x, row_y), "#1f538d");
  // Ten pixels above the table's bottom edge, below the three rows, where only the table's own
  // background shows.
  const int empty_y = ty + static_cast<int>(tk.call("winfo", "height", app.tree()).to_int()) - 10;
  EXPECT_EQ(test::pixel_color(shot, row_x, empty_y), "#2b2b2b");
  const int lx = static_cast<int>(tk.call("winfo", "rootx", app.log_textbox()).to_int());
  const int ly = static_cast<int>(tk.call("winfo", "rooty", app.log_textbox()).to_int());
  const int lh = static_cast<int>(tk.call("winfo", "height", app.log_textbox()).to_int());
  EXPECT_EQ(test::pixel_color(shot, lx + 300, ly + lh - 5), "#f9f9fa");
}

}  // namespace
}  // namespace rc::app
