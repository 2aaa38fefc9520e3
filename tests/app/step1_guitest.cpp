// Step 1 from the main window: the KML chosen in Tk's file dialog, the
// selection window, the spacing prompt and the batch of sample-point files.
#include <gtest/gtest.h>

#include <regex>

#include "app/step1_window.h"
#include "base/strings.h"
#include "input/kml_reader.h"
#include "input/step1.h"
#include "step_fixture.h"
#include "support/test_support.h"

namespace rc::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using W = Ridgecraft::Widgets;
using S1 = Step1Window;

// Drives step 1 through its real widgets. open_step1 gets from the button to the selection window
// and press_continue gets from there through the spacing prompt to the message boxes. Tests then
// look at the log and at the files under points_folder.
class Step1Test : public StepTest {
 protected:
  // Presses the step 1 button and picks `kml` in the file dialog; returns the
  // selection window (empty when none opened).
  std::string open_step1(const fs::path& kml, test::FileDialogSeen* seen = nullptr) {
    // Must exist before the button is pressed: the press does not return until the file dialog has
    // been answered, so the answer has to come from a step that runs meanwhile.
    test::Steps steps(tk, {test::answer_file_dialog(tk, kml, seen)});
    tk.call(W::btn_step1, "invoke");
    EXPECT_TRUE(steps.done()) << "no file dialog was shown";
    const auto wins = windows_of_class(S1::kClass);
    // The last window listed is taken as the new one. An empty result therefore tells "none
    // opened" only while no earlier selection window is open.
    if (wins.empty()) return "";
    // Clicks on rows and size checks need a window that is already laid out on screen.
    wait_mapped(wins.back());
    return wins.back();
  }

  // Presses "TIẾP TỤC" with the spacing dialog answered by `answer`; returns
  // the message boxes seen meanwhile (all answered "ok").
  std::vector<test::BoxSeen> press_continue(const std::string& win, std::function<bool()> answer = {}) {
    std::vector<std::function<bool()>> list;
    // Without an answer the list stays empty and done() is expected to hold at once. This is how a
    // test presses the button when no prompt should come up.
    if (answer) list.push_back(std::move(answer));
    test::Steps steps(tk, std::move(list));
    // Set up before the press, since a message box shown by the button's command holds that
    // command until someone answers.
    test::BoxAnswerer boxes(tk, {});
    tk.call(win + S1::kContinue, "invoke");
    EXPECT_TRUE(steps.done()) << "the spacing dialog was not shown";
    test::pump_for(tk, 60ms);  // a box opened by the last timer pass
    return boxes.seen();
  }

  // The output folder lies next to the copied KML. It is made when a batch writes its files, so
  // its absence shows that a refused or cancelled run left nothing behind.
  fs::path points_folder() { return work / "Rải điểm"; }
};

TEST_F(Step1Test, TwoRowsInGridModeWriteTheirFilesLogTheBatchAndSayXong) {
  show_window();
  const fs::path kml = copy_fixture("parcels.kml");
  test::FileDialogSeen dialog;
  const std::string win = open_step1(kml, &dialog);
  ASSERT_FALSE(win.empty());
  EXPECT_EQ(dialog.title, "Chọn file KML ranh giới");
  // The character classes make the pattern match the extension in upper, lower or mixed case.
  EXPECT_EQ(dialog.filetypes, (std::vector<std::pair<std::string, std::string>>{{"KML", "*.[kK][mM][lL]"}, {"Tất cả", "*.*"}}));

  // The window and its table.
  EXPECT_EQ(tk.call("wm", "title", win).str(), "Cấu hình rải điểm ");
  EXPECT_EQ(tk.call("winfo", "width", win).to_int(), 600);
  EXPECT_EQ(tk.call("winfo", "height", win).to_int(), 650);
  EXPECT_TRUE(tk.call("wm", "attributes", win, "-topmost").to_bool());
  EXPECT_EQ(tk.call("grab", "current").str(), "");  // the main window stays usable
  const std::string tree = win + S1::kTree;
  EXPECT_EQ(tk.call(tree, "cget", "-selectmode").str(), "extended");
  EXPECT_EQ(tk.call(tree, "cget", "-show").str(), "headings");
  // The fifth name contains Tcl's special characters and must reach the table letter for letter.
  EXPECT_EQ(table_rows(tree), (std::vector<std::vector<std::string>>{{"1", "Lô A", "Polygon"},
                                                                     {"2", "Đường 1", "LineString"},
                                                                     {"3", "Lô B", "Polygon"},
                                                                     {"4", "MOC_00", "Point"},
                                                                     {"5", "Thửa [exec ls] $x {y}", "Polygon"}}));
  EXPECT_EQ(tk.call(tree, "selection").to_strings(), std::vector<std::string>{});

  // Rows count from zero, so this picks "Lô B" and the next click adds "Lô A". Clicking against
  // the table's order lets the log below show which order the batch follows.
  click_row(tree, 2);
  click_row(tree, 0, /*ctrl=*/true);
  EXPECT_EQ(tk.call(tree, "selection").to_strings().size(), 2u);

  std::string title, prompt;
  const auto boxes = press_continue(win, answer_input_dialog("25", "confirm", &title, &prompt));
  EXPECT_EQ(title, "Cấu hình");
  EXPECT_EQ(prompt, "Khoảng cách rải điểm (m):");
  // Fatal on a mismatch, because the next lines index the first box.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Xong");
  EXPECT_EQ(boxes[0].icon, "info");
  EXPECT_EQ(boxes[0].message, "Đã rải xong 2 đối tượng.");
  // A finished batch closes its selection window. The refusals tested further down leave it open.
  EXPECT_FALSE(tk.widget_exists(win));

  // Row 1 first, then row 3, whatever the order of clicking.
  EXPECT_EQ(log_after_ready(),
            "> Đã tải thành công 5 đối tượng từ KML.\n"
            "> --- BẮT ĐẦU XỬ LÝ BATCH RẢI ĐIỂM (2 ĐỐI TƯỢNG) ---\n"
            "> [1/2] Đang rải điểm cho: Lô A...\n"
            ">    > THÀNH CÔNG\n"
            "> [2/2] Đang rải điểm cho: Lô B...\n"
            ">    > THÀNH CÔNG\n"
            "> --- HOÀN THÀNH: 2/2 file đã xuất ---\n");

  // One file per feature, read back with GDAL's KML driver.
  const auto features = input::parse_kml(base::read_file(kml));
  // files[i] is matched with expected[i] below, which relies on the names being listed in order,
  // "Lô A" before "Lô B".
  const auto files = entries(points_folder());
  ASSERT_EQ(files.size(), 2u);
  // Each name goes with its feature's zero-based place in the KML. "Lô B" is 2 because "Đường 1"
  // lies between the two parcels.
  const std::pair<const char*, int> expected[] = {{"Lô A", 0}, {"Lô B", 2}};
  for (size_t i = 0; i < 2; ++i) {
    const auto& [name, pos] = expected[i];
    SCOPED_TRACE(name);
    const std::string safe = base::replace_all(name, " ", "_");
    // For "Lô A" and a spacing of 25 this accepts "Lô_A_STEP25.0_GRID_", six digits and ".kml".
    // The file name has underscores for blanks and a decimal in the spacing, while the layer name
    // checked below keeps the blank and says "25m".
    EXPECT_TRUE(std::regex_match(files[i], std::regex(safe + "_STEP25\\.0_GRID_[0-9]{6}\\.kml"))) << files[i];
    const auto read = test::run_python_tool("input_kml_points.py", {(points_folder() / files[i]).string()});
    ASSERT_EQ(read.exit_code, 0) << read.err;
    std::vector<std::string> lines = base::split(read.out, "\n");
    // The output's closing line break makes split return an empty last piece, which would spoil
    // the count of points.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "layer\t" + std::string(name) + "_GRID_25m");
    // The expected points come from the program's own scatter_points, fed with the same geometry,
    // mode and spacing. What is tested is that the chosen row and settings reach it and that the
    // file holds its result, not whether the grid itself is right.
    const auto points = input::scatter_points(features.at(static_cast<size_t>(pos)).geometry, "grid", 25.0);
    // One line for the layer, then one for each point.
    ASSERT_EQ(lines.size(), points.size() + 1);
    for (size_t k = 0; k < points.size(); ++k) {
      // Drops the text up to the first tab, then splits the rest into three numbers. The first two
      // are compared, and the third must merely be there.
      const auto fields = base::split(lines[k + 1].substr(lines[k + 1].find('\t') + 1), ",");
      ASSERT_EQ(fields.size(), 3u) << lines[k + 1];
      // Compared exactly, without a tolerance: the coordinates have to be written with enough
      // digits to give the same double when read back.
      EXPECT_EQ(std::stod(fields[0]), points[k].x);
      EXPECT_EQ(std::stod(fields[1]), points[k].y);
    }
  }
  // An error inside a Tk callback does not reach the test as an exception, so it has to be asked
  // for.
  EXPECT_TRUE(tk.background_errors().empty());
}

TEST_F(Step1Test, LineModeRunsEachFeatureAlongItsLine) {
  show_window();
  const std::string win = open_step1(copy_fixture("parcels.kml"));
  ASSERT_FALSE(win.empty());
  // The radio buttons keep the mode in a Tk variable whose name is found through "-variable".
  // Before any click it must say "grid".
  EXPECT_EQ(tk.get_var(tk.call(win + S1::kGridRadio, "cget", "-variable").str()).str(), "grid");
  tk.call(win + S1::kLineRadio, "invoke");
  click_row(win + S1::kTree, 1);
  // This prompt is closed with the Enter key's path, where the grid test uses the confirm button.
  const auto boxes = press_continue(win, answer_input_dialog("50", "enter"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].message, "Đã rải xong 1 đối tượng.");
  const auto files = entries(points_folder());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0], std::regex("Đường_1_STEP50\\.0_LINE_[0-9]{6}\\.kml"))) << files[0];
}

TEST_F(Step1Test, NothingSelectedWarnsAndKeepsTheWindow) {
  show_window();
  const std::string win = open_step1(copy_fixture("parcels.kml"));
  ASSERT_FALSE(win.empty());
  // No answer is passed: if the spacing prompt came up regardless, the check further down would
  // find its window.
  const auto boxes = press_continue(win);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Chú ý");
  EXPECT_EQ(boxes[0].icon, "warning");
  EXPECT_EQ(boxes[0].message, "Vui lòng chọn ít nhất một đối tượng trên bảng.");
  EXPECT_TRUE(tk.call("winfo", "viewable", win).to_bool());
  EXPECT_TRUE(windows_of_class(InputDialog::kClass).empty());
  // The warning is shown in a box and leaves no line in the log.
  EXPECT_EQ(log_after_ready(), "> Đã tải thành công 5 đối tượng từ KML.\n");
}

// Runs many unsuccessful spacings against one window, so each attempt also proves that the one
// before it left the window usable. Two rows and the line mode are chosen up front, and both must
// still hold for the valid spacing at the end.
TEST_F(Step1Test, RefusedCancelledOrEmptySpacingsKeepTheWindowAndItsChoices) {
  show_window();
  const std::string win = open_step1(copy_fixture("parcels.kml"));
  ASSERT_FALSE(win.empty());
  const std::string tree = win + S1::kTree;
  click_row(tree, 0);
  click_row(tree, 2, true);
  ASSERT_EQ(tk.call(tree, "selection").to_strings().size(), 2u);
  tk.call(win + S1::kLineRadio, "invoke");

  // The text typed into the prompt, the way the prompt is closed, and whether the error box must
  // follow.
  struct Case {
    const char* text;
    const char* how;
    bool error_box;
  };
  // A spacing has to be a finite number above zero. "1,5" fails for its decimal comma, and "1e400"
  // is beyond the range of a double. Blanks alone are an error, whereas a completely empty text is
  // treated quietly, like a cancel.
  const Case cases[] = {
      {"abc", "confirm", true}, {"1,5", "confirm", true}, {"0", "enter", true},       {"-5", "confirm", true},
      {"nan", "confirm", true}, {"inf", "confirm", true}, {"1e400", "confirm", true}, {"  ", "confirm", true},
      {"", "confirm", false},   {"10", "cancel", false},  {"10", "escape", false},    {"10", "close", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' " + c.how);
    const auto boxes = press_continue(win, answer_input_dialog(c.text, c.how));
    if (c.error_box) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].title, "Lỗi");
      EXPECT_EQ(boxes[0].icon, "error");
      EXPECT_EQ(boxes[0].message, "Vui lòng nhập con số hợp lệ.");
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    // After each attempt the window, its selection and the disk must be as they were, with no
    // prompt left over.
    EXPECT_TRUE(tk.widget_exists(win));
    EXPECT_TRUE(windows_of_class(InputDialog::kClass).empty());
    EXPECT_EQ(tk.call(tree, "selection").to_strings().size(), 2u);
    EXPECT_FALSE(fs::exists(points_folder()));
  }
  EXPECT_EQ(log_after_ready(), "> Đã tải thành công 5 đối tượng từ KML.\n");

  // Blanks around a number are allowed; the mode chosen before still holds.
  const auto boxes = press_continue(win, answer_input_dialog(" 40 ", "enter"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].message, "Đã rải xong 2 đối tượng.");
  const auto files = entries(points_folder());
  ASSERT_EQ(files.size(), 2u);
  // The blanks around 40 are gone from the name, and LINE shows that the mode outlived the twelve
  // failed attempts.
  EXPECT_NE(files[0].find("_STEP40.0_LINE_"), std::string::npos) << files[0];
}

TEST_F(Step1Test, ClosingTheWindowWhileThePromptIsOpenEndsStep1Quietly) {
  show_window();
  const std::string win = open_step1(copy_fixture("parcels.kml"));
  ASSERT_FALSE(win.empty());
  click_row(win + S1::kTree, 0);
  // Answers false until the prompt is on screen, then destroys the selection window underneath it.
  // The button's command is still waiting for the prompt at that moment, so it has to go on
  // without its window.
  const auto boxes = press_continue(win, [&] {
    if (!mapped_window_of_class(InputDialog::kClass)) return false;
    tk.call("destroy", win);
    return true;
  });
  EXPECT_TRUE(boxes.empty());
  // Gives callbacks that were already queued for the destroyed window time to run, so that an
  // error in one of them would be seen below.
  test::pump_for(tk, 50ms);
  EXPECT_TRUE(app.step_windows().open_windows().empty());
  EXPECT_TRUE(windows_of_class(InputDialog::kClass).empty());
  EXPECT_FALSE(fs::exists(points_folder()));
  EXPECT_TRUE(tk.background_errors().empty());
}

TEST_F(Step1Test, CancelledFileDialogDoesNothing) {
  show_window();
  // An empty path makes the helper cancel the file dialog.
  const std::string win = open_step1(fs::path());
  EXPECT_TRUE(win.empty());
  EXPECT_EQ(log_after_ready(), "");
  EXPECT_TRUE(app.step_windows().open_windows().empty());
  EXPECT_FALSE(test::open_message_box(tk).has_value());
}

TEST_F(Step1Test, AFileWithoutFeaturesOpensNoWindowAndAnUnreadableOneShowsTheReadersBox) {
  show_window();
  const fs::path empty = work / "trống.kml";
  // Well-formed KML with no placemark in it. This is not an error: the log counts 0 features, and
  // no window is opened for an empty table.
  base::write_file_atomic(empty,
                          R"(<?xml version="1.0"?><kml xmlns="http://www.opengis.net/kml/2.2"><Document/></kml>)");
  EXPECT_TRUE(open_step1(empty).empty());
  EXPECT_EQ(log_after_ready(), "> Đã tải thành công 0 đối tượng từ KML.\n");

  const fs::path broken = work / "hỏng.kml";
  // The elements are never closed, so reading fails as XML before features can matter.
  base::write_file_atomic(broken, "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark>");
  // Must be in place before the press, because the error box comes up during open_step1.
  test::BoxAnswerer boxes(tk, {});
  EXPECT_TRUE(open_step1(broken).empty());
  test::pump_for(tk, 60ms);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].title, "Lỗi");
  // rfind with position 0 tests for a prefix. The reason that follows comes from the reader and is
  // left open.
  EXPECT_EQ(boxes.seen()[0].message.rfind("Không đọc được KML: ", 0), 0u) << boxes.seen()[0].message;
  EXPECT_NE(log_text().find("> LỖI đọc file KML: "), std::string::npos);
}

TEST_F(Step1Test, TwoWindowsAtOnceEachWithItsOwnFile) {
  show_window();
  const std::string first = open_step1(copy_fixture("parcels.kml"));
  // A file with a single feature, so the two tables cannot be mistaken for each other: one row
  // here against five.
  const fs::path other = work / "một_lô.kml";
  base::write_file_atomic(other, R"(<?xml version="1.0"?><kml xmlns="http://www.opengis.net/kml/2.2"><Placemark>
<name>Lô C</name><Polygon><outerBoundaryIs><LinearRing><coordinates>105.8,21 105.8004,21 105.8004,21.0004 105.8,21
</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark></kml>)");
  const std::string second = open_step1(other);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(table_rows(second + S1::kTree), (std::vector<std::vector<std::string>>{{"1", "Lô C", "Polygon"}}));
  EXPECT_EQ(table_rows(first + S1::kTree).size(), 5u);
  // Each has its own mode.
  tk.call(second + S1::kLineRadio, "invoke");
  // The second window was just switched to line mode. The first still says "grid" only if the
  // windows do not share one Tk variable.
  EXPECT_EQ(tk.get_var(tk.call(first + S1::kGridRadio, "cget", "-variable").str()).str(), "grid");
  // Closing one leaves the other.
  tk.call("destroy", first);
  test::pump_for(tk, 50ms);
  // Destroying a window must also take it off the list of open step windows, without touching the
  // other entry.
  EXPECT_EQ(app.step_windows().open_windows(), std::vector<std::string>{second});
  click_row(second + S1::kTree, 0);
  const auto boxes = press_continue(second, answer_input_dialog("10", "confirm"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].message, "Đã rải xong 1 đối tượng.");
  test::pump_for(tk, 50ms);
  EXPECT_TRUE(app.step_windows().open_windows().empty());
}

TEST_F(Step1Test, ScreenshotOfTheSelectionWindow) {
  show_window();
  const std::string win = open_step1(copy_fixture("parcels.kml"));
  ASSERT_FALSE(win.empty());
  const std::string tree = win + S1::kTree;
  click_row(tree, 3);                          // a row no other test selects alone: this window is told from theirs
  tk.call("wm", "geometry", win, "+1200+60");  // away from where other windows open
  // The window manager moves the window in its own time, so the test waits until the new position
  // is reported.
  ASSERT_TRUE(test::pump_until(tk, [&] { return tk.call("winfo", "rootx", win).to_int() >= 1200; }))
      << tk.call("wm", "geometry", win).str();
  const fs::path shot = test::kept_picture("step1_window.png");
  // The children of the root item "" are the table's rows in order. At least four are needed
  // because rows[0] and rows[3] are used below.
  const auto rows = tk.call(tree, "children", "").to_strings();
  ASSERT_GE(rows.size(), 4u);
  const std::string button = win + S1::kContinue;
  // The dark table with its selected row in the accent blue, and the
  // continue button in the accent blue.
  // Read afresh for each picture: the window manager may still move it.
  auto expected = [&]() -> test::PixelExpectations {
    const int tx = static_cast<int>(tk.call("winfo", "rootx", tree).to_int());
    const int ty = static_cast<int>(tk.call("winfo", "rooty", tree).to_int());
    const int th = static_cast<int>(tk.call("winfo", "height", tree).to_int());
    // "bbox" gives x, y, width and height relative to the table, or nothing when the row is not
    // visible.
    const auto first = tk.call(tree, "bbox", rows[0]).to_strings();
    const auto box = tk.call(tree, "bbox", rows[3]).to_strings();
    // "row not shown" can equal no pixel's colour, so the check fails with a readable reason and
    // std::stoi is not called on missing numbers.
    if (box.size() != 4 || first.size() != 4) return {{{0, 0}, "row not shown"}};
    // The row samples lie 6 pixels inside the right edge at half height, away from the text. With
    // the table at x 1210 and a box of 1, 80, 560, 25 that is x 1765 and 92 below the table's top.
    // The third sample is on the empty ground under the rows.
    return {
        {{tx + std::stoi(box[0]) + std::stoi(box[2]) - 6, ty + std::stoi(box[1]) + std::stoi(box[3]) / 2}, "#1f538d"},
        {{tx + std::stoi(first[0]) + std::stoi(first[2]) - 6, ty + std::stoi(first[1]) + std::stoi(first[3]) / 2},
         "#2b2b2b"},
        {{tx + 30, ty + th - 8}, "#2b2b2b"},
        {{static_cast<int>(tk.call("winfo", "rootx", button).to_int()) + 6,
          static_cast<int>(tk.call("winfo", "rooty", button).to_int()) + 6},
         "#1f538d"},
    };
  };
  test::expect_window_pixels(tk, win, shot, expected);

  // The spacing prompt opens above the window, which is kept on top.
  std::string dialog_color;
  const auto boxes = press_continue(win, [&]() {
    const auto dialog = mapped_window_of_class(InputDialog::kClass);
    if (!dialog) return false;
    // Being transient for the selection window is not enough by itself: that window is topmost, so
    // the prompt has to be topmost too or it could open hidden.
    EXPECT_EQ(tk.call("wm", "transient", *dialog).str(), win);
    EXPECT_TRUE(tk.call("wm", "attributes", *dialog, "-topmost").to_bool());
    const std::string confirm = *dialog + InputDialog::kConfirm;
    const auto png = test::kept_picture("step1_spacing_dialog.png");
    // The callback reads the saved picture and reports whether the button already has its colour,
    // since a window just mapped may not be painted yet.
    test::screenshot_of(tk, *dialog, png, [&] {
      dialog_color = test::pixel_color(png, static_cast<int>(tk.call("winfo", "rootx", confirm).to_int()) + 4,
                                       static_cast<int>(tk.call("winfo", "rooty", confirm).to_int()) + 4);
      return dialog_color == "#1f538d";
    });
    // Cancelling ends the prompt without a batch, which is why no message box is expected.
    tk.call(*dialog + InputDialog::kCancel, "invoke");
    return true;
  });
  // Checked again out here because what the screenshot helper returns is not looked at inside the
  // step.
  EXPECT_EQ(dialog_color, "#1f538d");
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace rc::app
